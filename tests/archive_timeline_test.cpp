// Frames in time order, gaps, error runs and the frame nearest a time.

#include "archive/archive_timeline.h"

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

using test::Reading;
using test::RecordAt;
using test::T0;
using test::TimelineOf;

TEST(ArchiveTimeline, SortsByTimeStablyAndCountsWhatItLeavesOut) {
    std::vector<FrameRecord> records = {
        RecordAt(T0 + 20, 1.0f), RecordAt(T0 + 10, 2.0f), RecordAt(T0 + 10, 3.0f), RecordAt(T0 + 30, 4.0f),
        RecordAt(T0 + 15, 5.0f),
    };
    records.insert(records.begin() + 2, FrameRecord{});  // year 0: no valid timestamp
    const ArchiveTimeline t = ArchiveTimeline::FromRecords(records);
    EXPECT_EQ(t.FramesHeld(), 6u);
    EXPECT_EQ(t.InvalidTimestamps(), 1u);
    EXPECT_EQ(t.BackwardSteps(), 2u);  // 20 → 10 and 30 → 15
    ASSERT_EQ(t.Size(), 5u);
    const std::int64_t times[] = {10, 10, 15, 20, 30};
    const float flows[] = {2, 3, 5, 1, 4};
    const std::uint32_t numbers[] = {1, 3, 5, 0, 4};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(t.Times()[i], T0 + times[i]) << i;
        EXPECT_EQ(t.Flows()[i], flows[i]) << i;
        EXPECT_EQ(t.Words(i).number, numbers[i]) << i;
    }
}

TEST(ArchiveTimeline, GapsAreStepsLongerThanFiveTypicalStepsAndBreakTheLineLikeAUnitChange) {
    // Steps 10 s, a 51 s step (a gap), one of 50 s (not), then a change of unit.
    const ArchiveTimeline t = TimelineOf({{0, 1}, {10, 1}, {20, 1}, {71, 1}, {81, 1}, {131, 1}, {141, 1, 4},
                                          {151, 1, 4}, {161, 1, 4}, {171, 1, 4}});
    EXPECT_EQ(t.TypicalStep(), 10);
    ASSERT_EQ(t.Gaps().size(), 1u);
    EXPECT_EQ(t.Gaps()[0].first, T0 + 20);
    EXPECT_EQ(t.Gaps()[0].last, T0 + 71);
    EXPECT_EQ(t.UnitStarts(), std::vector<std::size_t>{6});
    for (std::size_t i = 0; i < t.Size(); ++i) EXPECT_EQ(t.BreakBefore(i), i == 3 || i == 6) << i;
}

// The typical step against every positive step sorted, for a meter of one
// step, of a few and of many different ones, with equal times and steps back.
TEST(ArchiveTimeline, TypicalStepIsTheMedianOfThePositiveSteps) {
    const struct {
        const char* name;
        std::vector<std::int64_t> steps;  // between one frame's time and the next
    } cases[] = {
        {"one step", std::vector<std::int64_t>(50, 60)},
        {"two steps, as many of each", {10, 20, 10, 20}},
        {"the larger just past half", {10, 20, 20, 10, 20}},
        {"equal times are no steps", {0, 0, 0, 0, 5, 7, 7}},
        {"all times equal", {0, 0, 0}},
        {"a step back", {10, 10, -15, 10, 30, 30}},
        {"eight steps", {1, 2, 3, 4, 5, 6, 7, 8, 8, 8}},
        {"nine steps", {9, 1, 8, 2, 7, 3, 6, 4, 5, 5, 5}},
        {"many steps after a few", {60, 60, 60, 60, 60, 60, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        std::vector<Reading> readings{{0, 1}};
        for (const std::int64_t step : c.steps) readings.push_back({readings.back().time + step, 1});
        const ArchiveTimeline t = TimelineOf(readings);
        std::vector<std::int64_t> positive;
        for (std::size_t i = 1; i < t.Size(); ++i) {
            if (t.Times()[i] > t.Times()[i - 1]) positive.push_back(t.Times()[i] - t.Times()[i - 1]);
        }
        std::sort(positive.begin(), positive.end());
        EXPECT_EQ(t.TypicalStep(), positive.empty() ? 0 : positive[positive.size() / 2]) << c.name;
    }
}

// Times worked out once a date are those of each frame alone, through dates
// that do not exist and back.
TEST(ArchiveTimeline, FrameTimesOneAfterAnotherAsEachAlone) {
    const FrameRecord records[] = {
        {9, 0, 0, 14, 3, 2024},  {23, 59, 59, 14, 3, 2024}, {24, 0, 0, 14, 3, 2024}, {0, 0, 0, 15, 3, 2024},
        {0, 60, 0, 15, 3, 2024}, {0, 0, 60, 15, 3, 2024},   {0, 0, 0, 29, 2, 2023},  {0, 0, 0, 29, 2, 2024},
        {1, 0, 0, 29, 2, 2024},  {0, 0, 0, 0, 3, 2024},     {0, 0, 0, 1, 0, 2024},   {0, 0, 0, 1, 13, 2024},
        {0, 0, 0, 1, 1, 0},      {0, 0, 0, 1, 1, 1},        {0, 0, 0, 31, 12, 9999}, {0, 0, 0, 1, 1, 10000},
        {0, 0, 0, 0, 255, 65535}, {5, 0, 0, 14, 3, 2024},   {0, 0, 0, 0, 0, 0},      {5, 5, 5, 14, 3, 2024},
    };
    FrameTimes times;
    for (const FrameRecord& r : records) {
        EXPECT_EQ(times(r), FrameTime(r)) << int{r.Day} << "." << int{r.Month} << "." << r.Year << " " << int{r.Hour}
                                          << ":" << int{r.Min} << ":" << int{r.Sec};
    }
}

TEST(ArchiveTimeline, ErrorRunsAreNeighboursInTimeAndAGapEndsOne) {
    const ArchiveTimeline t = TimelineOf({{0, 1, 3, 1}, {1, 1, 3, 2}, {2, 1}, {3, 1, 3, 4}, {4, 1}, {5, 1, 3, 1},
                                          {6, 1, 3, 1}, {60, 1, 3, 1}, {61, 1, 3, 1}, {62, 1}});
    ASSERT_EQ(t.ErrorRuns().size(), 4u);
    const std::int64_t expected[][2] = {{0, 1}, {3, 3}, {5, 6}, {60, 61}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(t.ErrorRuns()[k].first, T0 + expected[k][0]) << k;
        EXPECT_EQ(t.ErrorRuns()[k].last, T0 + expected[k][1]) << k;
    }
}

TEST(ArchiveTimeline, NearestFrameToATime) {
    const ArchiveTimeline t = TimelineOf({{0, 1}, {10, 2}, {10, 3}, {20, 4}});
    const struct {
        double at;
        std::size_t nearest;
    } cases[] = {{-100, 0}, {0, 0}, {4.9, 0}, {5, 0}, {5.1, 1}, {10, 1}, {14.9, 1}, {15.1, 3}, {1e9, 3}};
    for (const auto& c : cases) EXPECT_EQ(t.Nearest(static_cast<double>(T0) + c.at), c.nearest) << c.at;
}

}  // namespace
}  // namespace flowarc
