// In-process throughput of the converter, as the site builder uses it: one
// converter, many Convert calls. Prints MB/s of RTF input per file set.
//   converter_bench [--builder] [--structure] [--min-seconds S] FILE...
// --structure: tables, lists, headings and notes on, as rtf2xhtml has them.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "common/FileUtil.h"
#include "converter/Converter.h"
#include "converter/tools/Rtf2xhtmlTool.h"

int main(int argc, char** argv) {
    bool builder = false;
    bool structure = false;
    double minSeconds = 2.0;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--builder") {
            builder = true;
        } else if (arg == "--structure") {
            structure = true;
        } else if (arg == "--min-seconds" && i + 1 < argc) {
            minSeconds = std::stod(argv[++i]);
        } else {
            try {
                inputs.push_back(kl::ReadFileBytes(arg));
            } catch (const std::exception& e) {
                std::cerr << "converter_bench: " << e.what() << '\n';
                return 2;
            }
        }
    }
    if (inputs.empty()) {
        std::cerr << "usage: converter_bench [--builder] [--structure] [--min-seconds S] FILE...\n";
        return 2;
    }
    kl::TKWQuenbyXHTML converter;
    if (structure) kl::EnableDocumentStructure(converter);
    if (builder) {
        converter.SetDocumentType(kl::dtXHTML_10_Transitional);
        converter.SetConvertHyperlinks(true);
        converter.SetHyperlinkOptions({kl::hoUseHyperlinkList});
        converter.OptionsHead().SetAddOuterHTML(false);
        converter.OptionsOptimize().SetIncludeDefaultFontStyle(true);
        converter.OptionsOptimize().SetDefaultFontName("Arial,Helvetica,sans-serif");
        converter.OptionsOptimize().SetDefaultFontSize(10);
    }
    std::size_t bytes = 0, outBytes = 0, rounds = 0;
    const auto start = std::chrono::steady_clock::now();
    // Processor time too: on a shared machine the wall clock counts the
    // other users' work.
    const std::clock_t cpuStart = std::clock();
    double seconds = 0;
    do {
        for (const std::string& rtf : inputs) {
            outBytes += converter.Convert(rtf).size();
            bytes += rtf.size();
        }
        ++rounds;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (seconds < minSeconds);
    const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf("%.1f MB/s, %.1f MB/s of processor time (%zu files x %zu rounds, %.1f MB in, %.1f MB out, %.2f s)\n",
                static_cast<double>(bytes) / 1e6 / seconds, static_cast<double>(bytes) / 1e6 / cpuSeconds,
                inputs.size(), rounds, static_cast<double>(bytes) / 1e6, static_cast<double>(outBytes) / 1e6, seconds);
    return 0;
}
