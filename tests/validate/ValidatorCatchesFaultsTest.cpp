// The validator against a module with one fault at a time: each fault must
// make the check that looks for it fail, and the module without a fault must
// pass every check. The module passes Gain through to Out.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "boundary/Exports.h"
#include "framework/ZTModule_base.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/Checks.h"
#include "host/validate/RealtimeProbe.h"

namespace {

// Each fault is a run-time switch: RunWithFault stores it in g_fault, links PassThrough's two
// entry functions as a library, probes that, runs one named check and puts kNone back. PassThrough
// consults the switch in its constructor, Dispatcher, GetPinProperties and Process, and otherwise
// copies In to Out. The kFaults table ties a fault to the check that must fail and to a piece of
// the expected text, while the sound case runs the whole list of checks with kNone.
enum class Fault {
    kNone,
    kWritesPastTheRun,
    kSkipsLastSample,
    kChangesAnInput,
    kWritesForNegativeCounts,
    kProcessesBeforeOpen,
    kAllocatesInProcess,
    kLocksInProcess,
    kSharesStateAcrossThreads,
    kWrongOpcodeAnswer,
    kDescribesPastTheLastPin,
};

// Not atomic: it may change only while no other thread is using a PassThrough.
Fault g_fault = Fault::kNone;
// Never reset, so the parity a run starts with depends on the process calls made before it.
std::atomic<int> g_shared_counter{0};  // kSharesStateAcrossThreads: one count for every thread
float* volatile g_allocated = nullptr;  // kAllocatesInProcess: kept from being optimised away
std::mutex g_mutex;

class PassThrough : public ZTModule_base {
public:
    using ZTModule_base::ZTModule_base;
    PassThrough(ZTHostCallback callback, void* handle) : ZTModule_base(callback, handle) {
        // With a routine set this early, a process call can reach Process before Open has run.
        if (g_fault == Fault::kProcessesBeforeOpen) SetProcessFunction(ProcessRoutineOf<&PassThrough::Process>());
    }

    bool Open() noexcept override {
        SetProcessFunction(ProcessRoutineOf<&PassThrough::Process>());
        return ZTModule_base::Open();
    }

    int32_t Dispatcher(int32_t opcode, int32_t index, int32_t value, void* pointer, float opt) noexcept override {
        // The number also appears in the text expected by the WrongOpcodeAnswer row; change both
        // together.
        if (g_fault == Fault::kWrongOpcodeAnswer && opcode == 5) return 1;
        return ZTModule_base::Dispatcher(opcode, index, value, pointer, opt);
    }

    bool GetPinProperties(int32_t index, PinProperties* properties) noexcept override {
        // With the fault, index 2 gets past the range test to the ghost branch, while 3 is still
        // refused untouched.
        const int32_t last = g_fault == Fault::kDescribesPastTheLastPin ? 2 : 1;
        if (index < 0 || index > last) return false;
        if (index > 1) {  // the fault: writes, yet answers false
            properties->name = "ghost";
            return false;
        }
        properties->name = index == 0 ? "In" : "Out";
        properties->direction = index == 0 ? PIN_INPUT : PIN_OUTPUT;
        properties->datatype = DT_FSAMPLE;
        properties->default_text = index == 0 ? "0" : nullptr;
        // The address of the member pointer itself, which Process later reads as the pin's buffer.
        properties->value_address = index == 0 ? static_cast<void*>(&m_in) : static_cast<void*>(&m_out);
        return true;
    }

