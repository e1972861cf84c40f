#pragma once

// Texts of a time, one function a form. Never through the locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace flowarc {

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 (years 1 to 9999), or with
// 'T' between date and time. Writes at out and returns the end.
inline constexpr int IsoTimestampLength = 19;
char* IsoTimestamp(char* out, std::int64_t seconds, char separator = ' ');
// "2024-03-14T09:30:15": the recorded time, no time zone being known.
std::string IsoDateTimeText(std::int64_t seconds);

// Seconds since 1970 of "YYYY-MM-DD", "YYYY-MM-DDThh:mm" or
// "YYYY-MM-DDThh:mm:ss" ('T' or a space between date and time), a real
// calendar date and time of years 1 to 9999; nothing for any other text.
std::optional<std::int64_t> ParseIsoDateTime(std::string_view text);

// "ч:мм:сс" of a duration of 0 or more seconds, the hours as many as there
// are: "26:03:05".
std::string ClockDurationText(std::int64_t seconds);

enum class ClockDetail { Day, Minute, Second };

// "14.03.2024", "14.03.2024 09:30" or "14.03.2024 09:30:15", as Russian
// readers write a time. Writes at out (room for 19 bytes) and returns the end.
char* DateTimeText(char* out, std::int64_t seconds, ClockDetail detail = ClockDetail::Second);
std::string DateTimeText(std::int64_t seconds, ClockDetail detail = ClockDetail::Second);

}  // namespace flowarc
