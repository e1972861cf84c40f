// Frames in time order, gaps, error runs and the frame nearest a time.

#include "archive/archive_timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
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

// The time line as its comments define it, frame by frame with nothing
// gathered on the way: every valid frame sorted stably, every positive step
// sorted for the median, then one frame at a time.
struct PlainTimeline {
    std::vector<std::int64_t> times;
    std::vector<float> flows;
    std::vector<FrameWords> words;
    std::uint32_t backward = 0;
    std::int64_t step = 0;
    std::vector<TimeSpan> gaps, errorRuns;
    std::vector<std::size_t> unitStarts;
    std::vector<bool> breaks;
    std::size_t finite = 0;
    double min = 0, max = 0;
};

PlainTimeline PlainTimelineOf(const std::vector<FrameRecord>& records) {
    struct Frame {
        std::int64_t time;
        FrameRecord record;
        std::uint32_t number;
    };
    std::vector<Frame> frames;
    PlainTimeline p;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto time = FrameTime(records[i]);
        if (!time) continue;
        if (!frames.empty() && *time < frames.back().time) ++p.backward;
        frames.push_back({*time, records[i], static_cast<std::uint32_t>(i)});
    }
    std::stable_sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.time < b.time; });
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i].time > frames[i - 1].time) steps.push_back(frames[i].time - frames[i - 1].time);
    }
    std::sort(steps.begin(), steps.end());
    p.step = steps.empty() ? 0 : steps[steps.size() / 2];
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameRecord& r = frames[i].record;
        p.times.push_back(frames[i].time);
        p.flows.push_back(r.flow);
        p.words.push_back({frames[i].number, r.errorHigh, r.errorLow, r.state, r.unit});
        const bool gap = i > 0 && p.step > 0 && frames[i].time - frames[i - 1].time > GapFactor * p.step;
        if (gap) p.gaps.push_back({frames[i - 1].time, frames[i].time});
        const bool unitChange = i > 0 && r.unit != frames[i - 1].record.unit;
        if (unitChange) p.unitStarts.push_back(i);
        p.breaks.push_back(gap || unitChange);
        const bool error = r.errorHigh != 0 || r.errorLow != 0;
        const bool errorBefore = i > 0 && (frames[i - 1].record.errorHigh != 0 || frames[i - 1].record.errorLow != 0);
        if (error && errorBefore && !gap) {
            p.errorRuns.back().last = frames[i].time;
        } else if (error) {
            p.errorRuns.push_back({frames[i].time, frames[i].time});
        }
        if (std::isfinite(r.flow)) {
            p.min = p.finite == 0 ? r.flow : std::min<double>(p.min, r.flow);
            p.max = p.finite == 0 ? r.flow : std::max<double>(p.max, r.flow);
            ++p.finite;
        }
    }
    return p;
}

void ExpectTimeline(const ArchiveTimeline& t, const PlainTimeline& p, std::uint32_t held, const std::string& where) {
    EXPECT_EQ(t.FramesHeld(), held) << where;
    ASSERT_EQ(t.Size(), p.times.size()) << where;
    EXPECT_EQ(t.BackwardSteps(), p.backward) << where;
    EXPECT_EQ(t.TypicalStep(), p.step) << where;
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < t.Size() && wrong < 5; ++i) {
        const FrameWords& w = t.Words(i);
        const FrameWords& e = p.words[i];
        const bool same = t.Times()[i] == p.times[i] && bits(t.Flows()[i]) == bits(p.flows[i]) &&
                          w.number == e.number && w.errorHigh == e.errorHigh && w.errorLow == e.errorLow &&
                          w.state == e.state && w.unit == e.unit && t.BreakBefore(i) == p.breaks[i];
        if (!same) ++wrong;
        EXPECT_TRUE(same) << where << ", frame " << i << " of the time order";
    }
    const auto spans = [](const std::vector<TimeSpan>& v) {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (const TimeSpan& s : v) out.emplace_back(s.first, s.last);
        return out;
    };
    EXPECT_EQ(spans(t.Gaps()), spans(p.gaps)) << where;
    EXPECT_EQ(spans(t.ErrorRuns()), spans(p.errorRuns)) << where;
    EXPECT_EQ(t.UnitStarts(), p.unitStarts) << where;
    EXPECT_EQ(t.FiniteFlows(), p.finite) << where;
    if (p.finite != 0) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.MinFlow()), std::bit_cast<std::uint64_t>(p.min)) << where;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(t.MaxFlow()), std::bit_cast<std::uint64_t>(p.max)) << where;
    }
}

