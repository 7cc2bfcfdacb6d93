/*
 * Drives one plug-in object through its host wrapper and judges each process call by comparing
 * buffer contents before and after it. Create makes the object and announces a block size,
 * Allocate then builds and wires the buffers, and Process needs both done. Process marks,
 * snapshots and poisons the buffers, makes the call, compares the bits, and records the outputs
 * and their statistics. When a model applies, it last hands the inputs it saved to
 * CompareWithModel. The wiring table links the methods: it maps a pin to a buffer index, so two
 * pins may share one buffer.
 */
#include "host/validate/ModuleRig.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/testhost/Bits.h"
#include "host/validate/CallProgress.h"

namespace ztvalidate {
namespace {

std::string Hex(uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", bits);
    return text;
}

// Nine significant digits are enough to tell any two different floats apart, so a reported value
// can be typed back in exactly.
std::string Value(float value) {
    char text[48];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// "Out[12]" for sample i of a run, or "Out guard[-3]" outside the buffer.
std::string Place(const ModuleInfo& info, int pin, long position, int frames) {
    std::string name = info.PinName(pin);
    // Positions count from the first real sample, so guards in front are negative. With 96 frames,
    // position -3 reads "guard -3", 95 is the last sample, and 98 reads "guard +2".
    if (position < 0) return name + " before sample 0 (guard " + std::to_string(position) + ")";
    if (position >= frames) return name + " past its end (guard +" + std::to_string(position - frames) + ")";
    return name + "[" + std::to_string(position) + "]";
}

}  // namespace

// The function-local static gives the whole process one shared object, built on first use.
CallProgress& ProcessCallProgress() {
    static CallProgress progress;
    return progress;
}

std::string OutputStats::Describe() const {
    return std::to_string(samples) + " output samples: " + std::to_string(nans) + " NaN, " +
           std::to_string(infinities) + " infinite, " + std::to_string(subnormals) + " subnormal";
}

std::unique_ptr<ModuleRig> ModuleRig::Create(const testhost::PluginLibrary& library,
                                             const ModuleInfo& info, Options options) {
    testhost::HostedModule::Options host_options;
    host_options.with_callback = options.with_callback;
    auto host = testhost::HostedModule::Create(library, host_options);
    if (!host) return nullptr;
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<ModuleRig> rig(new ModuleRig(info));
    rig->m_host = std::move(host);
    rig->m_host->DescribePins();
    if (options.set_pin_count) rig->m_host->SetPinCount(options.pin_count);
    // This goes through Dispatch, which needs m_host in place and records the size. Without it
    // m_block_size stays 0 and Process refuses any positive count.
    rig->AnnounceBlockSize(options.block_size);
    return rig;
}

ModuleRig::~ModuleRig() {
    // The alive test keeps an object that a check has already closed from being closed a second
    // time.
    if (m_host && m_host->alive()) Close();
}

// The opened flag and block size are recorded before the call is forwarded, whatever the module
// answers. Process relies on both to decide what the module may write and how many samples it may
// be asked for.
int32_t ModuleRig::Dispatch(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) {
    if (opcode == MOD_CLOSE) return Close();
    if (opcode == MOD_OPEN) m_opened = true;
    if (opcode == MOD_SET_BLOCK_SIZE) m_block_size = value;
    return m_host->Dispatch(opcode, index, value, pointer, opt);
}

int32_t ModuleRig::Close() {
    // The buffers outlive the object, so no poison is left behind.
    return m_host->Close();
}

void ModuleRig::Allocate(int frames) {
    m_frames = frames;
    // Modules that ask the host for a buffer get the test host's own.
    if (m_info.host_buffers) m_host->AllocateBuffers(kMaxFrames);
    m_buffers.clear();
    // Every pin starts unwired and only the audio inputs and outputs are wired below. The other
    // pins still get a buffer, which keeps buffer index and pin number equal.
    m_wiring.assign(m_info.pins.size(), -1);
    for (std::size_t pin = 0; pin < m_info.pins.size(); ++pin) {
        m_buffers.push_back(std::unique_ptr<GuardedBuffer>(new GuardedBuffer(frames)));
        m_buffers.back()->Fill(m_info.defaults[pin]);
    }
    for (int pin : m_info.inputs) Wire(pin, pin);
    for (int pin : m_info.outputs) Wire(pin, pin);
}

// The source must be -1 or a pin number that Allocate made a buffer for. The table and the
// module's own pointer change together, so the checks look at the buffer the module really uses.
void ModuleRig::Wire(int pin, int source) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= m_wiring.size()) return;
    m_wiring[static_cast<std::size_t>(pin)] = source;
    // Into the member this object's own description names.
    m_host->BindBuffer(pin, source >= 0 ? m_buffers[static_cast<std::size_t>(source)]->data() : nullptr);
}

