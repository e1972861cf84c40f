#pragma once

// Texts of figures outside the table: the view's axes and panel
// and the summary command. Never through the locale, so a decimal point is
// always '.'.

#include <cstdint>
#include <string>

namespace flowarc {

// Fixed notation with this many decimals, half to even as the value's binary
// digits say; never "-0".
std::string FixedText(double value, int decimals);
// The shortest text that reads back as the same double; finite values only.
std::string ShortestText(double value);

}  // namespace flowarc
