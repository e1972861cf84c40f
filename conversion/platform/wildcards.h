#pragma once

// Names with '*' and '?' as Windows programs take them: cmd and PowerShell
// hand a pattern to the program unexpanded, where a Unix shell would have
// expanded it already. Built for Windows only (windows/wildcards.cpp).

#include <string>
#include <vector>

namespace flowarc {

// True when the path's last part holds '*' or '?'.
bool HasWildcards(const std::string& path);

// The files whose names match the pattern's last part, in its folder, each
// named with the folder as the pattern writes it; sorted by name, ignoring
// case; folders, hidden and system files left out. Empty when none match.
std::vector<std::string> ExpandWildcards(const std::string& pattern);

}  // namespace flowarc