GuardedBuffer* ModuleRig::BufferOf(int pin) {
    if (pin < 0 || static_cast<std::size_t>(pin) >= m_wiring.size()) return nullptr;
    const int source = m_wiring[static_cast<std::size_t>(pin)];
    return source >= 0 ? m_buffers[static_cast<std::size_t>(source)].get() : nullptr;
}

void ModuleRig::FillInput(int pin, float value) {
    if (GuardedBuffer* buffer = BufferOf(pin)) buffer->Fill(value);
}

// A default of 0.5 gives values between -0.125 and 1, and a default of 0 is scaled as 1 so that
// the input is not silent. Inputs sharing a buffer overwrite each other, and the later pin's
// values stay.
void ModuleRig::FillNormalInputs(SeededRandom& random) {
    for (int pin : m_info.inputs) {
        GuardedBuffer* buffer = BufferOf(pin);
        if (!buffer) continue;
        const float fallback = m_info.defaults[static_cast<std::size_t>(pin)];
        const float scale = fallback != 0.0f ? fallback : 1.0f;
        for (int i = 0; i < buffer->frames(); ++i)
            buffer->data()[i] = static_cast<float>(scale * random.Uniform(-0.25, 2.0));
    }
}

bool ModuleRig::ModelApplies(int32_t count) const {
    if (!m_info.model() || !m_opened || count <= 0) return false;
    for (const std::vector<int>* pins : {&m_info.model_inputs, &m_info.model_outputs})
        for (int pin : *pins)
            if (m_wiring[static_cast<std::size_t>(pin)] < 0) return false;
    return true;
}

void ModuleRig::Process(int32_t start, int32_t count, Findings& findings, const std::string& context,
                        RealtimeCounts* probe, double* seconds) {
    // A count of zero or less passes whatever the start is, since such a run holds no samples; the
    // call is still made and must then change nothing.
    const bool in_range = count <= 0 || (start >= 0 && start + count <= m_frames);
    if (!in_range) {
        findings.Fail(context + ": validator error: run [" + std::to_string(start) + ", +" +
                      std::to_string(count) + ") outside its buffers");
        return;
    }
    if (count > m_block_size) {
        findings.Fail(context + ": validator error: count " + std::to_string(count) + " above the announced block size " +
                      std::to_string(m_block_size));
        return;
    }
    // Both tables below are indexed by buffer, not by pin. With output 2 wired onto input 0,
    // buffer 0 is both read and written and buffer 2 is neither.
    const std::size_t pins = m_wiring.size();
    // Which buffers the module reads and which it writes.
    std::vector<bool> read(pins, false), written(pins, false);
    for (int pin : m_info.inputs)
        if (m_wiring[static_cast<std::size_t>(pin)] >= 0) read[static_cast<std::size_t>(m_wiring[static_cast<std::size_t>(pin)])] = true;
    for (int pin : m_info.outputs)
        if (m_wiring[static_cast<std::size_t>(pin)] >= 0) written[static_cast<std::size_t>(m_wiring[static_cast<std::size_t>(pin)])] = true;

    // A buffer that is also read keeps its samples, because the marker would destroy the module's
    // input.
    for (std::size_t b = 0; b < pins; ++b)
        if (written[b] && !read[b]) m_buffers[b]->FillMarker();
    // Taken after the marker fill, so untouched samples of an output compare equal later, and
    // before poisoning, because a snapshot reads the guards too.
    std::vector<std::vector<uint32_t>> before(pins);
    for (std::size_t b = 0; b < pins; ++b)
        if (read[b] || written[b]) before[b] = m_buffers[b]->Snapshot();

    // The model's inputs, read before the call (an output may overwrite them).
    const bool modelled = ModelApplies(count);
    std::vector<std::vector<float>> model_inputs;
    if (modelled)
        for (int pin : m_info.model_inputs) {
            const float* samples = BufferOf(pin)->data() + start;
            model_inputs.emplace_back(samples, samples + count);
        }

    for (std::size_t b = 0; b < pins; ++b)
        if (read[b] || written[b]) m_buffers[b]->PoisonOutside(start, count);
    CallProgress& progress = ProcessCallProgress();
    // The two counters differ while a call is inside the module. Relaxed order is enough for
    // counting, but it publishes no other data.
    progress.entered.fetch_add(1, std::memory_order_relaxed);
    // The probe takes precedence: when both pointers are given, seconds is left unwritten.
    if (probe) {
        RealtimeProbe measuring;
        m_host->Process(start, count);
        *probe = measuring.Stop();
    } else if (seconds) {
        const auto began = std::chrono::steady_clock::now();
        m_host->Process(start, count);
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    } else {
        m_host->Process(start, count);
    }
    progress.returned.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t b = 0; b < pins; ++b)
        if (read[b] || written[b]) m_buffers[b]->Unpoison();

    // Every buffer, sample by sample, guards included.
    const long guard = GuardedBuffer::kGuardSamples;
    for (std::size_t b = 0; b < pins; ++b) {
        if (!read[b] && !written[b]) continue;
        const std::vector<uint32_t> after = m_buffers[b]->Snapshot();
        long unwritten = 0, first_unwritten = -1, changed = 0, first_changed = -1;
        for (long i = 0; i < static_cast<long>(after.size()); ++i) {
            // The snapshot begins with the front guard, so index guard is sample 0.
            const long position = i - guard;
            const bool in_run = count > 0 && position >= start && position < start + count;
            // Before MOD_OPEN this is false for every sample, so any change at all is reported
            // below. In a buffer that is both read and written, samples of the run go unjudged
            // here, as either old or new values are acceptable.
            if (in_run && written[b] && m_opened) {
                if (!read[b] && after[static_cast<std::size_t>(i)] == kMarkerBits) {
                    if (!unwritten++) first_unwritten = position;
                }
            } else if (after[static_cast<std::size_t>(i)] != before[b][static_cast<std::size_t>(i)]) {
                if (!changed++) first_changed = position;
            }
        }
        // Buffer b belongs to pin b, so an output wired onto an input is reported under the
        // input's name.
        const int pin = static_cast<int>(b);
        if (unwritten)
            findings.Fail(context + ": " + Place(m_info, pin, first_unwritten, m_frames) +
                          " not written (" + std::to_string(unwritten) + " samples of the run)");
        if (changed)
            findings.Fail(context + ": " + Place(m_info, pin, first_changed, m_frames) + " changed" +
                          (written[b] && !read[b] ? " outside the run" : "") + " (" +
                          std::to_string(changed) + " samples) in a call for [" + std::to_string(start) +
                          ", " + std::to_string(start + count) + ")");
    }

    // At least one entry is kept, even without outputs, because LastOutput takes the front.
    m_last_outputs.assign(std::max<std::size_t>(m_info.outputs.size(), 1), std::vector<float>());
    for (std::size_t o = 0; o < m_info.outputs.size(); ++o) {
        GuardedBuffer* buffer = BufferOf(m_info.outputs[o]);
        if (!buffer || count <= 0) continue;
        for (int32_t i = 0; i < count; ++i) {
            const float value = buffer->data()[start + i];
            m_last_outputs[o].push_back(value);
            ++m_stats.samples;
            if (std::isnan(value)) ++m_stats.nans;
            else if (std::isinf(value)) ++m_stats.infinities;
            else if (std::fpclassify(value) == FP_SUBNORMAL) ++m_stats.subnormals;
        }
    }

    if (modelled) CompareWithModel(model_inputs, start, count, findings, context);
}

