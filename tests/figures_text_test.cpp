// Texts of figures, never through the locale.

#include "text/figures_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace flowarc {
namespace {


TEST(FiguresText, NumbersWithoutTheLocale) {
    // A negative value that rounds to zero loses its sign ("0.0"), exact halves round to even
    // (0.25 → "0.2", -2.5 → "-2"), and large values get every digit, with no exponent.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{-0.04, 1, "0.0"}, {-0.0, 0, "0"}, {0.25, 1, "0.2"}, {-2.5, 0, "-2"}, {1e20, 0, "100000000000000000000"},
                 {38.1234565, 6, "38.123457"}};
    for (const auto& c : cases) EXPECT_EQ(FixedText(c.value, c.decimals), c.text) << c.value;
    // The shortest form switches to an exponent with at least two digits for small magnitudes.
    EXPECT_EQ(ShortestText(0.1), "0.1");
    EXPECT_EQ(ShortestText(-1e-7), "-1e-07");
}

}  // namespace
}  // namespace flowarc
