/*
 * Builds the expected flow text for a float's bit pattern by two routes, split at 10^19. Finite
 * values below it go to ExactSixDecimals, which scales the exact binary value by 10^6 in 128-bit
 * integers and rounds half to even. Larger values, infinities and NaNs go to ExtendedSteps, which
 * repeats the digit steps in long double and pads past 19 significant digits with zeros.
 */
#pragma once

// References for the flow text, written apart from the core: below 10^19 the
// exact value rounded to six decimals by integer arithmetic; above it the
// digit steps done in the x87's own 80-bit long double.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

static_assert(LDBL_MANT_DIG == 64, "the reference needs the 80-bit extended long double");

namespace flowarc::reference {

__extension__ typedef unsigned __int128 u128;

// Appends n in decimal with at least `width` digits.
inline void AppendDecimal(std::string& out, u128 n, std::size_t width) {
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
inline std::string ExactSixDecimals(std::uint32_t bits) {
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const u128 m = field == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    // Field 0 is subnormal: it has no hidden bit and takes the exponent of field 1, so q is -149.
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
        // 0.0078125 is 2^23 × 2^-30: n = 7812, rest is exactly half and n is even, so it stays
        // 7812 and prints 0.007812.
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
    }
    std::string text = (bits >> 31) != 0 ? "-" : "";
    AppendDecimal(text, n / 1000000u, 1);
    text += '.';
    AppendDecimal(text, n % 1000000u, 6);
    return text;
}

inline long double PowerOfTen(int n) {
    if (n == -1) return 0.1L;
    long double p = 1.0L;
    for (int i = 0; i < n; ++i) p *= 10.0L;
    return p;
}

// The digit steps, done with the hardware's extended precision.
inline std::string ExtendedSteps(std::uint32_t bits) {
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
    // E estimates the count of integer digits from the binary exponent e and the top seven
    // fraction bits t, and the checks after x correct it by one. For 2^64, e = 64 and t = 0 give
    // ceil(19.27) = 20.
    int E = static_cast<int>(std::ceil(static_cast<double>(19728 * e + 154 * t) / 65536.0));
    // k is the number of significant digits to make: the integer digits plus six decimals, capped
    // at 19 so that N fits in 64 bits.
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
    // Zeros fill in up to six decimals, at most 40 digits in all. For 2^64, x is about
    // 1844674407370955161.6 and N ends in 162, so the 19 digits grow to 26 and print as
    // 18446744073709551620.000000.
    const std::size_t total = static_cast<std::size_t>(std::min(E + 6, 40));
    if (digits.size() < total) digits.append(total - digits.size(), '0');

    if (E <= 0) return sign + "0." + std::string(static_cast<std::size_t>(-E), '0') + digits;
    const std::size_t whole = std::min(static_cast<std::size_t>(E), digits.size());
    std::string text = sign + digits.substr(0, whole);
    if (digits.size() > whole) text += "." + digits.substr(whole);
    return text;
}

inline bool BelowTenToThe19(std::uint32_t bits) {
    const float v = std::bit_cast<float>(bits);
    return std::isfinite(v) && std::fabs(static_cast<double>(v)) < 1e19;
}

// What the table must show for a float's bits.
inline std::string FlowText(std::uint32_t bits) {
    return BelowTenToThe19(bits) ? ExactSixDecimals(bits) : ExtendedSteps(bits);
}

}  // namespace flowarc::reference
