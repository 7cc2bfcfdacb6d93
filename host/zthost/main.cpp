// zthost: the command-line host for plug-in modules.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ProgramOutput.h"
#include "ZthostError.h"

// Runs the command on the arguments, then asks the output whether it finished; a failure there
// replaces the command's own status, so the exit status reports it.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    zthost::ProgramOutput output;
    const int status = zthost::RunZthost(args, output.stream(), std::cerr);
    const std::string failure = output.Finished();
    if (!failure.empty()) {
        std::cerr << "zthost: " << failure << "\n";
        return zthost::kExitError;
    }
    return status;
}
