#include "text/utf8.h"

namespace flowarc {

std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& code) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) {
        code = c;
        return 1;
    }
    // The second byte's range is narrower after E0, ED, F0 and F4: that is
    // what leaves out overlong forms, surrogates and code points past U+10FFFF.
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    }
    static constexpr unsigned char Lead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    code = c & Lead[n];
    for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (at(i + k) & 0x3F);
    return n;
}

}  // namespace flowarc
