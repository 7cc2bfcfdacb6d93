// zthost: the command-line host for plug-in modules.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return zthost::RunZthost(args, std::cout, std::cerr);
}
