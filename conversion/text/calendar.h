#pragma once

// Gregorian dates and seconds since 1970-01-01 00:00:00, no time zone and no
// leap seconds: the archive's frames carry a local clock's reading.

#include <cstdint>

namespace flowarc {

inline constexpr std::int64_t SecondsPerDay = 86'400;

inline bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

inline int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// Days since 1970-01-01 of a Gregorian date (H. Hinnant's days_from_civil).
inline std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + static_cast<std::int64_t>(doe) - 719'468;
}

// The largest multiple of step at or below t.
inline std::int64_t FloorTo(std::int64_t t, std::int64_t step) {
    const std::int64_t r = t % step;
    return r < 0 ? t - r - step : t - r;
}

struct CivilTime {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
};
// The calendar date and clock time of seconds since 1970.
CivilTime CivilTimeOf(std::int64_t seconds);

}  // namespace flowarc
