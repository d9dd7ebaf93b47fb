// rtf2xhtml: converts one RTF file to XHTML/HTML (see --help).
#include <iostream>
#include <string>
#include <vector>

#include "converter/tools/ProcessHeap.h"
#include "converter/tools/Rtf2xhtmlTool.h"

int main(int argc, char** argv) {
    kl::PrepareHeapForOneConversion();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return kl::RunRtf2Xhtml(args, std::cin, std::cout, std::cerr);
}
