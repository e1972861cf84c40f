// The check a batch makes before it converts anything: which outputs are
// another archive of it or shared by two (FindSharedOutputs), and which
// archives are named twice (FirstNamings), on N existing archives of one
// folder. Prints the time of each N and the target at 100,000.
//
//     shared_outputs_bench [N...]   (default 10000 40000 100000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "run/output_plan.h"

namespace fs = std::filesystem;
using flowarc::OutputFormat;

int main(int argc, char** argv) {
    std::vector<std::size_t> counts;
    // A count strtoul cannot read becomes 0; counts run in the order given.
    for (int i = 1; i < argc; ++i) counts.push_back(std::strtoul(argv[i], nullptr, 10));
    if (counts.empty()) counts = {10'000, 40'000, 100'000};
    // The process id in the folder name keeps two concurrent runs from sharing files.
    const fs::path folder = fs::temp_directory_path() / ("flowarc-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Counts how many files exist so far, so a larger N later only adds the missing ones.
    std::size_t made = 0;
    std::vector<std::string> names;
    std::printf("Shared-output check of a batch, N archives in one folder (best of 3):\n");
    std::printf("  %9s %12s %12s %12s\n", "N", "table ms", "3 formats ms", "named twice ms");
    double largest = 0;
    for (const std::size_t n : counts) {
        for (; made < n; ++made) {
            char name[32];
            // Zero-padded to seven digits, e.g. 42 gives a0000042.arc.
            std::snprintf(name, sizeof name, "a%07zu.arc", made);
            names.push_back((folder / name).string());
            // Each file holds just the word "archive"; the temporary stream closes it at once.
            std::ofstream(names.back()) << "archive";
        }
        // Always the first n names, so a smaller N after a larger one reuses existing files.
        const std::vector<std::string> archives(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n));
        // Best of three runs, taking the minimum so a slow outlier run does not count.
        const auto time = [&](auto&& check) {
            double best = 1e300;
            for (int run = 0; run < 3; ++run) {
                const auto start = std::chrono::steady_clock::now();
                check();
                best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            return best;
        };
        const OutputFormat table[] = {OutputFormat::Table};
        const OutputFormat all[] = {OutputFormat::Table, OutputFormat::Xlsx, OutputFormat::Csv};
        // Sums the result sizes of all nine calls (three runs of each check); using the results
        // keeps the calls from being dropped.
        std::size_t found = 0;
        const double one = time([&] { found += flowarc::FindSharedOutputs(archives, table).size(); });
        const double three = time([&] { found += flowarc::FindSharedOutputs(archives, all).size(); });
        const double twice = time([&] { found += flowarc::FirstNamings(archives).size(); });
        // A total other than 3 × n is only reported; the timings still print.
        if (found != 3 * n) std::fprintf(stderr, "unexpected result: %zu\n", found);
        std::printf("  %9zu %12.1f %12.1f %12.1f\n", n, one, three, twice);
        // Only set when 100,000 is one of the counts; otherwise the target line below is skipped.
        if (n == 100'000) largest = one + twice;
    }
    // Removed once, after every count, since later counts reuse the earlier files.
    fs::remove_all(folder);
    if (largest > 0) {
        std::printf("  100,000 archives, table: check and names twice %.0f ms  target < 1000 ms  %s\n", largest,
                    largest < 1000 ? "met" : "MISSED");
    }
    return 0;
}
