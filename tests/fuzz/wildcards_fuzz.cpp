// libFuzzer target: the Windows pattern match of flowarc-cli on any pattern
// and name, with exact and with case-blind characters, against a table of
// every pattern suffix against every name suffix worked out from scratch.
// The matcher goes back only to the last '*'; the table tries every way.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/wildcards.h"

namespace {

bool Exact(char a, char b) { return a == b; }

char Folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool Blind(char a, char b) { return Folded(a) == Folded(b); }

// at[i][j]: pattern from i matches name from j.
template <typename Same>
bool Reference(const std::string& name, const std::string& pattern, Same same) {
    const std::size_t n = name.size(), m = pattern.size();
    std::vector<std::vector<char>> at(m + 1, std::vector<char>(n + 1, 0));
    at[m][n] = 1;
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t j = n + 1; j-- > 0;) {
            const char p = pattern[i];
            if (p == '*') {
                at[i][j] = at[i + 1][j] || (j < n && at[i][j + 1]);
            } else if (j < n && (p == '?' || same(p, name[j]))) {
                at[i][j] = at[i + 1][j + 1];
            }
        }
    }
    return at[0][0] != 0;
}

[[noreturn]] void Fail(const char* how, const std::string& name, const std::string& pattern, bool got) {
    std::fprintf(stderr, "pattern \"%s\" against \"%s\" (%s): matcher says %d\n", pattern.c_str(), name.c_str(), how,
                 got);
    std::abort();
}

}  // namespace

// The first byte says where the pattern ends; zeros end the strings, as the
// system's names do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = data[0] % (rest.size() + 1);
    const std::string pattern = rest.substr(0, split).c_str();
    const std::string name = rest.substr(split).c_str();
    const bool exact = flowarc::MatchesPattern(name.c_str(), pattern.c_str(), Exact);
    if (exact != Reference(name, pattern, Exact)) Fail("exact", name, pattern, exact);
    const bool blind = flowarc::MatchesPattern(name.c_str(), pattern.c_str(), Blind);
    if (blind != Reference(name, pattern, Blind)) Fail("case-blind", name, pattern, blind);
    return 0;
}