    void Process(int32_t start, int32_t count) noexcept {
        // Must stand before the count test below, which would drop a negative count.
        if (g_fault == Fault::kWritesForNegativeCounts && count < 0 && m_out) m_out[start] = 0.0f;
        if (count <= 0 || !m_in || !m_out) return;
        if (g_fault == Fault::kAllocatesInProcess) {
            // nothrow, because Process is noexcept; a null result is harmless to delete[].
            g_allocated = new (std::nothrow) float[16];
            delete[] g_allocated;
        }
        // The guard is the whole body of the if, so the mutex is released again before any sample
        // is copied.
        if (g_fault == Fault::kLocksInProcess) std::lock_guard<std::mutex> lock(g_mutex);
        // A run of one sample then writes nothing at all.
        const int32_t written = g_fault == Fault::kSkipsLastSample ? count - 1 : count;
        // One count per call, so calls add 0, 1, 0, 1 in turn. If another thread's call falls
        // between two of this thread's, this thread adds 0 and 0 instead of 0 and 1.
        const float offset = g_fault == Fault::kSharesStateAcrossThreads ? static_cast<float>(g_shared_counter++ % 2) : 0.0f;
        for (int32_t i = 0; i < written; ++i) m_out[start + i] = m_in[start + i] + offset;
        // With start 8 and count 4 the run is 8 to 11, and sample 12 is overwritten.
        if (g_fault == Fault::kWritesPastTheRun) m_out[start + count] = 0.0f;
        // Done after the copy, so with separate buffers Out still gets the original first sample.
        if (g_fault == Fault::kChangesAnInput) m_in[start] = 0.0f;
    }

private:
    float* m_in = nullptr;
    float* m_out = nullptr;
};

extern "C" int32_t ZT_CDECL PassThroughProperties(int32_t index, ModuleProperties* properties) {
    properties->flags = 0;
    if (index != 0) return 0;
    properties->name = "PassThrough";
    properties->identifier = "REG PassThrough";
    properties->about = "Copies its input.\n";
    return 1;
}

// The caller receives only the record; nothing here keeps the object's pointer.
extern "C" ModuleRecord* ZT_CDECL MakePassThrough(int32_t index, int32_t type, ZTHostCallback callback, void* handle) {
    if (index != 0 || type != 1) return nullptr;
    return (new PassThrough(callback, handle))->GetRecord();
}

// The fault is set before anything else because the constructor and the pin descriptions already
// depend on it. The checks are EXPECT, since gtest's ASSERT forms need a function returning void.
ztvalidate::CheckResult RunWithFault(Fault fault, const char* check_name) {
    g_fault = fault;
    auto library = testhost::PluginLibrary::Linked(&PassThroughProperties, &MakePassThrough);
    ztvalidate::ModuleInfo info;
    std::string error;
    EXPECT_TRUE(ztvalidate::ModuleInfo::Probe(*library, info, error)) << error;
    const ztvalidate::Check* check = ztvalidate::FindCheck(check_name);
    EXPECT_NE(check, nullptr);
    ztvalidate::CheckResult result = ztvalidate::RunCheck(*check, *library, info, 12345);
    g_fault = Fault::kNone;
    return result;
}

TEST(ValidatorCatchesFaults, SoundModulePassesEveryCheck) {
    for (const ztvalidate::Check& check : ztvalidate::AllChecks()) {
        const ztvalidate::CheckResult result = RunWithFault(Fault::kNone, check.name);
        EXPECT_TRUE(result.passed) << result.Line(check.name);
    }
}

struct FaultCase {
    const char* name;
    Fault fault;
    const char* check;
    const char* found;  // a piece of the failure text
    bool outside_run;   // touches memory outside the run: AddressSanitizer stops it
};

const FaultCase kFaults[] = {
    {"WritesPastTheRun", Fault::kWritesPastTheRun, "block-sizes", "changed outside the run", true},
    {"SkipsLastSample", Fault::kSkipsLastSample, "output-contract", "not written", false},
    {"ChangesAnInput", Fault::kChangesAnInput, "output-contract", "In[", false},
    {"WritesForNegativeCounts", Fault::kWritesForNegativeCounts, "block-sizes", "count -", true},
    {"ProcessesBeforeOpen", Fault::kProcessesBeforeOpen, "lifecycle", "process before open", false},
    {"SharesStateAcrossThreads", Fault::kSharesStateAcrossThreads, "threads", "differs from the same run alone", false},
    {"WrongOpcodeAnswer", Fault::kWrongOpcodeAnswer, "dispatcher", "opcode 5", false},
    {"DescribesPastTheLastPin", Fault::kDescribesPastTheLastPin, "dispatcher", "wrote into the host's record", false},
    {"AllocatesInProcess", Fault::kAllocatesInProcess, "realtime", "allocations", false},
    {"LocksInProcess", Fault::kLocksInProcess, "realtime", "lock operations", false},
};

// gtest finds this by argument-dependent lookup and prints the case's name instead of the struct's
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ValidatorCatches : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ValidatorCatches, TheFault) {
    const FaultCase& c = GetParam();
    // An empty scope contains neither word, so both the allocation and the lock case are skipped.
    const std::string scope = ztvalidate::RealtimeProbeSeesLinkedCode() ? ztvalidate::RealtimeProbeScope() : "";
    if (c.fault == Fault::kAllocatesInProcess && scope.find("allocations") == std::string::npos)
        GTEST_SKIP() << "this build counts no allocations of linked-in code";
    if (c.fault == Fault::kLocksInProcess && scope.find("lock") == std::string::npos)
        GTEST_SKIP() << "this build counts no locks of linked-in code";
#if ZTVALIDATE_ASAN
    if (c.outside_run) {
        // This style runs the death test in a re-executed copy of the test program, not just a
        // fork, which matters once threads exist.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The fault is set and hit in the child process only, so g_fault in this one stays kNone.
        EXPECT_DEATH(RunWithFault(c.fault, c.check), "use-after-poison");
        return;
    }
#endif
    const ztvalidate::CheckResult result = RunWithFault(c.fault, c.check);
    EXPECT_FALSE(result.passed) << result.Line(c.check);
    // Failing is not enough: the text must show that the check failed over this fault and not for
    // some other reason.
    EXPECT_NE(result.summary.find(c.found), std::string::npos) << result.Line(c.check);
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, ValidatorCatches, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
