#include "platform/local_clock.h"

#include <algorithm>

#include "text/calendar.h"

namespace flowarc {

std::int64_t LocalClockNow() {
    const std::tm local = LocalCalendarTime(std::time(nullptr));
    // A leap second reads as the second before it.
    return DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                         static_cast<unsigned>(local.tm_mday)) *
               SecondsPerDay +
           local.tm_hour * 3600 + local.tm_min * 60 + std::min(local.tm_sec, 59);
}

}  // namespace flowarc
