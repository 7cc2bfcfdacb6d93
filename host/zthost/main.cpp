// zthost: the command-line host for plug-in modules.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ProgramOutput.h"

int main(int argc, char** argv) {
    // Element 0 is argv[0], so the parser receives the program name too.
    const std::vector<std::string> args(argv, argv + argc);
    zthost::ProgramOutput output;
    const int status = zthost::RunZthost(args, output.stream(), std::cerr);
    // Called once RunZthost has written everything.
    output.Finished();
    return status;
}
