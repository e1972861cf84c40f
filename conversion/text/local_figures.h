#pragma once

// Figures for a person to read on the screen or a printed page: the texts of
// figures_text.h and the table's flow text with the decimal separator of the
// user's regional settings, which the windows ask their toolkit for. Files
// never take these: their numbers keep '.'.

#include <string>
#include <string_view>

namespace flowarc {

class LocalFigures {
public:
    explicit LocalFigures(std::string decimalSeparator = ".");

    const std::string& DecimalSeparator() const { return separator_; }
    std::string Fixed(double value, int decimals) const;
    // The table's text of a flow value: "+NAN", "-INF" as the table has them.
    std::string Flow(float value) const;
    // A number's text with its '.' as the user writes it.
    std::string Localized(std::string_view text) const;

private:
    std::string separator_;
};

}  // namespace flowarc
