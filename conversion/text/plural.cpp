#include "text/plural.h"

namespace flowarc {

PluralForm RussianPluralForm(std::uint64_t n) {
    const std::uint64_t lastTwo = n % 100, last = n % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return PluralForm::Many;
    if (last == 1) return PluralForm::One;
    if (last >= 2 && last <= 4) return PluralForm::Few;
    return PluralForm::Many;
}

std::string CountedNoun(std::uint64_t n, const char* one, const char* few, const char* many) {
    const char* noun = many;
    switch (RussianPluralForm(n)) {
        case PluralForm::One: noun = one; break;
        case PluralForm::Few: noun = few; break;
        case PluralForm::Many: break;
    }
    return std::to_string(n) + " " + noun;
}

}  // namespace flowarc
