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

// Of Cf: the bidirectional marks, embeddings, overrides and isolates
// (U+061C, U+200E, U+200F, U+202A–U+202E, U+2066–U+2069), the zero-width
// characters and joiners, the word joiner and invisible operators, the byte
// order mark, the soft hyphen, the tags, the interlinear annotations and the
// other invisible formats. All of Cf rather than the bidirectional controls
// alone: a zero-width character is as invisible, and none of them is needed
// to tell a file by its name or a unit by its text (a joiner inside an emoji
// sequence is shown escaped too, which costs only looks).
bool InvisibleOrReordering(char32_t c) {
    static constexpr struct {
        char32_t first, last;
    } Ranges[] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& r : Ranges) {
        if (c < r.first) return false;
        if (c <= r.last) return true;
    }
    return false;
}

}  // namespace flowarc
