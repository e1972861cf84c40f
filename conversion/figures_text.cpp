/*
 * Formats times and numbers as text without the locale. Dates come day first or in ISO form from a
 * CivilTime of the seconds, and decimals come through std::to_chars in fixed or shortest form.
 * Each function fills a stack buffer and builds the string from its start to the end it reached.
 */
#include "figures_text.h"

#include <charconv>
#include <system_error>

#include "archive_summary.h"
#include "digits.h"

namespace flowarc {
namespace {

// v must be 0 to 99, because it indexes the two-digit pairs.
char* TwoDigits(char* out, int v) {
    digits::PutPair(out, static_cast<std::uint32_t>(v));
    return out + 2;
}

// Years of a valid FrameTime are 1 to 9999: four digits, zeros in front.
char* Year(char* out, int year) { return digits::FourDigits(out, static_cast<std::uint32_t>(year)); }

// True for an empty range too. The point is accepted so that "-0.00" counts as all zeros.
bool AllZeros(const char* begin, const char* end) {
    for (const char* p = begin; p != end; ++p) {
        if (*p != '0' && *p != '.') return false;
    }
    return true;
}

}  // namespace

std::string DateTimeText(std::int64_t seconds, ClockDetail detail) {
    const CivilTime t = CivilTimeOf(seconds);
    char text[32];
    char* out = TwoDigits(text, t.day);
    *out++ = '.';
    out = TwoDigits(out, t.month);
    *out++ = '.';
    out = Year(out, t.year);
    // Day stops after the date; Minute adds hours and minutes, and Second also adds seconds, 19
    // characters at most.
    if (detail != ClockDetail::Day) {
        *out++ = ' ';
        out = TwoDigits(out, t.hour);
        *out++ = ':';
        out = TwoDigits(out, t.min);
        if (detail == ClockDetail::Second) {
            *out++ = ':';
            out = TwoDigits(out, t.sec);
        }
    }
    return std::string(text, out);
}

std::string IsoDateTimeText(std::int64_t seconds) {
    const CivilTime t = CivilTimeOf(seconds);
    char text[24];
    char* out = Year(text, t.year);
    *out++ = '-';
    out = TwoDigits(out, t.month);
    *out++ = '-';
    out = TwoDigits(out, t.day);
    *out++ = 'T';
    out = TwoDigits(out, t.hour);
    *out++ = ':';
    out = TwoDigits(out, t.min);
    *out++ = ':';
    out = TwoDigits(out, t.sec);
    return std::string(text, out);
}

std::string FixedText(double value, int decimals) {
    // A double's fixed text is at most 309 digits before the point.
    char text[400];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    // A text longer than the buffer, as with a very large decimals count, fails and gives an empty
    // string.
    if (ec != std::errc()) return std::string();
    // Drops the sign of a negative value that rounds to zero: -0.004 with 2 decimals gives
    // "-0.00", returned as "0.00".
    if (text[0] == '-' && AllZeros(text + 1, end)) return std::string(text + 1, end);
    return std::string(text, end);
}

std::string ShortestText(double value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace flowarc
