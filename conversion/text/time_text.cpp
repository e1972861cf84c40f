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

IsoTimeRead ReadIsoDateTime(std::string_view text) {
    const auto number = [&](std::size_t at, std::size_t length, int& value) {
        if (at + length > text.size()) return false;
        value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    using Fault = IsoTimeRead::Fault;
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
    if (!number(0, 4, year) || text.size() < 10 || text[4] != '-' || !number(5, 2, month) || text[7] != '-' ||
        !number(8, 2, day)) {
        return {Fault::Form};
    }
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !number(11, 2, hour) || text.size() < 16 || text[13] != ':' ||
            !number(14, 2, min)) {
            return {Fault::Form};
        }
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !number(17, 2, sec))) return {Fault::Form};
    }
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {Fault::NoSuchDay};
    if (hour > 23 || min > 59 || sec > 59) return {Fault::NoSuchTime};
    return {Fault::None, DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * SecondsPerDay +
                             hour * 3600 + min * 60 + sec};
}

std::string ClockDurationText(std::int64_t seconds) {
    const auto two = [](std::int64_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

}  // namespace flowarc