void ModuleRig::CompareWithModel(const std::vector<std::vector<float>>& inputs, int32_t start, int32_t count,
                                 Findings& findings, const std::string& context) {
    const registry::ModuleModel& model = *m_info.model();
    // The state carries over between frames and calls on this thread, so Frame must run once for
    // each sample, in order, even after a mismatch.
    registry::ModelState& state = model.ThisThreadState();
    std::vector<float> frame(inputs.size()), expected(m_info.model_outputs.size());
    std::vector<long> mismatches(expected.size(), 0);
    std::vector<std::string> first(expected.size());
    for (int32_t i = 0; i < count; ++i) {
        for (std::size_t p = 0; p < inputs.size(); ++p) frame[p] = inputs[p][static_cast<std::size_t>(i)];
        model.Frame(frame.data(), expected.data(), state);
        for (std::size_t o = 0; o < expected.size(); ++o) {
            const int pin = m_info.model_outputs[o];
            const float got = BufferOf(pin)->data()[start + i];
            // The counter moves only on a mismatch, and only the first one per output goes on to
            // build the text.
            if (SameSample(got, expected[o]) || mismatches[o]++) continue;
            first[o] = m_info.PinName(pin) + "[" + std::to_string(start + i) + "] = " + Value(got) + " (" +
                       Hex(BitsOf(got)) + "), the model gives " + Value(expected[o]) + " (" + Hex(BitsOf(expected[o])) +
                       ") for";
            for (std::size_t p = 0; p < inputs.size(); ++p)
                first[o] += (p ? ", " : " ") + m_info.PinName(m_info.model_inputs[p]) + " " + Value(frame[p]);
        }
    }
    for (std::size_t o = 0; o < expected.size(); ++o)
        if (mismatches[o])
            findings.Fail(context + ": " + first[o] + " (" + std::to_string(mismatches[o]) + " of " +
                          std::to_string(count) + " samples differ)");
}

}  // namespace ztvalidate
