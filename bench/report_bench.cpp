// What a full archive's report costs: page 1 made in memory (the view's
// time line and page, the PDF drawn and compressed), its time and size.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_archive.h"
#include "report/pdf_document.h"
#include "report/report.h"
#include "presenter/messages.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
    std::vector<double> times;
    std::size_t size = 0;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::uint8_t> pdf;
        const auto start = std::chrono::steady_clock::now();
        if (auto error = flowarc::MakeReport("full.arc", bytes, 0, flowarc::PdfFontFolder(), pdf)) {
            std::fprintf(stderr, "report_bench: %s\n", flowarc::ReasonText(*error).c_str());
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        size = pdf.size();
    }
    std::sort(times.begin(), times.end());
    const double t = times[times.size() / 2];
    std::printf("The report of a full archive (131,071 frames), median of %d runs:\n", runs);
    std::printf("  %-28s %8.1f ms   target < 100 ms   %s\n", "page 1 made", t, t < 100 ? "met" : "MISSED");
    std::printf("  %-28s %8.1f KB   target < 300 KB   %s\n", "its size", static_cast<double>(size) / 1000,
                size < 300000 ? "met" : "MISSED");
    return 0;
}
