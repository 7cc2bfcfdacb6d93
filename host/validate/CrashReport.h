// In the child that runs the checks: a crash inside the module is told to
// the parent over the report channel before the process ends. On Windows the
// parent could otherwise not tell an exception from an exit status (and
// wine's debugger might hold the child); on POSIX systems the parent reads
// the signal from the child's exit status and nothing is installed. Off in
// sanitizer builds, whose own report says more.
#ifndef ZTVALIDATE_CRASHREPORT_H
#define ZTVALIDATE_CRASHREPORT_H

#include "host/validate/ChildProcess.h"

namespace ztvalidate {

// Installs the handlers once; channel must outlive the process.
void ReportCrashesTo(const ReportChannel& channel);

}  // namespace ztvalidate

#endif
