#include "text/plural.h"

namespace flowarc {

const char* PluralForm(std::uint64_t n, const CountedNoun& noun) {
    const std::uint64_t lastTwo = n % 100, last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return noun.many;
    if (last == 1) return noun.one;
    if (last >= 2 && last <= 4) return noun.few;
    return noun.many;
}

std::string Counted(std::uint64_t n, const CountedNoun& noun) {
    return std::to_string(n) + " " + PluralForm(n, noun);
}

}  // namespace flowarc
