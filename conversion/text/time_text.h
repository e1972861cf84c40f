#pragma once

// Texts of a time, one function a form. Never through the locale.

#include <cstdint>
#include <string>

namespace flowarc {

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970 (years 1 to 9999), or with
// 'T' between date and time. Writes at out and returns the end.
inline constexpr int IsoTimestampLength = 19;
char* IsoTimestamp(char* out, std::int64_t seconds, char separator = ' ');
// "2024-03-14T09:30:15": the recorded time, no time zone being known.
std::string IsoDateTimeText(std::int64_t seconds);

enum class ClockDetail { Day, Minute, Second };

// "14.03.2024", "14.03.2024 09:30" or "14.03.2024 09:30:15", as Russian
// readers write a time. Writes at out (room for 19 bytes) and returns the end.
char* DateTimeText(char* out, std::int64_t seconds, ClockDetail detail = ClockDetail::Second);
std::string DateTimeText(std::int64_t seconds, ClockDetail detail = ClockDetail::Second);

}  // namespace flowarc
