// Smooth: a one-pole low-pass (In, Cutoff in Hz, Out), built once sound and
// once per mistake a module author makes, each selected by one definition:
//
//   SMOOTH_NO_PROCESS_ROUTINE  Open forgets SetProcessFunction
//   SMOOTH_PIN_GAP             the output is described as pin 3, leaving 2 out
//   SMOOTH_NO_DATATYPE         the output's datatype line is forgotten
//   SMOOTH_DEFAULT_WITH_UNIT   Cutoff's default text is "1 kHz"
//   SMOOTH_NO_OUTPUT           no output pin is described
//   SMOOTH_LOCAL32_OUTPUT      the output is described as DT_LOCAL32
//   SMOOTH_WAITS_FOR_REOPEN    after a rate change it writes nothing until reopened
//   SMOOTH_LATCHES_NAN         a non-finite input stays in the filter state
//   SMOOTH_SCRATCH_AT_OPEN     sizes its scratch storage by the block size at
//                              Open and ignores a later MOD_SET_BLOCK_SIZE
//   SMOOTH_READS_PAST          looks one sample past the run of In
//   SMOOTH_READS_BEFORE        takes the sample before the run from In's buffer
//   SMOOTH_SLOW=F              takes F times real time for every call
//   SMOOTH_FLOAT_STATE         a float state that decays into subnormals on silence
//   SMOOTH_LEAKS               16 KiB allocated at every Open, never freed
//   SMOOTH_NAN_AFTER_PEAK      a NaN whenever In rises above 1.95
//   SMOOTH_NO_DEFAULT_TEXT     In's default_text is never written
//   SMOOTH_PRINTS_IN_OPEN      Open prints a line to stdout
//   SMOOTH_OUTPUTS_IN_PASSES   (with SMOOTH_TWO_OUTPUTS) writes Out for the
//                              whole run, then reads In again for Rest
//   SMOOTH_TRIGGER_ANY_EVENT   takes every EV_PIN_STATUS event for a reset
//                              trigger, one naming no pin included
//   SMOOTH_TRIGGER_RATE        a trigger on In scales by 1 / the samples since
//                              the last one: infinite when two come together
//
// ztvalidate must name each mistake; the sound build passes every check, as
// do SMOOTH_SCRATCH, which sizes its scratch storage by every announced
// block size (as a module may) and aborts when a call asks for more,
// SMOOTH_TWO_OUTPUTS, with a second output Rest = In - Out, and
// SMOOTH_RESET_TRIGGER, a reset trigger on In through momentary pin-status
// events, as the guide shows.
#ifdef SMOOTH_OUTPUTS_IN_PASSES
#define SMOOTH_TWO_OUTPUTS
#endif

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framework/ModuleExports.h"
#include "framework/ZTModule_base.h"

class Smooth : public ZTModule_base {
public:
    enum Pin : int32_t { kIn = 0, kCutoff = 1, kOut = 2, kRest = 3 };
#ifdef SMOOTH_TWO_OUTPUTS
    static constexpr int32_t kPins = 4;
#else
    static constexpr int32_t kPins = 3;
#endif

    static const char* const kName;
    static const char* const kIdentifier;
    static const char* const kAbout;

    Smooth(ZTHostCallback host_callback, void* host_handle) noexcept : ZTModule_base(host_callback, host_handle) {}

