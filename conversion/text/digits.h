#pragma once

// Integer texts of the table: unsigned decimal and lower-case hexadecimal,
// without sign, prefix, leading zeros or fill. Each writes at out and returns
// the end. Branches by length rather than loops: a line holds eleven of them.

#include <cstdint>
#include <cstring>

namespace flowarc::digits {

inline constexpr char Pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void PutPair(char* at, std::uint32_t v) { std::memcpy(at, Pairs + 2 * v, 2); }

// Exactly four digits, leading zeros included: v < 10,000.
inline char* FourDigits(char* out, std::uint32_t v) {
    PutPair(out, v / 100);
    PutPair(out + 2, v % 100);
    return out + 4;
}

// Exactly six digits, leading zeros included: v < 1,000,000. v / 10^4 in
// 32-bit fixed point, each further pair of digits one multiplication by 100
// away instead of a chain of divisions. Exact: the constant exceeds
// 2^32 / 10^4 by 0.2704, and v × 0.2704 × 10^4 stays below 2^32, so the error
// never reaches the last digit.
inline char* SixDigits(char* out, std::uint32_t v) {
    std::uint64_t y = std::uint64_t{v} * 429'497;
    PutPair(out, static_cast<std::uint32_t>(y >> 32));
    y = (y & 0xFFFFFFFFu) * 100;
    PutPair(out + 2, static_cast<std::uint32_t>(y >> 32));
    y = (y & 0xFFFFFFFFu) * 100;
    PutPair(out + 4, static_cast<std::uint32_t>(y >> 32));
    return out + 6;
}

// Up to four digits: v < 10,000.
inline char* SmallDecimal(char* out, std::uint32_t v) {
    if (v < 100) {
        if (v < 10) {
            *out = static_cast<char>('0' + v);
            return out + 1;
        }
        PutPair(out, v);
        return out + 2;
    }
    if (v < 1000) {
        *out = static_cast<char>('0' + v / 100);
        PutPair(out + 1, v % 100);
        return out + 3;
    }
    return FourDigits(out, v);
}

inline char* Decimal(char* out, std::uint32_t v) {
    if (v < 10000) return SmallDecimal(out, v);
    if (v < 1000000) {
        if (v < 100000) {
            *out = static_cast<char>('0' + v / 10000);
            return FourDigits(out + 1, v % 10000);
        }
        PutPair(out, v / 10000);
        return FourDigits(out + 2, v % 10000);
    }
    // Seven to ten digits: the rest after the last six.
    out = SmallDecimal(out, v / 1000000);
    return SixDigits(out, v % 1000000);
}

inline char* Decimal64(char* out, std::uint64_t v) {
    if (v <= 0xFFFFFFFFu) return Decimal(out, static_cast<std::uint32_t>(v));
    out = Decimal64(out, v / 1000000);
    return SixDigits(out, static_cast<std::uint32_t>(v % 1000000));
}

inline char* Hex(char* out, std::uint16_t v) {
    static constexpr char Hexits[] = "0123456789abcdef";
    const int n = v >= 0x1000 ? 4 : v >= 0x100 ? 3 : v >= 0x10 ? 2 : 1;
    switch (n) {
        case 4: out[n - 4] = Hexits[v >> 12]; [[fallthrough]];
        case 3: out[n - 3] = Hexits[(v >> 8) & 0xF]; [[fallthrough]];
        case 2: out[n - 2] = Hexits[(v >> 4) & 0xF]; [[fallthrough]];
        default: out[n - 1] = Hexits[v & 0xF];
    }
    return out + n;
}

}  // namespace flowarc::digits
