// The kernel sets of noise::AllKernelSets() that this processor runs, for
// the tests that check every set to the bit. A set it cannot run (AVX-512 on
// a processor without it) is named once per process as skipped, so a run
// on such a machine says what it did not check.
#ifndef KRAKLE_TESTS_FASTPATH_EVERYKERNELSET_H
#define KRAKLE_TESTS_FASTPATH_EVERYKERNELSET_H

#include <cstdio>
#include <vector>

#include "noise/RenderPath.h"

inline std::vector<const noise::NoiseKernels*> EveryKernelSet() {
    static bool told = false;
    std::vector<const noise::NoiseKernels*> sets;
    for (const noise::KernelSet& set : noise::AllKernelSets()) {
        if (set.supported) {
            sets.push_back(set.kernels);
        } else if (!told) {
            std::printf("[ NOT RUN  ] the %s kernels, which this processor or its OS does not support\n", set.name());
        }
    }
    told = true;
    return sets;
}

#endif
