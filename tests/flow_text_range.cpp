// Every float bit pattern's flow text against two references written apart
// from the core: below 10^19 the exact value rounded to six decimals by integer
// arithmetic; above it the digit steps done in the x87's own 80-bit long
// double, which checks the core's integer emulation against the hardware.
// Below 10^19 the long double steps are run as well and must agree with the
// exact rounding. A sample is also checked against the C library's "%.6f".
//
// Usage: flowarc_flow_text_range [THREADS [STRIDE]]   (exit status 1 on any
// mismatch; a STRIDE above 1 checks every STRIDE-th pattern, for a quick look)

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "text/flow_text.h"
#include "flow_text_reference.h"

namespace {

using flowarc::reference::BelowTenToThe19;
using flowarc::reference::ExactSixDecimals;
using flowarc::reference::ExtendedSteps;

std::string CoreText(std::uint32_t bits) {
    char buffer[flowarc::FlowTextMaxLength];
    return std::string(buffer, flowarc::FormatFlowValue(std::bit_cast<float>(bits), buffer));
}

struct Counts {
    std::uint64_t checked = 0, mismatches = 0, stepsDisagree = 0, printfChecked = 0, printfMismatches = 0;
};

std::mutex reportLock;

void Report(const char* what, std::uint32_t bits, const std::string& got, const std::string& want) {
    std::lock_guard<std::mutex> lock(reportLock);
    std::printf("%s 0x%08X: got %s, want %s\n", what, bits, got.c_str(), want.c_str());
}

void CheckRange(std::uint64_t first, std::uint64_t last, std::uint64_t stride, Counts& result) {
    Counts counts;  // local: the threads' counters would share a cache line
    for (std::uint64_t p = first; p < last; p += stride) {
        const auto bits = static_cast<std::uint32_t>(p);
        const std::string core = CoreText(bits);
        const std::string steps = ExtendedSteps(bits);
        const bool below = BelowTenToThe19(bits);
        const std::string want = below ? ExactSixDecimals(bits) : steps;
        ++counts.checked;
        if (core != want && ++counts.mismatches <= 20) Report("mismatch", bits, core, want);
        if (below && steps != want && ++counts.stepsDisagree <= 20) Report("steps vs exact", bits, steps, want);
        if (below && (bits & 0x3FF) == 0x155) {
            char printed[64];
            std::snprintf(printed, sizeof printed, "%.6f", static_cast<double>(std::bit_cast<float>(bits)));
            ++counts.printfChecked;
            if (want != printed && ++counts.printfMismatches <= 20) Report("exact vs printf", bits, want, printed);
        }
    }
    result = counts;
}

}  // namespace

int main(int argc, char** argv) {
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2u;
    const std::uint64_t stride = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1u;
    if (threads == 0 || threads > 64 || stride == 0) {
        std::fprintf(stderr, "usage: %s [THREADS [STRIDE]]\n", argv[0]);
        return 2;
    }
    std::fesetround(FE_TONEAREST);
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t all = std::uint64_t{1} << 32;
    std::vector<Counts> counts(threads);
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&, w] {
            std::fesetround(FE_TONEAREST);
            // Interleaved, so every thread gets its share of the slow large values.
            CheckRange(w * stride, all, threads * stride, counts[w]);
        });
    }
    for (auto& worker : workers) worker.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    Counts total;
    for (const Counts& c : counts) {
        total.checked += c.checked;
        total.mismatches += c.mismatches;
        total.stepsDisagree += c.stepsDisagree;
        total.printfChecked += c.printfChecked;
        total.printfMismatches += c.printfMismatches;
    }
    std::printf("patterns checked: %llu, mismatches: %llu, time: %.1f s with %u threads\n",
                static_cast<unsigned long long>(total.checked), static_cast<unsigned long long>(total.mismatches),
                seconds, threads);
    std::printf("below 1e19: extended steps disagreeing with exact rounding: %llu\n",
                static_cast<unsigned long long>(total.stepsDisagree));
    std::printf("exact reference vs printf(\"%%.6f\"): %llu sampled, %llu mismatches\n",
                static_cast<unsigned long long>(total.printfChecked),
                static_cast<unsigned long long>(total.printfMismatches));
    const bool pass = total.checked == (all + stride - 1) / stride && total.mismatches == 0 && total.stepsDisagree == 0 &&
                      total.printfMismatches == 0;
    return pass ? 0 : 1;
}
