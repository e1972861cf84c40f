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

}  // namespace
}  // namespace flowarc