// Archives in order and out of it, with gaps, equal times and frames of no
// valid time: read from an archive's bytes at frame lengths that hold every
// field (64, 20) and one that cuts the state and the unit (16), and from
// decoded records, each the same as the plain time line to the bit.
TEST(ArchiveTimeline, AsThePlainTimelineFrameByFrame) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        // A third in order with no gap, as a meter writes: nothing to sort or split.
        const std::vector<FrameRecord> records = test::RandomFrames(seed, seed % 5 == 0 ? 40 : 3000, seed % 3 != 0);
        const std::string where = "seed " + std::to_string(seed);
        ExpectTimeline(ArchiveTimeline::FromRecords(records), PlainTimelineOf(records),
                       static_cast<std::uint32_t>(records.size()), where + ", records");
        std::vector<test::FrameBytes> frames;
        for (const FrameRecord& r : records) frames.push_back(test::BytesOf(r));
        for (const std::uint16_t length : {std::uint16_t{64}, std::uint16_t{20}, std::uint16_t{16}}) {
            const std::string bytes = test::MakeArchive(length, frames);
            ArchiveImage image;
            image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            std::vector<FrameRecord> decoded;
            const std::uint32_t held = FramesHeld(image, length);
            for (std::uint32_t i = 0; i < held; ++i) decoded.push_back(image.DecodeFrame(i, length));
            ExpectTimeline(ArchiveTimeline::Read(image, length), PlainTimelineOf(decoded), held,
                           where + ", frame length " + std::to_string(length));
        }
    }
}

// The time line's arrays: small ones from the heap, large ones mapped and,
// once freed, kept for the next of their size. Each live array its own,
// whole, however many there are and in whatever order they are freed.
TEST(LargeArrays, EachLiveArrayItsOwnWholeAndFreedOnesUsedAgain) {
    const std::size_t sizes[] = {1000, (256 << 10) - 1, 256 << 10, (1 << 20) + 3, 2 << 20, (5 << 20) + 1};
    for (int round = 0; round < 3; ++round) {
        std::vector<std::pair<std::uint8_t*, std::size_t>> live;
        for (const std::size_t size : sizes) {
            // More of each size than are kept.
            for (int k = 0; k < 5; ++k) {
                auto* p = static_cast<std::uint8_t*>(AllocateLarge(size));
                std::fill(p, p + size, static_cast<std::uint8_t>(live.size() + 1));
                live.emplace_back(p, size);
            }
        }
        for (std::size_t k = 0; k < live.size(); ++k) {
            const auto [p, size] = live[k];
            const auto other = std::find_if(p, p + size, [&](std::uint8_t b) { return b != k + 1; });
            EXPECT_EQ(other, p + size) << "round " << round << ", array " << k << " of " << size << " bytes";
        }
        // Freed from the middle out, so that what is kept is not what was last made.
        for (std::size_t k = 0; k < live.size(); ++k) {
            const auto [p, size] = live[(k * 7) % live.size()];
            FreeLarge(p, size);
        }
    }
    // A full archive's times through a vector of them, copied and moved.
    LargeVector<std::int64_t> times;
    for (std::int64_t i = 0; i < 131'071; ++i) times.push_back(3 * i);
    LargeVector<std::int64_t> copy = times;
    const LargeVector<std::int64_t> moved = std::move(times);
    copy.resize(100'000);
    EXPECT_EQ(copy.back(), 3 * 99'999);
    EXPECT_EQ(moved.size(), 131'071u);
    EXPECT_EQ(moved.back(), 3 * 131'070);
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
