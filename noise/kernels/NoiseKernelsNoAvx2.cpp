// Processors other than x86 have no AVX2 kernels: the name stands for the
// baseline, which RenderPath never replaces there (CpuSupportsAvx2 is false).
#include "noise/kernels/NoiseKernels.h"

namespace noise {

const NoiseKernels& Avx2Kernels() noexcept { return BaselineKernels(); }

}  // namespace noise
