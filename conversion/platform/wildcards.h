#pragma once

// Names with '*' and '?' as Windows programs take them: cmd and PowerShell
// hand a pattern to the program unexpanded, where a Unix shell would have
// expanded it already. Built for Windows only (windows/wildcards.cpp), but
// for MatchesPattern, which the fuzz targets take on Linux too.

#include <string>
#include <vector>

namespace flowarc {

// A name against a pattern's last part, both ending with a zero: '*' any run
// of characters, none included, '?' any one, every other character one that
// same(pattern's, name's) finds the same. The system also matches a pattern
// against the 8.3 short names, so that "*.bin" would find "x.binary": each
// long name it finds is matched again with this. Greedy, going back only to
// the last '*': time in the product of the lengths at worst, no recursion.
template <typename Char, typename Same>
bool MatchesPattern(const Char* name, const Char* pattern, Same same) {
    const Char* star = nullptr;
    const Char* resume = nullptr;
    while (*name) {
        if (*pattern == Char('*')) {
            star = pattern++;
            resume = name;
        } else if (*pattern == Char('?') || (*pattern && same(*pattern, *name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == Char('*')) ++pattern;
    return *pattern == Char('\0');
}

// True when the path's last part holds '*' or '?'.
bool HasWildcards(const std::string& path);

// The files whose names match the pattern's last part, in its folder, each
// named with the folder as the pattern writes it; sorted by name, ignoring
// case; folders, hidden and system files left out. Empty when none match.
std::vector<std::string> ExpandWildcards(const std::string& pattern);

}  // namespace flowarc
