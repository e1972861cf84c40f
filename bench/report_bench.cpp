// What a full archive's report costs, made in memory: the plot page alone
// (the view's time line and page, the PDF drawn and compressed), and the
// whole report with two codes' units, its days' table pages too; the
// median time and the size of each.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_archive.h"
#include "report/pdf_document.h"
#include "report/report.h"

namespace {

struct Figures {
    double ms = 0;
    std::size_t bytes = 0;
};

bool Measure(int runs, const std::vector<std::uint8_t>& archive, const flowarc::VolumeSettings* settings, Figures& out) {
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        std::vector<std::uint8_t> pdf;
        const auto start = std::chrono::steady_clock::now();
        if (auto error = flowarc::MakeReport("full.arc", archive, 0, flowarc::PdfFontFolder(), pdf, settings)) {
            std::fprintf(stderr, "report_bench: %s\n", error->reason.c_str());
            return false;
        }
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        out.bytes = pdf.size();
    }
    std::sort(times.begin(), times.end());
    out.ms = times[times.size() / 2];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
    flowarc::VolumeSettings units;
    for (std::uint16_t code = 0; code < 16; ++code) units.units[code] = {"м3", "ч", 3600};
    Figures page, whole;
    if (!Measure(runs, bytes, nullptr, page) || !Measure(runs, bytes, &units, whole)) return 1;
    const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
    std::printf("The report of a full archive (131,071 frames), made in memory, median of %d runs:\n", runs);
    std::printf("  %-40s %8.1f ms   target < 100 ms   %s\n", "the plot page alone", page.ms, verdict(page.ms < 100));
    std::printf("  %-40s %8.1f KB   target < 300 KB   %s\n", "its size", static_cast<double>(page.bytes) / 1000,
                verdict(page.bytes < 300000));
    std::printf("  %-40s %8.1f ms   target < 100 ms   %s\n", "with units: the plot and the days' table", whole.ms,
                verdict(whole.ms < 100));
    std::printf("  %-40s %8.1f KB\n", "its size", static_cast<double>(whole.bytes) / 1000);
    return 0;
}
