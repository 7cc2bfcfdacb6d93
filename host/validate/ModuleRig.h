// One module object under test: a HostedModule whose audio pins are wired to
// guarded buffers, and a process call that checks the output contract on
// every call. The block size is announced (MOD_SET_BLOCK_SIZE) before
// anything else, and no call asks for more samples than the last
// announcement. Until MOD_OPEN a call must write nothing at all. Before each call every buffer that only outputs write is filled
// with the marker; after it, each output sample of the run must be written,
// nothing outside the run (guards included) and no input may have changed,
// and, where the module registry holds a model of the module, every output
// sample must equal the model's, from this thread's model state.
#ifndef ZTVALIDATE_MODULERIG_H
#define ZTVALIDATE_MODULERIG_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/testhost/HostedModule.h"
#include "host/validate/Findings.h"
#include "host/validate/GuardedBuffer.h"
#include "host/validate/ModuleInfo.h"
#include "host/validate/RealtimeProbe.h"
#include "host/validate/SeededRandom.h"

namespace ztvalidate {

// What the outputs of the checked calls held.
struct OutputStats {
    uint64_t samples = 0;
    uint64_t nans = 0;
    uint64_t infinities = 0;
    uint64_t subnormals = 0;
    std::string Describe() const;
};

// The largest run a check uses, and the buffers that modules asking the host
// for buffers get.
constexpr int kMaxFrames = 16384 + 2048;
// The block size a rig announces unless a check asks for another: the
// largest count of most checks.
constexpr int32_t kDefaultBlockSize = 4096;

class ModuleRig {
public:
    struct Options {
        bool with_callback = true;
        bool set_pin_count = false;  // false: the host reports the described pins
        intptr_t pin_count = 0;
        int32_t block_size = kDefaultBlockSize;  // announced right after makeModule
    };

    // makeModule; null when the library refuses.
    static std::unique_ptr<ModuleRig> Create(const testhost::PluginLibrary& library,
                                             const ModuleInfo& info, Options options);
    static std::unique_ptr<ModuleRig> Create(const testhost::PluginLibrary& library,
                                             const ModuleInfo& info) {
        return Create(library, info, Options());
    }
    ~ModuleRig();  // closes the object if it is alive

    testhost::HostedModule& host() { return *m_host; }
    const ModuleInfo& info() const { return m_info; }
    bool alive() const { return m_host->alive(); }
    bool opened() const { return m_opened; }

    // Through the record's dispatcher; remembers MOD_OPEN, MOD_CLOSE and
    // the block size MOD_SET_BLOCK_SIZE announces.
    int32_t Dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt);
    // MOD_SET_BLOCK_SIZE: from now on no call asks for more than size.
    void AnnounceBlockSize(int32_t size) { Dispatch(MOD_SET_BLOCK_SIZE, 0, size, nullptr, 0.0f); }
    int32_t block_size() const { return m_block_size; }
    void Open() { Dispatch(MOD_OPEN, 0, 0, nullptr, 0.0f); }
    int32_t Close();

    // One guarded buffer of frames samples per audio pin, each pin bound to
    // its own; inputs filled with their defaults.
    void Allocate(int frames);
    int frames() const { return m_frames; }
    // Wires pin to the buffer of pin source (e.g. an output onto an input),
    // or to none (source -1: the member holds null).
    void Wire(int pin, int source);
    // The buffer the pin is wired to; null when unwired.
    GuardedBuffer* BufferOf(int pin);
    void FillInput(int pin, float value);
    // Fills every input with values a host would send: each pin's default
    // (1 for a default of 0) scaled by a factor from -0.25 to 2, sample by
    // sample.
    void FillNormalInputs(SeededRandom& random);

    // process(start, count), checked. Failures go to findings, each starting
    // with context. With probe set, the process call alone is measured. A
    // count above the announced block size is the validator's own error:
    // reported, and not sent.
    // With seconds set, the time the process call took (the call alone) is stored there.
    void Process(int32_t start, int32_t count, Findings& findings, const std::string& context,
                 RealtimeCounts* probe = nullptr, double* seconds = nullptr);

    // The samples of the first output's buffer from the last call's run.
    const std::vector<float>& LastOutput() const { return m_last_outputs.front(); }
    // Each output's, in the order of info().outputs (empty for an unwired one).
    const std::vector<std::vector<float>>& LastOutputs() const { return m_last_outputs; }
    const OutputStats& stats() const { return m_stats; }

    // True when the model applies to a call of count samples: the module has
    // one, the object is open and every pin of the model is wired. Only then
    // does the module draw on its per-thread state, as the model does.
    bool ModelApplies(int32_t count) const;

private:
    ModuleRig(const ModuleInfo& info) : m_info(info) {}
    // The model's samples for the run, from the inputs read before the call;
    // failures to findings.
    void CompareWithModel(const std::vector<std::vector<float>>& inputs, int32_t start, int32_t count,
                          Findings& findings, const std::string& context);

    const ModuleInfo& m_info;
    std::unique_ptr<testhost::HostedModule> m_host;
    bool m_opened = false;
    int32_t m_block_size = 0;
    int m_frames = 0;
    std::vector<std::unique_ptr<GuardedBuffer>> m_buffers;  // per pin
    std::vector<int> m_wiring;                              // per pin: buffer index or -1
    std::vector<std::vector<float>> m_last_outputs{1};
    OutputStats m_stats;
};

}  // namespace ztvalidate

#endif
