// kl-projectfolder: see ProjectFolderTool.h.
#include <iostream>
#include <string>
#include <vector>

#include "db/ProjectFolders.h"
#include "db/tools/ProjectFolderTool.h"

// Exceptions that escape RunProjectFolder or ProgramFolder are printed to stderr and give status
// 1, the tool's failure status.
int main(int argc, char** argv) {
    try {
        return kl::RunProjectFolder(std::vector<std::string>(argv + 1, argv + argc), kl::ProgramFolder(), std::cout,
                                    std::cerr);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
