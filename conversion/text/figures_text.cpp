/*
 * Formats doubles with std::to_chars, which ignores the locale, and returns an empty string when
 * the text does not fit its buffer.
 */
#include "text/figures_text.h"

#include <charconv>
#include <system_error>

#include "text/digits.h"

namespace flowarc {
namespace {

bool AllZeros(const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
        if (*p != '0' && *p != '.') return false;
    }
    return true;
}

}  // namespace

std::string FixedText(double value, int decimals) {
    // A double's fixed text is at most 309 digits before the point.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::string();
    // A negative value that rounds to zero drops its sign: -0.0001 with two decimals gives
    // "-0.00", which becomes "0.00".
    if (text[0] == '-' && AllZeros(text + 1, end)) return std::string(text + 1, end);
    return std::string(text, end);
}

std::string ShortestText(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace flowarc
