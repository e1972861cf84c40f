#pragma once

#include <string>

namespace flowarc {

// Longest flow text: sign, 40 digits and a point.
inline constexpr int FlowTextMaxLength = 42;

// Writes the table's text of a flow value at out (no terminator) and returns
// the end. The result equals the six-decimal text of the value rounded half to
// even below 1e19; above it, at most 19 or 20 significant digits are kept, as
// the archive's readers have always seen them.
char* FormatFlowValue(float value, char* out);

std::string FlowText(float value);

}  // namespace flowarc
