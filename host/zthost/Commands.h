// The four zthost commands. Each writes its report to out and its warnings to
// err, returns the exit status, and throws ZthostError for an error.
#ifndef ZTHOST_COMMANDS_H
#define ZTHOST_COMMANDS_H

#include <ostream>
#include <string>
#include <vector>

#include "CommandLine.h"

namespace zthost {

int RunInfo(const InfoOptions& options, std::ostream& out, std::ostream& err);
int RunRender(const RenderOptions& options, std::ostream& out, std::ostream& err);
int RunStats(const StatsOptions& options, std::ostream& out, std::ostream& err);
int RunDiff(const DiffOptions& options, std::ostream& out);

// The whole program: parses args (args[0] the program name), runs the command
// and reports any error as "zthost: ..." on err. Returns the exit status.
int RunZthost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zthost

#endif