    bool Open() noexcept override {
#ifndef SMOOTH_NO_PROCESS_ROUTINE
        SetProcessFunction(ProcessRoutineOf<&Smooth::Process>());
#endif
        m_open_rate = m_samplerate;
#ifdef SMOOTH_SCRATCH_AT_OPEN
        m_scratch.assign(static_cast<std::size_t>(m_blocksize > 0 ? m_blocksize : 1), 0.0f);
#endif
#ifdef SMOOTH_LEAKS
        m_history = new float[4096]();
#endif
#ifdef SMOOTH_PRINTS_IN_OPEN
        std::printf("Smooth: opened at %g Hz\n", static_cast<double>(m_samplerate));
#endif
        return ZTModule_base::Open();
    }

#ifdef SMOOTH_SCRATCH
    void SetBlockSize(int32_t blocksize) noexcept override {
        ZTModule_base::SetBlockSize(blocksize);
        if (blocksize > 0) m_scratch.assign(static_cast<std::size_t>(blocksize), 0.0f);
    }
#endif

#if defined(SMOOTH_RESET_TRIGGER) || defined(SMOOTH_TRIGGER_RATE)
    void OnPinStatusChange(ZTPin* pin) noexcept override {
        if (pin->m_index != kIn || pin->m_status != STATUS_MOMENTARY) return;
        m_jump = true;
#ifdef SMOOTH_TRIGGER_RATE
        m_jump_scale = 1.0 / m_since;  // no sample between two triggers: infinite
        m_since = 0.0;
#endif
    }
#endif
#ifdef SMOOTH_TRIGGER_ANY_EVENT
    void HandleEvent(ModuleEvent* event) noexcept override {
        if (event && event->event_type == EV_PIN_STATUS) m_jump = true;  // whatever pin it names
        ZTModule_base::HandleEvent(event);
    }
#endif

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
#ifdef SMOOTH_PIN_GAP
        if (index == kOut) return false;
        if (index == kOut + 1) index = kOut;
#endif
        if (index < 0 || index >= kPins) return false;
        switch (static_cast<Pin>(index)) {
            case kIn:
                properties->name = "In";
                properties->direction = PIN_INPUT;
                properties->datatype = DT_FSAMPLE;
#ifndef SMOOTH_NO_DEFAULT_TEXT
                properties->default_text = "0";
#endif
                properties->value_address = &m_in;
                break;
            case kCutoff:
                properties->name = "Cutoff";
                properties->direction = PIN_INPUT;
#ifdef SMOOTH_DEFAULT_WITH_UNIT
                properties->default_text = "1 kHz";
#else
                properties->default_text = "1000";
#endif
                properties->datatype = DT_FSAMPLE;
                properties->value_address = &m_cutoff;
                break;
            case kOut:
#ifdef SMOOTH_NO_OUTPUT
                return false;
#endif
                properties->name = "Out";
                properties->direction = PIN_OUTPUT;
                properties->value_address = &m_out;
#if defined(SMOOTH_LOCAL32_OUTPUT)
                properties->datatype = DT_LOCAL32;
#elif !defined(SMOOTH_NO_DATATYPE)
                properties->datatype = DT_FSAMPLE;
#endif
                break;
            case kRest:  // described only with SMOOTH_TWO_OUTPUTS (kPins)
                properties->name = "Rest";
                properties->direction = PIN_OUTPUT;
                properties->datatype = DT_FSAMPLE;
                properties->value_address = &m_rest;
                break;
        }
        return true;
    }

    // Count samples from position start of every buffer; Out may share In's buffer.
    // A host may bind fewer pins than described: each output it bound is
    // written, with silence when an input is unbound.
    void Process(int32_t start, int32_t count) noexcept {
        if (count <= 0 || (!m_out && !m_rest)) return;
        if (!m_in || !m_cutoff) {
            for (int32_t i = start; i < start + count; ++i) {
                if (m_out) m_out[i] = 0.0f;
                if (m_rest) m_rest[i] = 0.0f;
            }
            return;
        }
#ifdef SMOOTH_WAITS_FOR_REOPEN
        if (m_samplerate != m_open_rate) return;
#endif
#if defined(SMOOTH_SCRATCH)
        if (static_cast<std::size_t>(count) > m_scratch.size()) std::abort();  // asked for more than announced
#elif defined(SMOOTH_SCRATCH_AT_OPEN)
        if (static_cast<std::size_t>(count) > m_scratch.size()) count = static_cast<int32_t>(m_scratch.size());
#endif
#ifdef SMOOTH_SLOW
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::duration<double>(SMOOTH_SLOW * count / static_cast<double>(m_samplerate));
        while (std::chrono::steady_clock::now() < until) {
        }
#endif
        for (int32_t i = start; i < start + count; ++i) {
            const double a = 1.0 - std::exp(-6.283185307179586 * m_cutoff[i] / m_samplerate);
#if defined(SMOOTH_READS_PAST)
            const double in = 0.5 * (m_in[i] + m_in[i + 1]);
#elif defined(SMOOTH_READS_BEFORE)
            const double in = 0.5 * (m_in[i] + m_in[i - 1]);
#else
            const double in = m_in[i];
#endif
#if defined(SMOOTH_RESET_TRIGGER) || defined(SMOOTH_TRIGGER_ANY_EVENT) || defined(SMOOTH_TRIGGER_RATE)
            if (m_jump) {  // the trigger of the last event: jump to the input
                m_state = in * m_jump_scale;
                m_jump = false;
            }
            m_since += 1.0;
#endif
#if defined(SMOOTH_SCRATCH) || defined(SMOOTH_SCRATCH_AT_OPEN)
            m_scratch[static_cast<std::size_t>(i - start)] = static_cast<float>(a);
#endif
#ifdef SMOOTH_FLOAT_STATE
            m_float_state += static_cast<float>(a) * (static_cast<float>(in) - m_float_state);
            m_state = m_float_state;
#else
            m_state += a * (in - m_state);
#endif
#ifdef SMOOTH_NAN_AFTER_PEAK
            if (in > 1.95) m_state = std::log(1.95 - in);
#endif
            // Every input of the sample read before any output is written.
            if (m_out) m_out[i] = static_cast<float>(m_state);
#if !defined(SMOOTH_OUTPUTS_IN_PASSES)
            if (m_rest) m_rest[i] = static_cast<float>(in - m_state);
#endif
#ifndef SMOOTH_LATCHES_NAN
            if (!std::isfinite(m_state)) {
                m_state = 0.0;
                m_float_state = 0.0f;
            }
#endif
        }
#ifdef SMOOTH_OUTPUTS_IN_PASSES
        // In read again after Out was written: on one buffer, In is gone.
        for (int32_t i = start; i < start + count; ++i)
            if (m_rest) m_rest[i] = m_in[i] - (m_out ? m_out[i] : 0.0f);
#endif
    }

private:
    float* m_in = nullptr;
    float* m_cutoff = nullptr;
    float* m_out = nullptr;
    float* m_rest = nullptr;  // bound only with SMOOTH_TWO_OUTPUTS
    double m_state = 0.0;
    bool m_jump = false;      // a reset trigger came; taken by the next process call
    double m_jump_scale = 1.0;
    double m_since = 0.0;     // samples since the last trigger
    float m_float_state = 0.0f;
    float m_open_rate = 0.0f;
    std::vector<float> m_scratch;  // per sample of a call: the filter coefficient
    float* m_history = nullptr;
};

const char* const Smooth::kName = "Smooth";
const char* const Smooth::kIdentifier = "REG Smooth";
const char* const Smooth::kAbout = "Smooth v.1.0 \nA one-pole low-pass \n";

ZT_MODULE_EXPORTS(Smooth)
