// rtf2xhtml: converts one RTF file to XHTML/HTML (see --help).
#include <unistd.h>

#include <string>
#include <vector>

#include "converter/tools/FdWriter.h"
#include "converter/tools/ProcessHeap.h"
#include "converter/tools/Rtf2xhtmlTool.h"

// The heap is prepared first, before the argument strings and the two writers allocate anything.
int main(int argc, char** argv) {
    kl::PrepareHeapForOneConversion();
    // argv[0], the program name, is dropped, so only options and operands reach the tool.
    const std::vector<std::string> args(argv + 1, argv + argc);
    kl::TFdWriter out(STDOUT_FILENO);
    kl::TFdWriter err(STDERR_FILENO);
    // The tool reads its input from standard input, and its return value becomes the exit status.
    return kl::RunRtf2Xhtml(args, STDIN_FILENO, out, err);
}
