/*
 * Checks the summary layer over a loaded archive image. FrameTime turns a record's date and time
 * into signed seconds, or nothing for an impossible date. FramesHeld counts the frames whose last
 * byte was loaded. SummarizeArchive and PeriodTable total the flows per unit, over the whole
 * archive or per hour or day. Record builds FrameRecord values for the time tests, and Reading
 * builds FrameBytes that MakeArchive lays out and Load hands to an ArchiveImage.
 */
#include "archive/archive_summary.h"
#include "text/calendar.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>

#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::MakeArchive;

// Sets only the six time fields; the other fields keep their defaults, which FrameTime's tests
// never read.
FrameRecord Record(int year, int month, int day, int hour = 0, int min = 0, int sec = 0) {
    FrameRecord r;
    r.Year = static_cast<std::uint16_t>(year);
    r.Month = static_cast<std::uint8_t>(month);
    r.Day = static_cast<std::uint8_t>(day);
    r.Hour = static_cast<std::uint8_t>(hour);
    r.Min = static_cast<std::uint8_t>(min);
    r.Sec = static_cast<std::uint8_t>(sec);
    return r;
}

// Views the string's storage as unsigned bytes; the span points into bytes, which outlives the
// call.
void Load(ArchiveImage& image, const std::string& bytes) {
    image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Leap years follow the Gregorian rule: 2024 and 2000 take 29 February, 2023 and 1900 do not.
// Years run from 1 to 9999, so year 0, year 10000 and a default-built record are all refused.
TEST(FrameTime, OnlyRealCalendarDatesAndTimesAreValid) {
    const struct {
        FrameRecord record;
        bool valid;
    } cases[] = {
        {Record(2020, 9, 25, 12, 7, 13), true},
        {Record(2024, 2, 29), true},
        {Record(2023, 2, 29), false},
        {Record(2000, 2, 29), true},
        {Record(1900, 2, 29), false},
        {Record(2020, 4, 31), false},
        {Record(2020, 12, 31, 23, 59, 59), true},
        {Record(2020, 13, 1), false},
        {Record(2020, 0, 1), false},
        {Record(2020, 1, 0), false},
        {Record(2020, 1, 1, 24), false},
        {Record(2020, 1, 1, 0, 60), false},
        {Record(2020, 1, 1, 0, 0, 60), false},
        {Record(0, 1, 1), false},
        {Record(1, 1, 1), true},
        {Record(9999, 12, 31, 23, 59, 59), true},
        {Record(10000, 1, 1), false},
        {FrameRecord{}, false},
    };
    for (const auto& c : cases) {
        const FrameRecord& r = c.record;
        EXPECT_EQ(FrameTime(r).has_value(), c.valid)
            << r.Year << '-' << int{r.Month} << '-' << int{r.Day} << ' ' << int{r.Hour} << ':' << int{r.Min} << ':'
            << int{r.Sec};
    }
    // The count is UTC seconds from 1970-01-01, negative before it: 2020-09-25 is 18,530 days on,
    // and 18,530 × 86,400 + 12 × 3,600 + 7 × 60 + 13 = 1,601,035,633.
    EXPECT_EQ(FrameTime(Record(1970, 1, 1)), 0);
    EXPECT_EQ(FrameTime(Record(2020, 9, 25, 12, 7, 13)), 1'601'035'633);
    EXPECT_EQ(FrameTime(Record(1969, 12, 31, 23, 59, 59)), -1);
}

TEST(FrameTime, AgreesWithTheCLibraryAndRoundTripsThroughCivilTime) {
    // A fixed seed draws the same dates on every run; days stop at 28 so that every drawn date
    // exists in every month.
    std::mt19937 random(7);
    for (int n = 0; n < 20'000; ++n) {
        const int year = 1 + static_cast<int>(random() % 9999);
        const int month = 1 + static_cast<int>(random() % 12);
        const int day = 1 + static_cast<int>(random() % 28);
        const int hour = static_cast<int>(random() % 24), min = static_cast<int>(random() % 60),
                  sec = static_cast<int>(random() % 60);
        const auto t = FrameTime(Record(year, month, day, hour, min, sec));
        ASSERT_TRUE(t);
        const CivilTime c = CivilTimeOf(*t);
        ASSERT_EQ(c.year, year);
        ASSERT_EQ(c.month, month);
        ASSERT_EQ(c.day, day);
        ASSERT_EQ(c.hour, hour);
        ASSERT_EQ(c.min, min);
        ASSERT_EQ(c.sec, sec);
#ifndef _WIN32
        // timegm is compared only off Windows and only for years 1902 to 2037, which fit a signed
        // 32-bit time_t.
        if (year >= 1902 && year <= 2037) {
            std::tm tm{};
            tm.tm_year = year - 1900;
            tm.tm_mon = month - 1;
            tm.tm_mday = day;
            tm.tm_hour = hour;
            tm.tm_min = min;
            tm.tm_sec = sec;
            ASSERT_EQ(*t, static_cast<std::int64_t>(timegm(&tm)));
        }
#endif
    }
}

// Frame i takes offsets L × (i + 1) + 1 to L × (i + 2). With L = 32, frame 0 ends at 64 and needs
// a 65-byte load; with L = 1 and 1,000 bytes, frames 0 to 997 fit, 998 in all. A length of 0 holds
// none, and large loads stop at FrameCount.
TEST(FramesHeld, AFrameIsHeldWhenItsLastByteWasLoaded) {
    const struct {
        std::size_t size;
        std::uint16_t frameLength;
        std::uint32_t held;
    } cases[] = {
        {0, 32, 0},       {19, 32, 0},
        {64, 32, 0},      // frame 0 ends at offset 64: one byte short
        {65, 32, 1},      {96, 32, 1},
        {97, 32, 2},      {200, 128, 0},
        {257, 128, 1},    {33'554'431, 255, FrameCount},
        {33'554'431, 256, 131'070},  // frame 131,070 would end one byte past what a load takes
        {33'554'431, 64, FrameCount},  // more in the file than the table's frames
        {1000, 0, 0},
        {1000, 1, 998},
    };
    for (const auto& c : cases) {
        ArchiveImage image;
        // Only the loaded size matters to the count, so the bytes are all zero.
        image.LoadArchiveBytes(std::vector<std::uint8_t>(c.size, 0));
        EXPECT_EQ(FramesHeld(image, c.frameLength), c.held) << c.size << " bytes, L = " << c.frameLength;
    }
}

// Seconds keep their default; bit_cast stores the float's exact bits, so NaN and infinity reach
// the archive as given.
FrameBytes Reading(int day, int hour, int min, float flow, std::uint16_t unit, std::uint16_t errorLow = 0) {
    FrameBytes f;
    f.year = 2024;
    f.month = 3;
    f.day = static_cast<std::uint8_t>(day);
    f.hour = static_cast<std::uint8_t>(hour);
    f.min = static_cast<std::uint8_t>(min);
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.unit = unit;
    f.errorLow = errorLow;
    return f;
}

// The month-13 frame counts as held and in its unit's figures, but not among valid timestamps or
// in first and last time. Unit 3 has 4 frames; the infinity is not finite, which leaves 2, −1 and
// 5: min −1, max 5, mean 2. Unit 7's NaN leaves 4.0 alone. Only the frame with error word 0x1a is
// an error frame.
TEST(SummarizeArchive, CountsTheHeldFramesAndFiguresPerUnitOverFiniteFlows) {
    FrameBytes invalid = Reading(14, 9, 0, 5.0f, 3);
    invalid.month = 13;
    const std::vector<FrameBytes> frames = {
        Reading(15, 10, 0, 2.0f, 3),
        Reading(14, 9, 30, -1.0f, 3, 0x1a),
        invalid,
        Reading(14, 9, 45, std::numeric_limits<float>::quiet_NaN(), 7),
        Reading(16, 0, 0, 4.0f, 7),
        Reading(14, 23, 0, std::numeric_limits<float>::infinity(), 3),
    };
    ArchiveImage image;
    Load(image, MakeArchive(32, frames));
    const ArchiveSummary s = SummarizeArchive(image, 32);
    EXPECT_EQ(s.frameLength, 32);
    EXPECT_EQ(s.framesHeld, 6u);
    EXPECT_EQ(s.validTimestamps, 5u);
    EXPECT_EQ(s.firstTime, FrameTime(Record(2024, 3, 14, 9, 30)));
    EXPECT_EQ(s.lastTime, FrameTime(Record(2024, 3, 16)));
    EXPECT_EQ(s.tally.Frames(), 6u);
    EXPECT_EQ(s.tally.ErrorFrames(), 1u);
    ASSERT_EQ(s.tally.Units().size(), 2u);
    const FlowFigures& unit3 = s.tally.Units()[0].flow;
    EXPECT_EQ(s.tally.Units()[0].unit, 3);
    EXPECT_EQ(unit3.frames, 4u);
    EXPECT_EQ(unit3.finite, 3u);
    EXPECT_EQ(unit3.min, -1.0);
    EXPECT_EQ(unit3.max, 5.0);
    EXPECT_EQ(unit3.Mean(), 2.0);
    const FlowFigures& unit7 = s.tally.Units()[1].flow;
    EXPECT_EQ(s.tally.Units()[1].unit, 7);
    EXPECT_EQ(unit7.frames, 2u);
    EXPECT_EQ(unit7.finite, 1u);
    EXPECT_EQ(unit7.Mean(), 4.0);
}

// Hour rows sort by start, then unit. The 14th's 9 o'clock hour gives unit 3 from 1.0 and 3.0,
// with mean 2 and one error frame from errorLow 1, and unit 7 from 8.0. The 15th's 10 o'clock hour
// gives 2.0 and 4.0, mean 3.
TEST(PeriodTable, RowsPerPeriodAndUnitInTimeOrderWhateverTheFrameOrder) {
    const std::vector<FrameBytes> frames = {
        Reading(15, 10, 5, 2.0f, 3),  Reading(14, 9, 30, 1.0f, 3, 1), Reading(15, 10, 55, 4.0f, 3),
        Reading(14, 9, 10, 8.0f, 7),  Reading(14, 9, 59, 3.0f, 3),    Reading(14, 23, 0, 6.0f, 3),
    };
    ArchiveImage image;
    Load(image, MakeArchive(20, frames));

    const std::vector<PeriodRow> hours = PeriodTable(image, 20, Period::Hour);
    const struct {
        std::int64_t start;
        std::uint16_t unit;
        std::uint32_t frames, errors;
        double min, mean, max;
    } expected[] = {
        {*FrameTime(Record(2024, 3, 14, 9)), 3, 2, 1, 1.0, 2.0, 3.0},
        {*FrameTime(Record(2024, 3, 14, 9)), 7, 1, 0, 8.0, 8.0, 8.0},
        {*FrameTime(Record(2024, 3, 14, 23)), 3, 1, 0, 6.0, 6.0, 6.0},
        {*FrameTime(Record(2024, 3, 15, 10)), 3, 2, 0, 2.0, 3.0, 4.0},
    };
    ASSERT_EQ(hours.size(), std::size(expected));
    for (std::size_t k = 0; k < hours.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(hours[k].start, expected[k].start);
        EXPECT_EQ(hours[k].unit, expected[k].unit);
        EXPECT_EQ(hours[k].flow.frames, expected[k].frames);
        EXPECT_EQ(hours[k].errorFrames, expected[k].errors);
        EXPECT_EQ(hours[k].flow.min, expected[k].min);
        EXPECT_EQ(hours[k].flow.Mean(), expected[k].mean);
        EXPECT_EQ(hours[k].flow.max, expected[k].max);
    }

    // By day, the 14th's three unit-3 frames merge into one row ahead of its unit-7 row, then the
    // 15th follows.
    const std::vector<PeriodRow> days = PeriodTable(image, 20, Period::Day);
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].start, *FrameTime(Record(2024, 3, 14)));
    EXPECT_EQ(days[0].flow.frames, 3u);
    EXPECT_EQ(days[1].unit, 7);
    EXPECT_EQ(days[2].start, *FrameTime(Record(2024, 3, 15)));
}

}  // namespace
}  // namespace flowarc
