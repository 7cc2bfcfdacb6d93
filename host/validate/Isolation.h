// ztvalidate's two halves. The parent never loads the library: it starts a
// child process (this program again, with a hidden option) that loads it,
// describes it and runs the checks, and it decides every verdict from what
// the child reports over a pipe and how the child ends. A check the child
// does not finish within the time limit, or during which the child ends
// (crash, abort, exit), fails; the checks after it run in a new child. What
// the module writes to stdout and stderr outside a check's own capture is
// shown as the module's, on lines of their own.
#ifndef ZTVALIDATE_ISOLATION_H
#define ZTVALIDATE_ISOLATION_H

#include <cstdint>
#include <string>
#include <vector>

namespace ztvalidate {

struct ValidationRun {
    std::string path;                 // the library
    uint64_t seed = 0;
    std::vector<std::string> checks;  // names, in the order they run
    int time_limit_seconds = 120;     // per check and per step before the checks
};

// The hidden option that makes this program the child; its value is the
// report channel's token.
constexpr const char* kChildOption = "--run-checks-for-parent";

// The parent: prints the report (ztvalidate's lines, the module's output
// marked as such, the closing "N passed, M failed") and returns the exit
// status: 0 all passed, 1 a check or a step before them failed, 2 the
// library was refused (missing, not loadable, no module 0).
int SuperviseRun(const ValidationRun& run);

// The child: runs run over the channel named by token; the exit status is
// of no meaning to the parent, which reads the channel.
int RunChecksForParent(const std::string& token, const ValidationRun& run);

}  // namespace ztvalidate

#endif
