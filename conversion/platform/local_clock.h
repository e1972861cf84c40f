#pragma once

// The local clock, counted as the archive's frames count time: seconds from
// 1970-01-01 00:00 of the local calendar. The system's side is in
// posix/local_clock.cpp or windows/local_clock.cpp.

#include <cstdint>
#include <ctime>

namespace flowarc {

std::int64_t LocalClockNow();

// The local calendar's reading of a moment.
std::tm LocalCalendarTime(std::time_t moment);

}  // namespace flowarc
