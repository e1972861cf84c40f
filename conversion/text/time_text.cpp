#include "text/time_text.h"

#include "text/calendar.h"
#include "text/digits.h"

namespace flowarc {
namespace {

char* TwoDigits(char* out, int v) {
    digits::PutPair(out, static_cast<std::uint32_t>(v));
    return out + 2;
}

// Years of a valid frame time are 1 to 9999: four digits, zeros in front.
char* Year(char* out, int year) { return digits::FourDigits(out, static_cast<std::uint32_t>(year)); }

}  // namespace

char* IsoTimestamp(char* out, std::int64_t seconds, char separator) {
    const CivilTime t = CivilTimeOf(seconds);
    out = Year(out, t.year);
    *out++ = '-';
    out = TwoDigits(out, t.month);
    *out++ = '-';
    out = TwoDigits(out, t.day);
    *out++ = separator;
    out = TwoDigits(out, t.hour);
    *out++ = ':';
    out = TwoDigits(out, t.min);
    *out++ = ':';
    return TwoDigits(out, t.sec);
}

std::string IsoDateTimeText(std::int64_t seconds) {
    char text[IsoTimestampLength];
    return std::string(text, IsoTimestamp(text, seconds, 'T'));
}

char* DateTimeText(char* out, std::int64_t seconds, ClockDetail detail) {
    const CivilTime t = CivilTimeOf(seconds);
    out = TwoDigits(out, t.day);
    *out++ = '.';
    out = TwoDigits(out, t.month);
    *out++ = '.';
    out = Year(out, t.year);
    if (detail == ClockDetail::Day) return out;
    *out++ = ' ';
    out = TwoDigits(out, t.hour);
    *out++ = ':';
    out = TwoDigits(out, t.min);
    if (detail == ClockDetail::Minute) return out;
    *out++ = ':';
    return TwoDigits(out, t.sec);
}

std::string DateTimeText(std::int64_t seconds, ClockDetail detail) {
    char text[IsoTimestampLength];
    return std::string(text, DateTimeText(text, seconds, detail));
}

}  // namespace flowarc
