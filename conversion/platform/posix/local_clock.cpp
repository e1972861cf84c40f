#include "platform/local_clock.h"

namespace flowarc {

// Fills a zeroed tm through localtime_r, which shares no static buffer.
std::tm LocalCalendarTime(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return local;
}

}  // namespace flowarc
