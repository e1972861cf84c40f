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

}  // namespace flowarc
