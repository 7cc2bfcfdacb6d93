// ztvalidate LIBRARY: runs the validator's checks against a plug-in library
// of this format and prints one line per check. The library is loaded only
// in a child process (see Isolation.h). Exits 1 when a check fails, 2 on a
// usage error and when the library cannot be loaded or described.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RegularFile.h"
#include "host/validate/Checks.h"
#include "host/validate/Isolation.h"

using namespace ztvalidate;

namespace {

// A seed is a whole number from 0 to 2^64 - 1, in decimal; nothing else is
// taken for one (no sign, no wrap-around).
bool ParseSeed(const std::string& text, uint64_t& seed) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    seed = static_cast<uint64_t>(value);
    return true;
}

// stdout was closed when ztvalidate started (it now holds /dev/null).
bool g_stdout_was_closed = false;

// Whatever ztvalidate printed must have reached stdout: a write or the close
// that failed (a full disk, a closed stdout) makes the run's status 2.
extern "C" void CheckStdoutAtExit() {
    if (g_stdout_was_closed) {
        std::fprintf(stderr, "ztvalidate: cannot write to stdout: it is closed\n");
        std::_Exit(2);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "ztvalidate: writing to stdout failed: %s\n", std::strerror(errno ? errno : EIO));
        std::_Exit(2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A closed standard descriptor gets /dev/null before anything is opened,
    // so that no pipe to a child takes its number and receives the report.
    bool closed[3];
    zthost::FillClosedStandardDescriptors(closed);
    g_stdout_was_closed = closed[1];
    CLI::App app{"Validates a plug-in library of this format: real-time safety and speed, memory held after "
                 "close, pin descriptions, lifecycle, output contract (writes and reads outside the run), block "
                 "sizes, buffer wiring, hostile inputs, silence, sample rates, dispatcher and event abuse, odd "
                 "hosts, threads (see --list). The library runs in a child process, so a module that crashes, "
                 "aborts, hangs or exits fails the check it did it in (or the step before the checks: load, "
                 "getModuleProperties, makeModule, the pin query), and the checks after it still run; one that "
                 "prints warns."};
    app.footer("Exit status: 0 every check passed; 1 a check or a step before the checks failed (a crash, a "
               "hang past the time limit and an exit by the module included); 2 a usage error, or the library "
               "could not be loaded or offers no module 0. The module's own stdout and stderr are shown on "
               "lines starting \"module stdout: \" and \"module stderr: \"; what it writes to stderr during a "
               "check is counted on that check's line, the contract reports answering the validator's "
               "deliberately invalid calls apart from the rest.");
    std::string path;
    uint64_t seed = 0;
    std::string seed_text;
    bool list = false;
    std::vector<std::string> only;
    app.add_option("LIBRARY", path, "the plug-in library (e.g. build/native/Module.ztp)");
    CLI::Option* seed_option = app.add_option(
        "--seed", seed_text, "seed of the random checks, 0 to 18446744073709551615 (printed with the verdict; random without it)");
    app.add_flag("--list", list, "list the checks and exit");
    app.add_option("--only", only, "run only this check (repeatable)");
    int time_limit = 120;
    app.add_option("--time-limit", time_limit,
                   "seconds a check (or a step before the checks) may take before it fails as a hang "
                   "(default 120)")
        ->check(CLI::Range(1, 86400));
    std::string channel;
    app.add_option(kChildOption, channel)->group("");  // the child half of a run
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help is no error; every usage error exits 2, as documented.
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (channel.empty()) std::atexit(CheckStdoutAtExit);
    if (seed_option->count() && !ParseSeed(seed_text, seed)) {
        std::fprintf(stderr, "ztvalidate: --seed %s: must be a whole number from 0 to 18446744073709551615\n",
                     seed_text.c_str());
        return 2;
    }

    if (list) {
        for (const Check& check : AllChecks()) std::printf("%-16s %s\n", check.name, check.summary);
        return 0;
    }
    for (const std::string& name : only)
        if (!FindCheck(name)) {
            std::fprintf(stderr, "ztvalidate: no check named \"%s\" (see --list)\n", name.c_str());
            return 2;
        }
    if (path.empty()) {
        std::fprintf(stderr, "ztvalidate: name a library to validate (see --help)\n");
        return 2;
    }
    if (!seed_option->count() && channel.empty()) {
        std::random_device device;
        seed = (static_cast<uint64_t>(device()) << 32) ^ device() ^
               static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    ValidationRun run;
    run.path = path;
    run.seed = seed;
    run.time_limit_seconds = time_limit;
    for (const Check& check : AllChecks())
        if (only.empty() || std::find(only.begin(), only.end(), check.name) != only.end())
            run.checks.push_back(check.name);
    if (!channel.empty()) return RunChecksForParent(channel, run);
    return SuperviseRun(run);
}
