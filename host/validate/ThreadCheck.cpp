// 8 objects on 8 threads, opened at the same moment (so any shared state the
// module builds on Open is asked for concurrently) and processed for 1000
// blocks each. Each thread's output must equal a fresh single-thread run of
// the same inputs: per-thread state stays per thread, shared state is
// shared safely. Run it under ThreadSanitizer to see the races themselves.
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "host/testhost/FreshThread.h"
#include "host/validate/Checks.h"
#include "host/validate/ModuleRig.h"

namespace ztvalidate {
namespace {

constexpr int kThreads = 8;
constexpr int kBlocks = 1000;

// Lets every thread through once all have arrived.
class StartLine {
public:
    explicit StartLine(int parties) : m_waiting(parties) {}
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (--m_waiting == 0) m_go.notify_all();
        m_go.wait(lock, [this] { return m_waiting <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_go;
    int m_waiting;
};

// One thread's work: its own object, inputs from its own seed.
std::vector<float> Work(CheckContext& context, uint64_t seed, int block, StartLine* start, Findings& findings,
                        const std::string& label) {
    std::vector<float> output;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) {
        findings.Fail(label + ": makeModule refused");
        if (start) start->ArriveAndWait();
        return output;
    }
    rig->Allocate(block);
    if (start) start->ArriveAndWait();
    rig->Open();
    SeededRandom random(seed);
    for (int i = 0; i < kBlocks; ++i) {
        rig->FillNormalInputs(random);
        rig->Process(0, block, findings, label + ", block " + std::to_string(i));
        output.insert(output.end(), rig->LastOutput().begin(), rig->LastOutput().end());
    }
    return output;
}

}  // namespace

void CheckThreads(CheckContext& context) {
    Findings& findings = context.findings;
    std::vector<uint64_t> seeds;
    for (int t = 0; t < kThreads; ++t) seeds.push_back(context.random.Next());
    auto block_of = [](int t) { return 16 + 8 * t; };

    std::vector<std::vector<float>> outputs(kThreads);
    std::vector<Findings> found(kThreads);
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            outputs[static_cast<std::size_t>(t)] = Work(context, seeds[static_cast<std::size_t>(t)], block_of(t), &start,
                                                        found[static_cast<std::size_t>(t)], "thread " + std::to_string(t));
        });
    for (std::thread& thread : threads) thread.join();
    for (const Findings& f : found) findings.Merge(f);

    for (int t = 0; t < kThreads; ++t) {
        std::vector<float> alone;
        OnFreshThread([&] {
            alone = Work(context, seeds[static_cast<std::size_t>(t)], block_of(t), nullptr, findings,
                         "thread " + std::to_string(t) + " alone");
        });
        const std::vector<float>& together = outputs[static_cast<std::size_t>(t)];
        long differ = alone.size() == together.size() ? 0 : 1;
        for (std::size_t i = 0; !differ && i < alone.size(); ++i) differ += !SameSample(alone[i], together[i]);
        if (differ) findings.Fail("thread " + std::to_string(t) + ": output differs from the same run alone");
    }
    findings.Note(std::to_string(kThreads) + " threads opened together, " + std::to_string(kBlocks) +
                  " blocks each; every thread's output equals its run alone");
}

}  // namespace ztvalidate
