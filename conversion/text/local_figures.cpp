#include "text/local_figures.h"

#include <utility>

#include "text/figures_text.h"
#include "text/flow_text.h"

namespace flowarc {

// An empty separator would run the digits together: the point stays then.
LocalFigures::LocalFigures(std::string decimalSeparator)
    : separator_(decimalSeparator.empty() ? std::string(".") : std::move(decimalSeparator)) {}

std::string GroupedDigits(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t begin = 0;
    while (begin < text.size() && !digit(text[begin])) ++begin;
    std::size_t end = begin;
    while (end < text.size() && digit(text[end])) ++end;
    const std::size_t digits = end - begin;
    if (digits < 5) return std::string(text);
    std::string out(text.substr(0, begin));
    for (std::size_t k = 0; k < digits; ++k) {
        if (k != 0 && (digits - k) % 3 == 0) out += ThinSpace;
        out += text[begin + k];
    }
    out += text.substr(end);
    return out;
}

std::string LocalFigures::Fixed(double value, int decimals) const {
    return GroupedDigits(Localized(FixedText(value, decimals)));
}

std::string LocalFigures::Flow(float value) const { return GroupedDigits(Localized(FlowText(value))); }

std::string LocalFigures::Count(std::uint64_t n) const { return GroupedDigits(std::to_string(n)); }

std::string LocalFigures::Localized(std::string_view text) const {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || separator_ == ".") return std::string(text);
    std::string out(text.substr(0, point));
    out += separator_;
    out += text.substr(point + 1);
    return out;
}

}  // namespace flowarc
