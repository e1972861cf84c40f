#pragma once

// Russian nouns after a number: "1 кадр", "2 кадра", "5 кадров", "21 кадр",
// "111 кадров". Every counted text of the programs takes its form from here.

#include <cstdint>
#include <string>

namespace flowarc {

// A noun's three forms after a number: after 1, 21, 31, … but not 11, 111;
// after 2–4, 22–24, … but not 12–14; after 0, 5–20, 25–30, 111–114, ….
struct CountedNoun {
    const char* one;
    const char* few;
    const char* many;
};

const char* PluralForm(std::uint64_t n, const CountedNoun& noun);
// The number, a space and the noun's form for it.
std::string Counted(std::uint64_t n, const CountedNoun& noun);

namespace nouns {

inline constexpr CountedNoun Frame{"кадр", "кадра", "кадров"};
// After "из", "у": "из 1 кадра", "из 2 кадров", "из 21 кадра".
inline constexpr CountedNoun FrameOf{"кадра", "кадров", "кадров"};
inline constexpr CountedNoun Byte{"байт", "байта", "байт"};
inline constexpr CountedNoun Archive{"архив", "архива", "архивов"};
inline constexpr CountedNoun ArchiveOf{"архива", "архивов", "архивов"};
inline constexpr CountedNoun Gap{"пропуск", "пропуска", "пропусков"};
inline constexpr CountedNoun UnitCode{"код единицы", "кода единицы", "кодов единиц"};

}  // namespace nouns

}  // namespace flowarc
