// kl-createdb: creates the project database. See CreateDbTool.h.
#include <iostream>
#include <string>
#include <vector>

#include "db/tools/CreateDbTool.h"

int main(int argc, char** argv) {
    return kl::RunCreateDb(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
