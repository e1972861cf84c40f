#include "text/local_figures.h"

#include <utility>

#include "text/figures_text.h"
#include "text/flow_text.h"

namespace flowarc {

// An empty separator would run the digits together: the point stays then.
LocalFigures::LocalFigures(std::string decimalSeparator)
    : separator_(decimalSeparator.empty() ? std::string(".") : std::move(decimalSeparator)) {}

std::string LocalFigures::Fixed(double value, int decimals) const { return Localized(FixedText(value, decimals)); }

std::string LocalFigures::Flow(float value) const { return Localized(FlowText(value)); }

std::string LocalFigures::Localized(std::string_view text) const {
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos || separator_ == ".") return std::string(text);
    std::string out(text.substr(0, point));
    out += separator_;
    out += text.substr(point + 1);
    return out;
}

}  // namespace flowarc
