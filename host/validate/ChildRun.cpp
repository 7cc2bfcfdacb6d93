// The child's half of a validation run: each step is announced on the
// report channel before it is taken, so the parent knows where a module that
// never came back stopped.
#include <cstdio>
#include <cstdlib>

#include "host/testhost/LibraryFormat.h"
#include "host/testhost/PluginLibrary.h"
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

}  // namespace

int RunChecksForParent(const std::string& token, const ValidationRun& run) {
    static ReportChannel channel;
    if (!channel.Open(token)) {
        std::fprintf(stderr, "ztvalidate: %s is for ztvalidate's own use\n", kChildOption);
        return 2;
    }
    ReportCrashesTo(channel);
    auto send = [&](const std::string& line) {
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

    for (const std::string& name : run.checks) {
        const Check* check = FindCheck(name);
        if (!check) continue;
        send("begin " + name);
        const CheckResult result = RunCheck(*check, *library, info, run.seed);
        ReportChannel::MarkStreams();
        send("end " + result.Line(check->name));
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
