#pragma once

// Integer texts of the table: unsigned decimal and lower-case hexadecimal,
// without sign, prefix, leading zeros or fill. Each writes at out and returns
// the end.

#include <cstdint>
#include <cstring>

namespace flowarc::digits {

inline constexpr char Pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline void PutPair(char* at, unsigned v) { std::memcpy(at, Pairs + 2 * v, 2); }

inline int DecimalLength(std::uint64_t v) {
    int n = 1;
    for (; v >= 10000; v /= 10000) n += 4;
    return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

inline char* Decimal(char* out, std::uint64_t v) {
    char* const end = out + DecimalLength(v);
    char* p = end;
    while (v >= 100) {
        p -= 2;
        PutPair(p, static_cast<unsigned>(v % 100));
        v /= 100;
    }
    if (v >= 10) {
        PutPair(p - 2, static_cast<unsigned>(v));
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

// Exactly six digits, leading zeros included: v < 1,000,000.
inline char* SixDigits(char* out, std::uint32_t v) {
    PutPair(out, v / 10000);
    PutPair(out + 2, v / 100 % 100);
    PutPair(out + 4, v % 100);
    return out + 6;
}

inline char* Hex(char* out, std::uint16_t v) {
    const int n = v >= 0x1000 ? 4 : v >= 0x100 ? 3 : v >= 0x10 ? 2 : 1;
    for (int i = n - 1; i >= 0; --i) {
        out[i] = "0123456789abcdef"[v & 0xF];
        v = static_cast<std::uint16_t>(v >> 4);
    }
    return out + n;
}

}  // namespace flowarc::digits
