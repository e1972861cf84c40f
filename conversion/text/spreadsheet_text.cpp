#include "text/spreadsheet_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "text/digits.h"

namespace flowarc {

char* WordText(char* out, std::uint16_t word) {
    static constexpr char Hexits[] = "0123456789abcdef";
    out[0] = '0';
    out[1] = 'x';
    out[2] = Hexits[word >> 12];
    out[3] = Hexits[(word >> 8) & 0xF];
    out[4] = Hexits[(word >> 4) & 0xF];
    out[5] = Hexits[word & 0xF];
    return out + WordTextLength;
}

char* CsvFlowText(char* out, float value) {
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 3);
        return out + 3;
    }
    if (std::isinf(value)) {
        if (value < 0) *out++ = '-';
        std::memcpy(out, "inf", 3);
        return out + 3;
    }
    // Shortest round trip, and std::to_chars never consults the locale.
    return std::to_chars(out, out + CsvFlowTextMaxLength, value).ptr;
}

}  // namespace flowarc
