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
