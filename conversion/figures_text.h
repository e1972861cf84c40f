#pragma once

// Texts of times and figures outside the table: the view's axes and panel
// and the summary command. Never through the locale, so a decimal point is
// always '.'.

#include <cstdint>
#include <string>

namespace flowarc {

enum class ClockDetail { Day, Minute, Second };

// "14.03.2024", "14.03.2024 09:30" or "14.03.2024 09:30:15" of seconds as
// FrameTime gives them.
std::string DateTimeText(std::int64_t seconds, ClockDetail detail = ClockDetail::Second);
// "2024-03-14T09:30:15": the recorded time, no time zone being known.
std::string IsoDateTimeText(std::int64_t seconds);

// Fixed notation with this many decimals, half to even as the value's binary
// digits say; never "-0".
std::string FixedText(double value, int decimals);
// The shortest text that reads back as the same double; finite values only.
std::string ShortestText(double value);

}  // namespace flowarc
