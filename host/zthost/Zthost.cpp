// zthost as a whole: the command line parsed, the command run, errors
// reported with exit status 2.
#include <exception>
#include <new>

#include "Commands.h"
#include "ZthostError.h"

namespace zthost {

// Turns an argument list into an exit status. ParseCommandLine gives back either a command or the
// status to return at once; the command's kind then picks one Run function, whose status is passed
// on. An exception derived from std::exception that leaves the command becomes one line on err and
// kExitError. Parsing stands outside the try block, so what it throws reaches the caller.
int RunZthost(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    const ParsedCommandLine parsed = ParseCommandLine(args, out, err);
    if (!parsed.command) return parsed.exit_status;
    const Command& command = *parsed.command;
    try {
        switch (command.kind) {
        case Command::Kind::Info: return RunInfo(command.info, out, err);
        case Command::Kind::Render: return RunRender(command.render, out, err);
        case Command::Kind::Stats: return RunStats(command.stats, out, err);
        case Command::Kind::Diff: return RunDiff(command.diff, out);
        case Command::Kind::None: break;
        }
    } catch (const ZthostError& error) {
        err << "zthost: " << error.what() << "\n";
        return kExitError;
    } catch (const std::bad_alloc&) {
        err << "zthost: out of memory\n";
        return kExitError;
    } catch (const std::exception& error) {
        err << "zthost: " << error.what() << "\n";
        return kExitError;
    }
    return kExitError;
}

}  // namespace zthost
