// One noise module instance driven through a library's two exports, as a host
// drives it: getModuleProperties, makeModule, the pin descriptions through the
// dispatcher, sample rate, block size and MOD_OPEN; then for every block the
// four buffer addresses stored into the members the pins' value_address
// fields name, and the record's process entry called. The library is the
// shipped Module.ztp loaded at run time or the same code linked in.
#ifndef KRAKLE_BENCH_HOSTEDNOISE_H
#define KRAKLE_BENCH_HOSTEDNOISE_H

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "BenchInputs.h"
#include "boundary/ModuleProperties.h"
#include "host/testhost/HostedModule.h"
#include "host/testhost/PluginLibrary.h"

namespace bench {

class HostedNoise {
public:
    // Null with a reason in error when the library offers no module with the
    // four pins of the noise module.
    static std::unique_ptr<HostedNoise> Open(const testhost::PluginLibrary& library, int32_t block_size,
                                             std::string& error) {
        ModuleProperties properties;
        std::memset(&properties, 0, sizeof properties);
        if (!library.getModuleProperties()(0, &properties)) {
            error = library.path() + ": getModuleProperties(0) refused";
            return nullptr;
        }
        std::unique_ptr<HostedNoise> noise(new HostedNoise());
        noise->m_hosted = testhost::HostedModule::Create(library);
        if (!noise->m_hosted) {
            error = library.path() + ": makeModule refused";
            return nullptr;
        }
        const char* names[] = {"Gain", "Range", "Sparse", "Out"};
        for (const testhost::PinInfo& pin : noise->m_hosted->DescribePins())
            for (int i = 0; i < 4; ++i)
                if (pin.name == names[i]) noise->m_members[i] = static_cast<float**>(pin.value_address);
        for (float** member : noise->m_members)
            if (!member) {
                error = library.path() + ": the module lacks a Gain, Range, Sparse or Out pin with a buffer member";
                return nullptr;
            }
        noise->m_hosted->Dispatch(MOD_SET_SAMPLE_RATE, 0, 0, nullptr, 44100.0f);
        noise->m_hosted->Dispatch(MOD_SET_BLOCK_SIZE, 0, block_size);
        noise->m_hosted->Open();
        noise->m_record = noise->m_hosted->record();
        return noise;
    }

    // Processes one block of the ring: what a host does per block.
    void Process(BlockRing& ring, int32_t block) {
        Process(ring.Gain(block), ring.Range(block), ring.Sparse(block), ring.Out(block), ring.size());
    }

    // One block of count samples from these buffers.
    void Process(float* gain, float* range, float* sparse, float* out, int32_t count) {
        *m_members[0] = gain;
        *m_members[1] = range;
        *m_members[2] = sparse;
        *m_members[3] = out;
        m_record->process(m_record->object, 0, count);
    }

private:
    HostedNoise() = default;

    std::unique_ptr<testhost::HostedModule> m_hosted;
    ModuleRecord* m_record = nullptr;
    float** m_members[4] = {nullptr, nullptr, nullptr, nullptr};  // Gain, Range, Sparse, Out
};

}  // namespace bench

#endif
