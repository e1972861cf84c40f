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

#include "flow_text.h"

static_assert(LDBL_MANT_DIG == 64, "the reference needs the 80-bit extended long double");

namespace {

__extension__ typedef unsigned __int128 u128;

// Appends n in decimal with at least `width` digits.
void AppendDecimal(std::string& out, u128 n, std::size_t width) {
    char digits[48];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + static_cast<int>(n % 10));
        n /= 10;
    } while (n != 0);
    for (std::size_t i = count; i < width; ++i) out += '0';
    while (count > 0) out += digits[--count];
}

// |v| × 10^6 rounded half to even, exactly, as "int.ffffff".
std::string ExactSixDecimals(std::uint32_t bits) {
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const u128 m = field == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int q = (field == 0 ? 1 : field) - 127 - 23;  // value = m × 2^q
    const u128 scaled = m * 1000000u;
    u128 n;
    if (q >= 0) {
        n = scaled << q;
    } else if (q <= -100) {
        n = 0;
    } else {
        const int s = -q;
        n = scaled >> s;
        const u128 rest = scaled - (n << s);
        const u128 half = u128{1} << (s - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
    }
    std::string text = (bits >> 31) != 0 ? "-" : "";
    AppendDecimal(text, n / 1000000u, 1);
    text += '.';
    AppendDecimal(text, n % 1000000u, 6);
    return text;
}

long double PowerOfTen(int n) {
    if (n == -1) return 0.1L;
    long double p = 1.0L;
    for (int i = 0; i < n; ++i) p *= 10.0L;
    return p;
}

// The digit steps, done with the hardware's extended precision.
std::string ExtendedSteps(std::uint32_t bits) {
    const bool negative = (bits >> 31) != 0;
    const std::string sign = negative ? "-" : "";
    const std::string zero = sign + "0.000000";
    const float v = std::bit_cast<float>(bits);
    if (std::isinf(v)) return negative ? "-INF" : "+INF";
    if (std::isnan(v)) return negative ? "-NAN" : "+NAN";
    const long double a = std::fabs(static_cast<long double>(v));
    if (a == 0.0L) return zero;

    const int e = std::ilogb(a);
    const long double significand = std::scalbn(a, -e);  // [1, 2), exact
    const int t = static_cast<int>((significand - 1.0L) * 128.0L);
    int E = static_cast<int>(std::ceil(static_cast<double>(19728 * e + 154 * t) / 65536.0));
    int k = E + 6;
    if (k < 0) return zero;
    if (k > 19) k = 19;
    const long double x = k >= E ? a * PowerOfTen(k - E) : a / PowerOfTen(E - k);
    if (x > PowerOfTen(k)) {
        ++E;
        ++k;
    } else if (x < PowerOfTen(k - 1)) {
        --E;
        --k;
        if (k < 0) return zero;
    }
    const long double rounded = std::nearbyint(x);
    const u128 N = static_cast<u128>(rounded);

    std::string digits;
    if (k == 0) {
        if (N != 1) return zero;
        digits = "1";
        ++E;
    } else if (rounded == PowerOfTen(k)) {
        digits = "1" + std::string(static_cast<std::size_t>(k), '0');
        ++E;
    } else {
        AppendDecimal(digits, N, static_cast<std::size_t>(k));
    }
    const std::size_t total = static_cast<std::size_t>(std::min(E + 6, 40));
    if (digits.size() < total) digits.append(total - digits.size(), '0');

    if (E <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-E), '0') + digits;
    const std::size_t whole = std::min(static_cast<std::size_t>(E), digits.size());
    std::string text = sign + digits.substr(0, whole);
    if (digits.size() > whole) text += "." + digits.substr(whole);
    return text;
}

std::string CoreText(std::uint32_t bits) {
    char buffer[flowarc::FlowTextMaxLength];
    return std::string(buffer, flowarc::FormatFlowValue(std::bit_cast<float>(bits), buffer));
}

bool BelowTenToThe19(std::uint32_t bits) {
    const float v = std::bit_cast<float>(bits);
    return std::isfinite(v) && std::fabs(static_cast<double>(v)) < 1e19;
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
