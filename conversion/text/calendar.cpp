/*
 * Turns seconds since 1970 into a calendar date and clock time, flooring to whole days so negative
 * seconds fall on the day before.
 */
#include "text/calendar.h"

namespace flowarc {

CivilTime CivilTimeOf(std::int64_t seconds) {
    // H. Hinnant's civil_from_days.
    const std::int64_t days = FloorTo(seconds, SecondsPerDay) / SecondsPerDay;
    // Worked example: seconds = -1 floors to days = -1, so inDay = 86,399, which is 23:59:59 on
    // 1969-12-31.
    const auto inDay = static_cast<int>(seconds - days * SecondsPerDay);
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const auto doe = static_cast<unsigned>(z - era * 146'097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 0 to 9 map to March to December and 10, 11 to January and
    // February, whose year is one later (m <= 2 below).
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilTime t;
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
    t.month = static_cast<int>(m);
    t.day = static_cast<int>(d);
    t.hour = inDay / 3600;
    t.min = inDay / 60 % 60;
    t.sec = inDay % 60;
    return t;
}

}  // namespace flowarc
