#pragma once

// Texts of a time, one function a form. Never through the locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace flowarc {

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 (years 1 to 9999), or with
// 'T' between date and time. Writes at out and returns the end.
inline constexpr int IsoTimestampLength = 19;
char* IsoTimestamp(char* out, std::int64_t seconds, char separator = ' ');
// "2024-03-14T09:30:15": the recorded time, no time zone being known.
std::string IsoDateTimeText(std::int64_t seconds);

// A time read from "YYYY-MM-DD", "YYYY-MM-DDThh:mm" or "YYYY-MM-DDThh:mm:ss"
// ('T' or a space between date and time): its seconds since 1970 when it is
// a real calendar date of years 1 to 9999 and a clock's time; else whether
// the text is not of those forms at all, or of them with a day no calendar
// has (2023-02-29, 0000-01-01) or a time no clock shows (24:00, 23:59:60).
struct IsoTimeRead {
    enum class Fault { None, Form, NoSuchDay, NoSuchTime } fault = Fault::None;
    std::int64_t seconds = 0;
};
IsoTimeRead ReadIsoDateTime(std::string_view text);

// "ч:мм:сс" of a duration of 0 or more seconds, the hours as many as there
// are: "26:03:05".
std::string ClockDurationText(std::int64_t seconds);

enum class ClockDetail { Day, Minute, Second };

// "14.03.2024", "14.03.2024 09:30" or "14.03.2024 09:30:15", as Russian
// readers write a time. Writes at out (room for 19 bytes) and returns the end.
char* DateTimeText(char* out, std::int64_t seconds, ClockDetail detail = ClockDetail::Second);
std::string DateTimeText(std::int64_t seconds, ClockDetail detail = ClockDetail::Second);

}  // namespace flowarc
