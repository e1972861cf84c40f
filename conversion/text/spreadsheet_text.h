#pragma once

// Texts of the spreadsheet outputs, none of them from the C library's
// locale-aware formatting. Each writes at out and returns the end.

#include <cstdint>

namespace flowarc {

// A word as "0x" and four lower-case hexadecimal digits: "0x01e5", "0x8001".
// No reader takes it for a number, as it would "1e5" or "8001".
inline constexpr int WordTextLength = 6;
char* WordText(char* out, std::uint16_t word);

// The shortest text that reads back as the same float ("12.345678", "-0",
// "1e+20"); "nan", "inf" and "-inf" for the special values, as numpy and
// pandas read them.
inline constexpr int CsvFlowTextMaxLength = 16;
char* CsvFlowText(char* out, float value);

}  // namespace flowarc
