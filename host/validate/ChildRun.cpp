// The child's half of a validation run: each step is announced on the
// report channel before it is taken, so the parent knows where a module that
// never came back stopped.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/testhost/LibraryFormat.h"
#include "host/testhost/PluginLibrary.h"
#include "host/validate/CallProgress.h"
#include "host/validate/CheckRunner.h"
#include "host/validate/ChildProcess.h"
#include "host/validate/CrashReport.h"
#include "host/validate/Isolation.h"
#include "host/validate/ModuleInfo.h"

namespace ztvalidate {
namespace {

// One line of the report: a message never carries a line break.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// Every kHeartbeat while the checks run: "progress ENTERED RETURNED", the
// process calls made into the module so far and those that came back, so
// the parent can say of a check that ran out of time whether the module
// was still answering.
class Heartbeat {
public:
    static constexpr std::chrono::milliseconds kHeartbeat{250};
    template <class Send>
    explicit Heartbeat(Send send)
        : m_thread([this, send] {
              std::unique_lock<std::mutex> lock(m_mutex);
              while (!m_stop) {
                  m_wake.wait_for(lock, kHeartbeat);
                  const CallProgress& progress = ProcessCallProgress();
                  send("progress " + std::to_string(progress.entered.load()) + " " +
                       std::to_string(progress.returned.load()));
              }
          }) {}
    ~Heartbeat() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace

int RunChecksForParent(const std::string& token, const ValidationRun& run) {
    static ReportChannel channel;
    if (!channel.Open(token)) {
        std::fprintf(stderr, "ztvalidate: %s is for ztvalidate's own use\n", kChildOption);
        return 2;
    }
    ReportCrashesTo(channel);
    // The checks' thread and the heartbeat's send whole lines, one at a time.
    static std::mutex sending;
    auto send = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(sending);
        if (!channel.Send(OneLine(line))) std::_Exit(1);  // the parent is gone
    };

    send("stage load");
    std::string error;
    std::unique_ptr<testhost::PluginLibrary> library = testhost::PluginLibrary::Load(run.path, error);
    if (!library) {
        const std::string foreign = testhost::ForeignLibraryExplanation(run.path, "ztvalidate");
        send("refused load " + (foreign.empty() ? error : foreign));
        return 0;
    }
    ModuleInfo info;
    if (!ModuleInfo::Probe(*library, info, error, [&](const char* step) { send(std::string("stage ") + step); })) {
        send("refused describe " + run.path + ": " + error);
        return 0;
    }
    send("info " + run.path + ": " + info.Headline());

    {
        Heartbeat heartbeat(send);
        // What the module wrote while it was loaded and described ends here.
        ReportChannel::MarkStreams();
        for (const std::string& name : run.checks) {
            const Check* check = FindCheck(name);
            if (!check) continue;
            send("begin " + name);
            const CheckResult result = RunCheck(*check, *library, info, run.seed);
            ReportChannel::MarkStreams();
            send("end " + result.Line(check->name));
        }
    }
    // Unloading is the module's last chance to misbehave: still before "done".
    send("stage unload");
    library.reset();
    send("done");
    std::fflush(nullptr);
#if ZTVALIDATE_SANITIZED
    // The leak check runs at exit, and its verdict is the exit status.
    return 0;
#else
    // No atexit handler or static destructor of the module's runs after this.
    std::_Exit(0);
#endif
}

}  // namespace ztvalidate
