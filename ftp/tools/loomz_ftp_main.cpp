/*
 * Runs loomz-ftp with the arguments after the program name, drawing the progress line only when
 * standard error is a terminal.
 */
#include <unistd.h>

#include <iostream>

#include "ftp/tools/LoomzFtpTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return kl::RunLoomzFtp(args, std::cout, std::cerr, ::isatty(2) != 0, true);
}
