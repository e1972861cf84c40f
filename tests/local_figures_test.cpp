// Figures for a person: the user's decimal separator in place of the point,
// whatever the C library's locale says.

#include "text/local_figures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/user_locale.h"

#include "text/figures_text.h"

namespace flowarc {
namespace {

TEST(LocalFigures, TheUsersSeparatorInPlaceOfThePoint) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* separator;
        double fixed;
        int decimals;
        float flow;
        const char* fixedText;
        const char* flowText;
    } cases[] = {
        {".", 1.5, 3, 20.109566f, "1.500", "20.109566"},
        {",", 1.5, 3, 20.109566f, "1,500", "20,109566"},
        {",", -0.3, 2, -0.3f, "-0,30", "-0,300000"},
        {",", 1e6, 0, 1e20f, "1\u2009000\u2009000", "100\u2009000\u2009002\u2009004\u2009087\u2009734\u2009270,000000"},
        // Four digits stay together, five are grouped, the decimals never.
        {",", 1234.5, 1, -60000.f, "1234,5", "-60\u2009000,000000"},
        {".", 12345.125, 3, 99999.5f, "12\u2009345.125", "99\u2009999.500000"},
        {",", 5, 1, nan, "5,0", "+NAN"},
        // Windows lets a user set any separator of up to three characters.
        {"٫", 2.25, 2, 0.5f, "2٫25", "0٫500000"},
        // None at all would run the digits together.
        {"", 2.25, 2, 0.5f, "2.25", "0.500000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.separator);
        const LocalFigures figures(c.separator);
        EXPECT_EQ(figures.Fixed(c.fixed, c.decimals), c.fixedText);
        EXPECT_EQ(figures.Flow(c.flow), c.flowText);
    }
    EXPECT_EQ(LocalFigures(",").Localized("12.5 и 3.5"), "12,5 и 3.5");
    const struct {
        std::uint64_t n;
        const char* text;
    } counts[] = {{0, "0"}, {9999, "9999"}, {10000, "10\u2009000"}, {105121, "105\u2009121"},
                  {1000000, "1\u2009000\u2009000"}, {18446744073709551615u, "18\u2009446\u2009744\u2009073\u2009709\u2009551\u2009615"}};
    for (const auto& c : counts) EXPECT_EQ(LocalFigures(",").Count(c.n), c.text) << c.n;
}

// Qt sets the C library's locale from the user's: under ru_RU printf writes
// "1,500". The core's texts never go through it.
TEST(LocalFigures, TheCLibrarysLocaleChangesNothing) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU.UTF-8 locale here";
    char printed[16];
    std::snprintf(printed, sizeof printed, "%.3f", 1.5);
    const std::string c = printed;
    const std::string point = FixedText(1.5, 3), comma = LocalFigures(",").Fixed(1.5, 3),
                      kept = LocalFigures(".").Flow(1.5f);
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(c, "1,500");
    EXPECT_EQ(point, "1.500");
    EXPECT_EQ(comma, "1,500");
    EXPECT_EQ(kept, "1.500000");
}

#ifdef _WIN32
// Under wine the user's regional settings follow the Unix locale it runs
// in: scripts/test-windows runs these tests under ru_RU.UTF-8.
TEST(UserDecimalSeparator, IsTheRegionalSettingsOne) {
    const char* all = std::getenv("LC_ALL");
    const std::string_view locale = all ? all : "";
    if (locale.starts_with("ru_RU")) {
        EXPECT_EQ(UserDecimalSeparator(), ",");
    } else if (locale.starts_with("en_US") || locale.starts_with("C")) {
        EXPECT_EQ(UserDecimalSeparator(), ".");
    } else {
        GTEST_SKIP() << "LC_ALL names no locale whose separator this test knows";
    }
}
#else
// The environment's numeric locale, whatever the process's own stays.
TEST(UserDecimalSeparator, IsTheEnvironmentsLocalesOne) {
    const locale_t russian = newlocale(LC_NUMERIC_MASK, "ru_RU.UTF-8", static_cast<locale_t>(0));
    if (russian == static_cast<locale_t>(0)) GTEST_SKIP() << "no ru_RU.UTF-8 locale here";
    freelocale(russian);
    const char* saved = std::getenv("LC_ALL");
    const std::string before = saved ? saved : "";
    const struct {
        const char* locale;
        const char* separator;
    } cases[] = {{"ru_RU.UTF-8", ","}, {"C", "."}, {"xx_NOWHERE.UTF-8", "."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(UserDecimalSeparator(), c.separator);
        char printed[16];
        std::snprintf(printed, sizeof printed, "%.1f", 1.5);
        EXPECT_STREQ(printed, "1.5");
    }
    if (saved) {
        setenv("LC_ALL", before.c_str(), 1);
    } else {
        unsetenv("LC_ALL");
    }
}
#endif

}  // namespace
}  // namespace flowarc
