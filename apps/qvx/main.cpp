/*
 * Hands the arguments after the program name to qvx::Run, whose result becomes the exit code.
 */
#include "apps/qvx/qvx_commands.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return qvx::Run(args, std::cout, std::cerr);
}
