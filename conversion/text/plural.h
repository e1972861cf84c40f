#pragma once

// Russian nouns after a count: "1 архив", "2 архива", "5 архивов".

#include <cstdint>
#include <string>

namespace flowarc {

enum class PluralForm { One, Few, Many };

// The form a noun takes after n: One after 1, 21, 101...; Few after 2-4,
// 22-24...; Many after 0, 5-20, 25-30..., and after 11-14 of every hundred.
PluralForm RussianPluralForm(std::uint64_t n);

// n, a space and the noun in the form n asks for (UTF-8).
std::string CountedNoun(std::uint64_t n, const char* one, const char* few, const char* many);

}  // namespace flowarc
