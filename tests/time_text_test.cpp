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

// T0 is 14.03.2024 09:00:00, so T0 + 30 * 60 + 15 is 1815 s later, at 09:30:15.
// ClockDetail::Minute drops the seconds, and ClockDetail::Day drops the whole clock.
TEST(TimeText, DatesAndTimesInEachForm) {
    EXPECT_EQ(DateTimeText(T0 + 30 * 60 + 15), "14.03.2024 09:30:15");
    EXPECT_EQ(DateTimeText(T0 + 30 * 60 + 15, ClockDetail::Minute), "14.03.2024 09:30");
    EXPECT_EQ(DateTimeText(T0, ClockDetail::Day), "14.03.2024");
    // FrameRecord's fields run hour, minute, second, day, month, year, so this is the first day of
    // year 1. The case at 9999-12-31 below is the other end of the range.
    EXPECT_EQ(DateTimeText(*FrameTime(FrameRecord{0, 0, 0, 1, 1, 1})), "01.01.0001 00:00:00");
    EXPECT_EQ(IsoDateTimeText(T0 + 5), "2024-03-14T09:00:05");
    // IsoTimestamp writes into a buffer of IsoTimestampLength chars, and what it returns is used
    // as the string's length. It puts a space, not a T, between the date and the time.
    char iso[IsoTimestampLength];
    EXPECT_EQ(std::string(iso, IsoTimestamp(iso, *FrameTime(FrameRecord{23, 59, 58, 31, 12, 9999}))),
              "9999-12-31 23:59:58");
}

TEST(TimeText, IsoTimesReadBackOnlyWhenRealCalendarTimes) {
    using Fault = IsoTimeRead::Fault;
    const struct {
        const char* text;
        // A date alone reads as that day's midnight, so 2024-03-14 is T0 minus 9 h. 2024 is a leap
        // year, so 2024-02-29 is 14 days before 14 March.
        IsoTimeRead read;
    } cases[] = {
        {"2024-03-14", {Fault::None, T0 - 9 * 3600}},
        {"2024-03-14T09:00", {Fault::None, T0}},
        {"2024-03-14 09:00:05", {Fault::None, T0 + 5}},
        {"2024-03-14T09:00:05", {Fault::None, T0 + 5}},
        {"0001-01-01", {Fault::None, *FrameTime(FrameRecord{0, 0, 0, 1, 1, 1})}},
        {"9999-12-31T23:59:59", {Fault::None, *FrameTime(FrameRecord{23, 59, 59, 31, 12, 9999})}},
        {"2024-02-29", {Fault::None, T0 - 14 * 86'400 - 9 * 3600}},
        // Of the forms, but no calendar's day or no clock's time.
        {"2023-02-29", {Fault::NoSuchDay}},
        {"1900-02-29", {Fault::NoSuchDay}},
        {"2024-04-31T10:00", {Fault::NoSuchDay}},
        {"2024-13-01", {Fault::NoSuchDay}},
        {"2024-00-10", {Fault::NoSuchDay}},
        {"2024-03-00", {Fault::NoSuchDay}},
        {"0000-01-01", {Fault::NoSuchDay}},
        {"2024-03-14T24:00", {Fault::NoSuchTime}},
        {"2024-03-14T09:60", {Fault::NoSuchTime}},
        {"2024-03-14T23:59:60", {Fault::NoSuchTime}},
        // A day that does not exist is said before a time that does not.
        {"2023-02-29T24:00", {Fault::NoSuchDay}},
        // Not of the forms.
        {"2024-03-14T09", {Fault::Form}},
        {"2024-03-14T09:00:5", {Fault::Form}},
        {"2024-03-14T09:00:05Z", {Fault::Form}},
        {"2024-03-14T9:00", {Fault::Form}},
        {"2024-3-14", {Fault::Form}},
        {"14.03.2024", {Fault::Form}},
        {"2024-03-14X09:00", {Fault::Form}},
        {"+024-03-14", {Fault::Form}},
        {"", {Fault::Form}},
    };
    for (const auto& c : cases) {
        const IsoTimeRead read = ReadIsoDateTime(c.text);
        EXPECT_EQ(read.fault, c.read.fault) << c.text;
        // Seconds are compared only when no fault is expected, because the table leaves a faulting
        // case's seconds at their default.
        if (c.read.fault == Fault::None) {
            EXPECT_EQ(read.seconds, c.read.seconds) << c.text;
        }
    }
}

}  // namespace
}  // namespace flowarc
