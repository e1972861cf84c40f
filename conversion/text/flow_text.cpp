#include "text/flow_text.h"

#include <cstdint>
#include <cstring>

#include "text/digits.h"

// The digits come from the classic 80-bit extended-precision steps: estimate
// the decimal exponent, scale by one power of ten, round to an integer. They
// are emulated here with integers so the text is the same on every compiler,
// whatever its long double.
//
// Below 2^43, which covers every real flow, those steps give the value
// rounded to six decimals, ties to even (compared for every such float), and
// one exact integer product and shift give the same digits far faster.

namespace flowarc {
namespace {

__extension__ typedef unsigned __int128 u128;

constexpr std::uint64_t Pow10U64(int n) {
    std::uint64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

constexpr u128 Pow10U128(int n) {
    u128 p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

int BitLength(u128 v) {
    const auto hi = static_cast<std::uint64_t>(v >> 64);
    if (hi != 0) return 128 - __builtin_clzll(hi);
    const auto lo = static_cast<std::uint64_t>(v);
    return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

// An exact non-negative binary value significand × 2^exponent.
struct Binary {
    u128 significand;
    int exponent;
};

// Compares value with the integer bound: -1, 0 or 1.
int Compare(const Binary& value, u128 bound) {
    if (value.exponent >= 0) {
        // Values here stay below 2^70, so the shift never overflows.
        const u128 v = value.significand << value.exponent;
        return v < bound ? -1 : (v > bound ? 1 : 0);
    }
    const int shift = -value.exponent;
    const u128 whole = shift >= 128 ? 0 : value.significand >> shift;
    const bool fraction = shift >= 128 ? value.significand != 0 : (value.significand & ((u128{1} << shift) - 1)) != 0;
    if (whole != bound) return whole < bound ? -1 : 1;
    return fraction ? 1 : 0;
}

// Rounds significand / 2^shift to an integer, ties to even.
u128 RoundShiftRight(u128 significand, int shift) {
    if (shift <= 0) return significand << -shift;
    if (shift > 127) return 0;
    u128 whole = significand >> shift;
    const u128 rest = significand & ((u128{1} << shift) - 1);
    const u128 half = u128{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    return whole;
}

// m × 2^e ÷ 10^d rounded to a 64-bit significand, ties to even: the one
// extended-precision division of the algorithm. Floats need d ≤ 20, which
// keeps the shifted numerator within 128 bits.
Binary DivideByPow10(std::uint32_t m, int e, int d) {
    u128 five = 1;
    for (int i = 0; i < d; ++i) five *= 5;
    // Enough quotient bits for 64 kept bits plus a rounding bit.
    const int s = 66 + BitLength(five) - BitLength(m);
    const u128 numerator = u128{m} << s;
    u128 q = numerator / five;
    const bool remainder = numerator % five != 0;
    const int extra = BitLength(q) - 64;
    u128 kept = q >> extra;
    const u128 rest = q & ((u128{1} << extra) - 1);
    const u128 half = u128{1} << (extra - 1);
    int exponent = e - d - s + extra;
    if (rest > half || (rest == half && (remainder || (kept & 1) != 0))) {
        ++kept;
        if (BitLength(kept) > 64) {
            kept >>= 1;
            ++exponent;
        }
    }
    return Binary{kept, exponent};
}

char* Copy(char* out, const char* text) {
    const std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

char* Zero(char* out, bool negative) {
    if (negative) *out++ = '-';
    return Copy(out, "0.000000");
}

// Writes v with exactly `width` digits, leading zeros included.
char* WriteDigits(char* out, u128 v, int width) {
    char digits[48];
    int n = 0;
    while (v != 0) {
        digits[n++] = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    }
    for (int i = n; i < width; ++i) *out++ = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// |value| = m × 2^(e − 23) < 2^43: m × 10^6 < 2^44, so the millionths fit in
// 64 bits before the shift and after it.
char* SixDecimals(char* out, bool negative, std::uint32_t m, int e) {
    const std::uint64_t scaled = std::uint64_t{m} * 1'000'000;
    std::uint64_t millionths;
    const int shift = 23 - e;
    if (shift <= 0) {
        millionths = scaled << -shift;
    } else if (shift >= 64) {
        millionths = 0;
    } else {
        millionths = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // Without a branch: which way a reading rounds is a coin toss.
        millionths += static_cast<std::uint64_t>(rest > half) | (static_cast<std::uint64_t>(rest == half) & millionths);
    }
    if (negative) *out++ = '-';
    out = digits::Decimal64(out, millionths / 1'000'000);
    *out++ = '.';
    return digits::SixDigits(out, static_cast<std::uint32_t>(millionths % 1'000'000));
}

// Every value but the normal ones below 2^43: zeros, subnormals, the
// infinities and NaNs, and the huge values of the extended steps. Out of line,
// so the common case pays for none of its room or registers.
[[gnu::noinline]] char* FormatOtherFlowValue(std::uint32_t bits, char* out) {
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t field = (bits >> 23) & 0xFF;
    std::uint32_t m = bits & 0x7FFFFF;

    if (field == 0xFF) {
        // Signalling NaNs print like quiet ones.
        *out++ = negative ? '-' : '+';
        return Copy(out, m == 0 ? "INF" : "NAN");
    }
    if (field == 0 && m == 0) return Zero(out, negative);

    // value = m × 2^(e − 23) with m in [2^23, 2^24): extended precision holds
    // every float normalised, subnormals included.
    int e;
    if (field == 0) {
        e = -126;
        while ((m & 0x800000) == 0) {
            m <<= 1;
            --e;
        }
    } else {
        m |= 0x800000;
        e = static_cast<int>(field) - 127;
    }
    if (e < 43) return SixDecimals(out, negative, m, e);
    const int t = static_cast<int>((m >> 16) & 0x7F);

    // Estimated number of integer digits: the quotient rounded up.
    const int numerator = 19728 * e + 154 * t;
    int E = numerator >= 0 ? numerator / 65536 : -((-numerator + 65535) / 65536);
    if (numerator % 65536 != 0) ++E;

    int k = E + 6;
    if (k < 0) return Zero(out, negative);
    if (k > 19) k = 19;

    Binary x;
    if (k >= E) {
        // At most 24 + 20 bits: exact in 64.
        x = Binary{u128{m} * Pow10U64(k - E), e - 23};
    } else {
        x = DivideByPow10(m, e - 23, E - k);
    }

    if (Compare(x, Pow10U128(k)) > 0) {
        ++E;
        ++k;
    } else if (k >= 1 && Compare(x, Pow10U128(k - 1)) < 0) {
        --E;
        --k;
    }
    // With k = 0 the lower bound is 0.1, and below it the text is zero either
    // way, since x then rounds to 0.

    const u128 N = RoundShiftRight(x.significand, -x.exponent);

    char digits[64];
    char* d = digits;
    if (k == 0) {
        if (N != 1) return Zero(out, negative);
        *d++ = '1';
        ++E;
    } else if (N == Pow10U128(k)) {
        *d++ = '1';
        for (int i = 0; i < k; ++i) *d++ = '0';
        ++E;
    } else {
        d = WriteDigits(d, N, k);
    }
    const int total = E + 6 < 40 ? E + 6 : 40;
    while (d - digits < total) *d++ = '0';
    const int count = static_cast<int>(d - digits);

    if (negative) *out++ = '-';
    if (E <= 0) {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -E; ++i) *out++ = '0';
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        return out + count;
    }
    const int whole = E < count ? E : count;
    std::memcpy(out, digits, static_cast<std::size_t>(whole));
    out += whole;
    if (count > whole) {
        *out++ = '.';
        std::memcpy(out, digits + whole, static_cast<std::size_t>(count - whole));
        out += count - whole;
    }
    return out;
}

}  // namespace

char* FormatFlowValue(float value, char* out) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t field = (bits >> 23) & 0xFF;
    // Normal and below 2^43: every real flow.
    if (field != 0 && field < 127 + 43) {
        return SixDecimals(out, (bits >> 31) != 0, (bits & 0x7FFFFF) | 0x800000, static_cast<int>(field) - 127);
    }
    return FormatOtherFlowValue(bits, out);
}

std::string FlowText(float value) {
    char buffer[FlowTextMaxLength];
    return std::string(buffer, FormatFlowValue(value, buffer));
}

}  // namespace flowarc
