// Texts of a time in each of its forms, never through the locale.

#include "text/time_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "timeline_fixture.h"

namespace flowarc {
namespace {

using test::T0;

TEST(TimeText, DatesAndTimesInEachForm) {
    EXPECT_EQ(DateTimeText(T0 + 30 * 60 + 15), "14.03.2024 09:30:15");
    EXPECT_EQ(DateTimeText(T0 + 30 * 60 + 15, ClockDetail::Minute), "14.03.2024 09:30");
    EXPECT_EQ(DateTimeText(T0, ClockDetail::Day), "14.03.2024");
    EXPECT_EQ(DateTimeText(*FrameTime(FrameRecord{0, 0, 0, 1, 1, 1})), "01.01.0001 00:00:00");
    EXPECT_EQ(IsoDateTimeText(T0 + 5), "2024-03-14T09:00:05");
    char iso[IsoTimestampLength];
    EXPECT_EQ(std::string(iso, IsoTimestamp(iso, *FrameTime(FrameRecord{23, 59, 58, 31, 12, 9999}))),
              "9999-12-31 23:59:58");
}

TEST(TimeText, IsoTimesReadBackOnlyWhenRealCalendarTimes) {
    const struct {
        const char* text;
        std::optional<std::int64_t> seconds;
    } cases[] = {
        {"2024-03-14", T0 - 9 * 3600},
        {"2024-03-14T09:00", T0},
        {"2024-03-14 09:00:05", T0 + 5},
        {"2024-03-14T09:00:05", T0 + 5},
        {"0001-01-01", *FrameTime(FrameRecord{0, 0, 0, 1, 1, 1})},
        {"2024-02-29", T0 - 14 * 86'400 - 9 * 3600},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-03-14T24:00", std::nullopt},
        {"2024-03-14T09:60", std::nullopt},
        {"2024-03-14T09", std::nullopt},
        {"2024-03-14T09:00:5", std::nullopt},
        {"2024-03-14T09:00:05Z", std::nullopt},
        {"14.03.2024", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIsoDateTime(c.text), c.seconds) << c.text;
}

}  // namespace
}  // namespace flowarc
