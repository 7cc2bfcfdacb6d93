// 8 objects on 8 threads, opened at the same moment (so any shared state the
// module builds on Open is asked for concurrently), then processed for 1000
// blocks each twice over: first in turn (thread 0's block, then thread 1's,
// ... then thread 0's next), so that any state the objects share is certain
// to carry one thread's blocks into another's however the machine schedules
// them; then all at once, so that ThreadSanitizer sees the module's own
// accesses race. Each thread's output must equal a fresh single-thread run of
// the same inputs: per-thread state stays per thread, shared state is shared
// safely.
#include <condition_variable>
#include <mutex>
#include <string>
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

// Hands one turn round the threads 0, 1, ... parties-1, 0, 1, ...: a thread
// waits for its turn, does one block, and passes the turn to the next. The
// mutex orders each block after the one before it.
class Turns {
public:
    explicit Turns(int parties) : m_wake(static_cast<std::size_t>(parties)), m_parties(parties) {}
    void Await(int party) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake[static_cast<std::size_t>(party)].wait(lock, [&] { return m_turn == party; });
    }
    void Pass(int party) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_turn = (party + 1) % m_parties;
        m_wake[static_cast<std::size_t>(m_turn)].notify_one();
    }

private:
    std::mutex m_mutex;
    std::vector<std::condition_variable> m_wake;  // one per party
    int m_parties;
    int m_turn = 0;
};

// How a thread runs its blocks: alone, together with the others at once, or
// in turn with them.
struct Pace {
    StartLine* start = nullptr;
    Turns* turns = nullptr;
    int party = 0;
};

// One thread's work: its own object, inputs from its own seed.
std::vector<float> Work(CheckContext& context, uint64_t seed, int block, Pace pace, Findings& findings,
                        const std::string& label) {
    std::vector<float> output;
    auto rig = ModuleRig::Create(context.library, context.info);
    if (!rig) findings.Fail(label + ": makeModule refused");
    if (rig) rig->Allocate(block);
    if (pace.start) pace.start->ArriveAndWait();
    if (rig) rig->Open();
    SeededRandom random(seed);
    for (int i = 0; i < kBlocks; ++i) {
        if (pace.turns) pace.turns->Await(pace.party);
        if (rig) {
            rig->FillNormalInputs(random);
            rig->Process(0, block, findings, label + ", block " + std::to_string(i));
            for (const std::vector<float>& samples : rig->LastOutputs())  // every output
                output.insert(output.end(), samples.begin(), samples.end());
        }
        if (pace.turns) pace.turns->Pass(pace.party);  // a thread without an object still passes its turns on
    }
    return output;
}

}  // namespace

void CheckThreads(CheckContext& context) {
    Findings& findings = context.findings;
    std::vector<uint64_t> seeds;
    for (int t = 0; t < kThreads; ++t) seeds.push_back(context.random.Next());
    auto block_of = [](int t) { return 16 + 8 * t; };

    // Every thread on its own, on a fresh thread: what each must produce.
    std::vector<std::vector<float>> alone(kThreads);
    for (int t = 0; t < kThreads; ++t)
        OnFreshThread([&] {
            alone[static_cast<std::size_t>(t)] = Work(context, seeds[static_cast<std::size_t>(t)], block_of(t), Pace{},
                                                      findings, "thread " + std::to_string(t) + " alone");
        });

    struct Run {
        const char* name;
        bool in_turn;
    };
    for (const Run run : {Run{"in turn", true}, Run{"at once", false}}) {
        std::vector<std::vector<float>> outputs(kThreads);
        std::vector<Findings> found(kThreads);
        StartLine start(kThreads);
        Turns turns(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                const auto i = static_cast<std::size_t>(t);
                const std::string label = "thread " + std::to_string(t) + ", blocks " + run.name;
                outputs[i] = Work(context, seeds[i], block_of(t), Pace{&start, run.in_turn ? &turns : nullptr, t},
                                  found[i], label);
            });
        for (std::thread& thread : threads) thread.join();
        for (const Findings& f : found) findings.Merge(f);

        for (int t = 0; t < kThreads; ++t) {
            const std::vector<float>& one = alone[static_cast<std::size_t>(t)];
            const std::vector<float>& together = outputs[static_cast<std::size_t>(t)];
            bool differ = one.size() != together.size();
            for (std::size_t i = 0; !differ && i < one.size(); ++i) differ = !SameSample(one[i], together[i]);
            if (differ)
                findings.Fail("thread " + std::to_string(t) + ", blocks " + run.name +
                              ": output differs from the same run alone");
        }
    }
    findings.Note(std::to_string(kThreads) + " threads opened together, " + std::to_string(kBlocks) +
                  " blocks each in turn and " + std::to_string(kBlocks) +
                  " at once; every thread's output equals its run alone");
}

}  // namespace ztvalidate
