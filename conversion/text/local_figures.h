#pragma once

// Figures for a person to read on the screen or a printed page: the texts of
// figures_text.h and the table's flow text with the decimal separator of the
// user's regional settings, which the windows ask their toolkit for. Files
// never take these: their numbers keep '.'.

#include <cstdint>
#include <string>
#include <string_view>

namespace flowarc {

// U+2009, narrower than a space and in the view's fonts on both systems.
inline constexpr const char* ThinSpace = "\u2009";

// The text's first run of digits, when it has five or more, grouped by three
// from its end with a thin space.
std::string GroupedDigits(std::string_view text);

class LocalFigures {
public:
    explicit LocalFigures(std::string decimalSeparator = ".");

    const std::string& DecimalSeparator() const { return separator_; }
    // Whole parts of five digits or more are grouped by three with a thin
    // space, as Russian writes them ("105 121"); four digits stay together.
    std::string Fixed(double value, int decimals) const;
    // The table's text of a flow value: "+NAN", "-INF" as the table has them.
    std::string Flow(float value) const;
    // A count, grouped as above.
    std::string Count(std::uint64_t n) const;
    // A number's text with its '.' as the user writes it.
    std::string Localized(std::string_view text) const;

private:
    std::string separator_;
};

}  // namespace flowarc
