// A crash inside the module ends the run with one line naming the check that
// was running, instead of a bare signal. Off in sanitizer builds, whose own
// report says more.
#ifndef ZTVALIDATE_CRASHREPORT_H
#define ZTVALIDATE_CRASHREPORT_H

namespace ztvalidate {

// Installs the handler once; name must outlive the run.
void ReportCrashesAs(const char* check_name);

}  // namespace ztvalidate

#endif
