#pragma once

// Reading UTF-8 as Unicode's definition has it: the one check of well-formed
// text, for names shown on a terminal, JSON strings and the units typed.

#include <cstddef>
#include <string_view>

namespace flowarc {

// The length of the well-formed UTF-8 sequence at s[i], and its code point in
// code; 0 when the bytes there do not form one (a stray or cut-short byte, an
// overlong form, a surrogate, past U+10FFFF).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& code);

// A character that shows as nothing, or reorders what is shown, so that one
// text reads as another ("abc\u202Etxt.exe" shows as "abcexe.txt"): Unicode's
// whole Cf (format) category, as of Unicode 15, and the line and paragraph
// separators (U+2028, U+2029), which break a line as a newline does.
bool InvisibleOrReordering(char32_t c);

}  // namespace flowarc
