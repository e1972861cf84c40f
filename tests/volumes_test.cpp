/*
 * Tests how volume figures are worked out from an archive time line. The figures are per-code
 * totals and per-hour or per-day rows of forward and reverse volume, seconds with and without
 * data, and extreme flows with their times. Table cases with hand-worked numbers pin down how each
 * frame's time is split at period edges, gaps, NaN and error frames. PlainVolumes, a literal
 * reference, is compared bit for bit on random archives, and the one-pass readers working from the
 * archive image are checked against the time line. The last tests cover parsing unit assignments
 * and reading and writing the units file.
 */
#include "archive/volumes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include "presenter/messages.h"
#include "text/time_text.h"
#include "timeline_fixture.h"

namespace flowarc {
namespace {

using test::NaN;
using test::Reading;
using test::T0;

// 3 in м3/ч, 4 in л/с; 5 has none.
VolumeSettings Settings(int dayStart = 0) {
    // The number after the names is the time unit's length in seconds, by which summed flow-times
    // are divided: 6 м3/ч for 60 s gives 6·60/3600 = 0.1 м3. dayStart is the hour at which each
    // day begins.
    return {{{3, {"м3", "ч", 3600}}, {4, {"л", "с", 1}}}, dayStart};
}

// Readings every 60 s from a start, one flow, code 3.
std::vector<Reading> Minutes(std::int64_t from, int n, float flow, std::uint16_t unit = 3) {
    std::vector<Reading> r;
    // Each reading is 60 s after the one before, so a run of n frames stands for n·60 s once the
    // last frame takes the typical step of 60 s.
    for (int i = 0; i < n; ++i) r.push_back({from + 60 * i, flow, unit});
    return r;
}
// Joins two runs so a case can put a gap, a change of code or a change of flow between them. Times
// are kept as given, so the result may be out of order or have equal times.
std::vector<Reading> operator+(std::vector<Reading> a, const std::vector<Reading>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One expected row, checked by ExpectFigures. Volumes are in the code's volume unit, with reverse
// as a positive amount, and seconds are counted with and without data.
struct Expected {
    std::string start;  // of a period; empty for a code's total
    std::uint16_t unit;
    double forward, reverse;
    std::int64_t with, without;
};

// Seconds after T0 (14.03.2024 09:00) of a time on another day.
std::int64_t At(int year, int month, int day, int hour) {
    // Builds the record of that hour with zero minutes and seconds and takes its time. The result
    // is negative for dates before T0, as with 1920.
    return *FrameTime(FrameRecord{static_cast<std::uint8_t>(hour), 0, 0, static_cast<std::uint8_t>(day),
                                  static_cast<std::uint8_t>(month), static_cast<std::uint16_t>(year)}) -
           T0;
}

// One frame an hour with the Reading's default code, which the expected rows show as 3. Used where
// days, not hours, are split.
std::vector<Reading> Hourly(std::int64_t from, int n, float flow) {
    std::vector<Reading> r;
    for (int i = 0; i < n; ++i) r.push_back({from + 3600 * i, flow});
    return r;
}

void ExpectFigures(const VolumeFigures& v, const Expected& e, const std::string& where) {
    // Volumes are floating-point sums, so they are compared to a relative 1e-12, or to an absolute
    // 1e-12 where the expected value is below 1; seconds are compared exactly.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b)); };
    EXPECT_TRUE(near(v.forward, e.forward)) << where << ": forward " << v.forward << ", expected " << e.forward;
    EXPECT_TRUE(near(v.reverse, e.reverse)) << where << ": reverse " << v.reverse << ", expected " << e.reverse;
    EXPECT_EQ(v.secondsWithData, e.with) << where;
    EXPECT_EQ(v.secondsWithoutData, e.without) << where;
}

void ExpectSameFigures(const VolumeFigures& a, const VolumeFigures& b, const std::string& where) {
    // There is no tolerance here, volumes and extremes included: two computations pass only if
    // they agree to the bit.
    EXPECT_EQ(a.forward, b.forward) << where;
    EXPECT_EQ(a.reverse, b.reverse) << where;
    EXPECT_EQ(a.secondsWithData, b.secondsWithData) << where;
    EXPECT_EQ(a.secondsWithoutData, b.secondsWithoutData) << where;
    EXPECT_EQ(a.framesWithData, b.framesWithData) << where;
    EXPECT_EQ(a.min, b.min) << where;
    EXPECT_EQ(a.max, b.max) << where;
    EXPECT_EQ(a.minTime, b.minTime) << where;
    EXPECT_EQ(a.maxTime, b.maxTime) << where;
}

void ExpectSameVolumes(const Volumes& a, const Volumes& b, const std::string& where) {
    // Compares whole results in turn: period kind, whether rows were omitted, the period count,
    // the codes in order, then the rows in order. Each row is labeled with its start for the
    // failure message.
    EXPECT_EQ(a.period, b.period) << where;
    EXPECT_EQ(a.periodsOmitted, b.periodsOmitted) << where;
    EXPECT_EQ(a.periodCount, b.periodCount) << where;
    // ASSERT, so that the loop below never indexes past the shorter list.
    ASSERT_EQ(a.codes.size(), b.codes.size()) << where;
    for (std::size_t k = 0; k < a.codes.size(); ++k) {
        EXPECT_EQ(a.codes[k].unit, b.codes[k].unit) << where;
        ExpectSameFigures(a.codes[k].figures, b.codes[k].figures, where + ", total");
    }
    ASSERT_EQ(a.periods.size(), b.periods.size()) << where;
    for (std::size_t k = 0; k < a.periods.size(); ++k) {
        EXPECT_EQ(a.periods[k].start, b.periods[k].start) << where;
        EXPECT_EQ(a.periods[k].unit, b.periods[k].unit) << where;
        ExpectSameFigures(a.periods[k].figures, b.periods[k].figures,
                          where + ", " + IsoDateTimeText(a.periods[k].start));
    }
}

// Each case lists readings and the rows they must give. Hour edge case: frames every 600 s from
// 09:05, so the 09:55 frame stands for 09:55–10:05. 3300 s fall in the 09:00 hour, giving
// 4.5·3300/3600 = 4.125, and 300 s fall in the 10:00 hour, giving 0.375.
TEST(Volumes, ByConstructionTotalsAndPeriods) {
    // Gap case: frames at 09:00, 09:01 and 09:02, then 09:30 and 09:31. The 1680 s step after
    // 09:02 counts as a gap, so that frame stands for 60 s and the other 1620 s are without data.
    // Five frames of 60 s give 300 s and 6·300/3600 = 0.5.
    const struct {
        const char* name;
        std::vector<Reading> readings;
        // NaN and error case: of ten frames a minute apart, two are NaN and two carry the error
        // flag in their fourth field. The 6 frames with data give 360 s and 0.6; the 4 without
        // give 240 s.
        Period period;
        // Hour at which each day begins. With 10, frames at 09:30 and 10:30 stand for 09:30 to
        // 11:30: the first 1800 s fall in the day begun 13.03 at 10:00, giving 0.5, and the other
        // 5400 s in the next, giving 1.5. With 0, all 7200 s fall on 14.03.
        int dayStart;
        // Equal-times case: the first frame at 09:01 stands for 0 s, so its 100 adds nothing.
        // (6·60 + 12·60 + 6·60)/3600 = 0.4 over 180 s.
        std::vector<Expected> expected;  // totals first, then every period in order
    } cases[] = {
        // 6 м3/ч for two whole hours: the last frame stands for its minute.
        {"steady flow over whole hours", Minutes(0, 120, 6), Period::Hour, 0,
         {{"", 3, 12, 0, 7200, 0},
          {"2024-03-14T09:00:00", 3, 6, 0, 3600, 0},
          {"2024-03-14T10:00:00", 3, 6, 0, 3600, 0}}},
        // Every 10 minutes from 09:05: the frame of 09:55 is split at 10:00.
        {"hour edge inside a frame's time",
         {{300, 4.5}, {900, 4.5}, {1500, 4.5}, {2100, 4.5}, {2700, 4.5}, {3300, 4.5}}, Period::Hour, 0,
         {{"", 3, 4.5, 0, 3600, 0},
          {"2024-03-14T09:00:00", 3, 4.125, 0, 3300, 0},
          {"2024-03-14T10:00:00", 3, 0.375, 0, 300, 0}}},
        // Hourly from 09:30: days from 10:00 split the first frame's hour.
        {"day start of 10", Hourly(1800, 2, 1), Period::Day, 10,
         {{"", 3, 2, 0, 7200, 0},
          {"2024-03-13T10:00:00", 3, 0.5, 0, 1800, 0},
          {"2024-03-14T10:00:00", 3, 1.5, 0, 5400, 0}}},
        {"day start of 0", Hourly(1800, 2, 1), Period::Day, 0,
         {{"", 3, 2, 0, 7200, 0}, {"2024-03-14T00:00:00", 3, 2, 0, 7200, 0}}},
        // 09:00–09:02, then 09:30, 09:31: the 09:02 frame stands for a
        // minute, the 27 after it are without data.
        {"a gap", Minutes(0, 3, 6) + Minutes(1800, 2, 6), Period::Hour, 0,
         {{"", 3, 0.5, 0, 300, 1620}, {"2024-03-14T09:00:00", 3, 0.5, 0, 300, 1620}}},
        // A gap over a whole day: the day without data is listed.
        {"a day without data", Minutes(At(2024, 3, 14, 23) + 57 * 60, 3, 6) + Minutes(At(2024, 3, 16, 0), 2, 6),
         Period::Day, 0,
         {{"", 3, 0.5, 0, 300, 86'400},
          {"2024-03-14T00:00:00", 3, 0.3, 0, 180, 0},
          {"2024-03-15T00:00:00", 3, 0, 0, 0, 86'400},
          {"2024-03-16T00:00:00", 3, 0.2, 0, 120, 0}}},
        {"NaN and error runs",
         {{0, 6}, {60, 6}, {120, 6}, {180, NaN}, {240, NaN}, {300, 6}, {360, 6, 3, 1}, {420, 6, 3, 1}, {480, 6},
          {540, 6}},
         Period::Hour, 0,
         {{"", 3, 0.6, 0, 360, 240}, {"2024-03-14T09:00:00", 3, 0.6, 0, 360, 240}}},
        {"back-flow", Minutes(0, 5, 6) + Minutes(300, 5, -3), Period::Hour, 0,
         {{"", 3, 0.5, 0.25, 600, 0}, {"2024-03-14T09:00:00", 3, 0.5, 0.25, 600, 0}}},
        // Code 3 in м3/ч, then code 4 in л/с: each its own volume and time.
        {"a change of code", Minutes(0, 5, 6) + Minutes(300, 5, 2, 4), Period::Hour, 0,
         {{"", 3, 0.5, 0, 300, 0},
          {"", 4, 600, 0, 300, 0},
          {"2024-03-14T09:00:00", 3, 0.5, 0, 300, 0},
          {"2024-03-14T09:00:00", 4, 600, 0, 300, 0}}},
        // Of two frames at 09:01 the first stands for no time.
        {"equal times", {{0, 6}, {60, 100}, {60, 12}, {120, 6}}, Period::Hour, 0,
         {{"", 3, 0.4, 0, 180, 0}, {"2024-03-14T09:00:00", 3, 0.4, 0, 180, 0}}},
        {"frames out of order", std::vector<Reading>{{3540, 6}, {60, 6}, {0, 6}} + Minutes(120, 57, 6), Period::Hour, 0,
         {{"", 3, 6, 0, 3600, 0}, {"2024-03-14T09:00:00", 3, 6, 0, 3600, 0}}},
        // Hourly from 28.02.2024 22:00 to 01.03 01:00, the last frame to 02:00.
        {"a leap day", Hourly(At(2024, 2, 28, 22), 28, 1), Period::Day, 0,
         {{"", 3, 28, 0, 28 * 3600, 0},
          {"2024-02-28T00:00:00", 3, 2, 0, 7200, 0},
          {"2024-02-29T00:00:00", 3, 24, 0, 86'400, 0},
          {"2024-03-01T00:00:00", 3, 2, 0, 7200, 0}}},
        // Code 5 has no unit: its frames are no one's time.
        {"a code without a unit", Minutes(0, 5, 6) + Minutes(300, 5, 6, 5), Period::Hour, 0,
         {{"", 3, 0.5, 0, 300, 0}, {"2024-03-14T09:00:00", 3, 0.5, 0, 300, 0}}},
        {"only codes without a unit", Minutes(0, 5, 6, 5), Period::Hour, 0, {}},
    };
    // Totals come first in v.codes, then every row of v.periods. k walks the expected list across
    // both, so a missing or extra row fails at its place.
    for (const auto& c : cases) {
        const ArchiveTimeline timeline = test::TimelineOf(c.readings);
        const Volumes v = ComputeVolumes(timeline, Settings(c.dayStart), c.period);
        std::size_t k = 0;
        for (const CodeVolume& code : v.codes) {
            ASSERT_LT(k, c.expected.size()) << c.name;
            ASSERT_EQ(c.expected[k].start, "") << c.name;
            EXPECT_EQ(code.unit, c.expected[k].unit) << c.name;
            ExpectFigures(code.figures, c.expected[k], std::string(c.name) + ", total");
            ++k;
        }
        // None of these cases spans enough periods to have its rows left out.
        ASSERT_FALSE(v.periodsOmitted) << c.name;
        for (const PeriodVolume& p : v.periods) {
            ASSERT_LT(k, c.expected.size()) << c.name << ": a period more, " << IsoDateTimeText(p.start);
            EXPECT_EQ(IsoDateTimeText(p.start), c.expected[k].start) << c.name;
            EXPECT_EQ(p.unit, c.expected[k].unit) << c.name;
            ExpectFigures(p.figures, c.expected[k], std::string(c.name) + ", " + c.expected[k].start);
            ++k;
        }
        EXPECT_EQ(k, c.expected.size()) << c.name;
        // Rows are listed for every period from the first to the last, once per code, even where a
        // code has no frame in it, as the day without data shows.
        EXPECT_EQ(v.periodCount * v.codes.size(), v.periods.size()) << c.name;

        // The workbook's hours and days in one pass: each as it is alone.
        const HourAndDayVolumes both = ComputeHourAndDayVolumes(timeline, Settings(c.dayStart));
        // The other kind of period is worked out on its own, so the combined call can be checked
        // against both kinds.
        const Period other = c.period == Period::Hour ? Period::Day : Period::Hour;
        const Volumes otherAlone = ComputeVolumes(timeline, Settings(c.dayStart), other);
        // Each kind is compared with the matching half of the combined result.
        for (const auto& [kind, alone] : {std::pair{c.period, v}, {other, otherAlone}}) {
            ExpectSameVolumes(kind == Period::Hour ? both.hours : both.days, alone, c.name);
        }
    }
}

// Extremes come only from frames with data, and their times are absolute, T0 plus the offset.
// Frames 60 and 3660 tie at -3: the total keeps the first, and each hour keeps its own.
TEST(Volumes, MinimumAndMaximumOfTheFramesWithDataAndTheirTimes) {
    // The NaN and the error frame's 50 are no data; of the two minima the first counts.
    const ArchiveTimeline timeline = test::TimelineOf(
        {{0, 6}, {60, -3}, {120, NaN}, {180, 50, 3, 1}, {3600, 7}, {3660, -3}, {3720, 9}});
    const Volumes v = ComputeVolumes(timeline, Settings(), Period::Hour);
    ASSERT_EQ(v.codes.size(), 1u);
    const VolumeFigures& total = v.codes[0].figures;
    // Of seven frames, dropping the NaN and the error frame leaves five.
    EXPECT_EQ(total.framesWithData, 5u);
    EXPECT_EQ(total.min, -3);
    EXPECT_EQ(total.minTime, T0 + 60);
    EXPECT_EQ(total.max, 9);
    EXPECT_EQ(total.maxTime, T0 + 3720);
    // Frames 0 to 180 fall in the 09:00 hour and 3600 to 3720 in the 10:00 one, so there are two
    // rows for one code.
    ASSERT_EQ(v.periods.size(), 2u);
    EXPECT_EQ(v.periods[0].figures.framesWithData, 2u);
    EXPECT_EQ(v.periods[0].figures.max, 6);
    EXPECT_EQ(v.periods[0].figures.maxTime, T0);
    EXPECT_EQ(v.periods[1].figures.min, -3);
    EXPECT_EQ(v.periods[1].figures.minTime, T0 + 3660);
}

TEST(Volumes, PeriodsSumToTheTotalsAndARangeOfTheTimeLineIsItsOwn) {
    // Uneven steps, a gap, a change of code and back-flow over three days.
    std::vector<Reading> readings;
    std::int64_t t = 0;
    for (int i = 0; i < 3000; ++i) {
        // Steps run from 60 to 109 s, since (i·37) % 50 runs 0..49. One step of 7 hours comes
        // before frame 1500.
        t += i == 1500 ? 7 * 3600 : 60 + (i * 37) % 50;
        // Flows run from -50/7 to 149/7 in a fixed scramble, so both forward and reverse volumes
        // appear. Frames from 2000 on change to code 4.
        readings.push_back({t, static_cast<float>((i * 7919) % 200 - 50) / 7.0f, i < 2000 ? std::uint16_t{3} : std::uint16_t{4}});
    }
    const ArchiveTimeline timeline = test::TimelineOf(readings);
    for (const Period period : {Period::Hour, Period::Day}) {
        const Volumes v = ComputeVolumes(timeline, Settings(7), period);
        ASSERT_EQ(v.codes.size(), 2u);
        for (std::size_t c = 0; c < 2; ++c) {
            double forward = 0, reverse = 0;
            std::int64_t with = 0, without = 0;
            for (const PeriodVolume& p : v.periods) {
                if (p.unit != v.codes[c].unit) continue;
                forward += p.figures.forward;
                reverse += p.figures.reverse;
                with += p.figures.secondsWithData;
                without += p.figures.secondsWithoutData;
            }
            const VolumeFigures& total = v.codes[c].figures;
            // The rows are summed here in their own order, so only near equality is asked of
            // volumes. Seconds are whole numbers and must match exactly.
            EXPECT_NEAR(forward, total.forward, 1e-9 * total.forward);
            EXPECT_NEAR(reverse, total.reverse, 1e-9 * total.reverse);
            EXPECT_EQ(with, total.secondsWithData);
            EXPECT_EQ(without, total.secondsWithoutData);
        }
    }
    // Frames 100 to 199 alone, as if there were no others: frame 199, the
    // last, stands for the whole time line's typical step.
    const Volumes part = ComputeVolumes(timeline, Settings(), std::nullopt, 100, 200);
    ASSERT_EQ(part.codes.size(), 1u);
    const std::int64_t step = timeline.TypicalStep();
    double forward = 0;
    // Repeats the rule by hand: each frame stands for the time to the next, divided by 3600 for
    // м3/ч, and only positive flows add forward volume. Frames 100–199 lie before the 7-hour step,
    // so no gap enters.
    for (std::size_t i = 100; i < 200; ++i) {
        const double flow = timeline.Flows()[i];
        const std::int64_t own = i == 199 ? step : timeline.Times()[i + 1] - timeline.Times()[i];
        if (flow > 0) forward += flow * static_cast<double>(own) / 3600;
    }
    EXPECT_NEAR(part.codes[0].figures.forward, forward, 1e-12 * forward);
    // Frames 100 to 199 cover from frame 100's time to frame 199's time plus one typical step.
    EXPECT_EQ(part.codes[0].figures.secondsWithData, timeline.Times()[199] - timeline.Times()[100] + step);
}

// The rule taken literally: each frame's time cut at every period edge it
// crosses, one piece at a time, and summed by period and code in a map.
Volumes PlainVolumes(const ArchiveTimeline& t, const VolumeSettings& settings, std::optional<Period> period,
                     std::size_t begin, std::size_t end) {
    Volumes v;
    v.period = period;
    // An end past the time line is clipped, so callers may pass any bound.
    end = std::min(end, t.Size());
    // With an empty range only period is set; codes and rows stay empty.
    if (begin >= end) return v;
    std::map<std::uint16_t, VolumeFigures> totals;
    // Rows are keyed by period start and code. The map yields them in time, then code order, and
    // makes a zero row on first use.
    std::map<std::pair<std::int64_t, std::uint16_t>, VolumeFigures> rows;
    const std::int64_t length = period == Period::Hour ? 3600 : 86'400;
    // length and origin matter only when period is set. The hour grid starts at time 0; the day
    // grid starts dayStartHour·3600 after it.
    const std::int64_t origin = period == Period::Day ? settings.dayStartHour * 3600 : 0;
    const auto startOf = [&](std::int64_t time) {
        // Integer division truncates toward zero, so for a time before the origin k is one too
        // high and is stepped down. Example: time −100 with length 3600 gives k 0, then −1, so
        // start is −3600.
        std::int64_t k = (time - origin) / length;
        if (k * length > time - origin) --k;
        return k * length + origin;
    };
    const auto add = [](VolumeFigures& f, bool data, float flow, std::int64_t seconds) {
        // Pieces of zero length, as for the first of two equal times, add nothing, not even to the
        // time without data.
        if (seconds <= 0) return;
        if (!data) {
            f.secondsWithoutData += seconds;
            return;
        }
        f.secondsWithData += seconds;
        // Volume is in flow unit times seconds; the division by the unit's seconds comes after all
        // pieces are summed. Reverse is kept positive by subtracting a negative volume.
        const double volume = static_cast<double>(flow) * static_cast<double>(seconds);
        if (flow > 0) f.forward += volume;
        if (flow < 0) f.reverse -= volume;
    };
    const auto extreme = [](VolumeFigures& f, float flow, std::int64_t time) {
        // The first frame with data sets both extremes. After that only a strictly lower or higher
        // flow replaces them, so ties keep the earliest time.
        if (f.framesWithData == 0 || flow < f.min) f.min = flow, f.minTime = time;
        if (f.framesWithData == 0 || flow > f.max) f.max = flow, f.maxTime = time;
        ++f.framesWithData;
    };
    // The typical step stands in for a frame's own time when it has no next frame in the range.
    const std::int64_t step = t.TypicalStep();
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint16_t unit = t.Words(i).unit;
        // Frames of a code without a unit are skipped whole: they add no volume and no time with
        // or without data.
        if (!settings.units.contains(unit)) continue;
        const std::int64_t time = t.Times()[i];
        std::int64_t own = step, beyond = 0;
        if (i + 1 < end) {
            const std::int64_t next = t.Times()[i + 1] - time;
            // A step over GapFactor typical steps is a gap: the frame stands for one typical step
            // and the rest is time without data. Otherwise the frame stands for the whole step,
            // which is zero for equal times.
            if (step > 0 && next > GapFactor * step) {
                beyond = next - step;
            } else {
                own = next;
            }
        }
        const float flow = t.Flows()[i];
        // NaN, infinite or error-flagged flows count as time without data and set no extreme.
        const bool data = std::isfinite(flow) && !t.Error(i);
        VolumeFigures& total = totals[unit];
        add(total, data, flow, own);
        total.secondsWithoutData += beyond;
        if (data) extreme(total, flow, time);
        if (!period) continue;
        // Extremes go to the row of the period holding the frame's time, even when the frame's
        // time runs into later periods.
        if (data) extreme(rows[{startOf(time), unit}], flow, time);
        // The frame's own time, with its data flag, and then the gap after it, without data, are
        // cut at each period edge. A frame at 3300 s owning 600 s gives 300 s to the hour at 0 and
        // 300 s to the hour at 3600.
        for (auto [from, seconds, withData] : {std::tuple{time, own, data}, {time + own, beyond, false}}) {
            while (seconds > 0) {
                const std::int64_t start = startOf(from);
                const std::int64_t piece = std::min(seconds, start + length - from);
                add(rows[{start, unit}], withData, flow, piece);
                from += piece;
                seconds -= piece;
            }
        }
    }
    // Codes come out in ascending order, as the map keeps them, each with its flow unit.
    for (auto& [unit, figures] : totals) v.codes.push_back({unit, settings.units.at(unit), figures});
    for (CodeVolume& c : v.codes) {
        c.figures.forward /= static_cast<double>(c.flowUnit.seconds);
        c.figures.reverse /= static_cast<double>(c.flowUnit.seconds);
    }
    // Without periods, or with no code that has a unit, no rows are listed.
    if (!period || v.codes.empty()) return v;
    const std::int64_t first = startOf(t.Times()[begin]);
    // The last row is the period holding the last second the last frame stands for. A frame at
    // 3540 with a 60 s step ends at 3599, still the 09:00 hour, so no empty 10:00 row follows. The
    // max with 1 keeps a zero step from reaching back before the frame.
    const std::int64_t last = startOf(t.Times()[end - 1] + std::max<std::int64_t>(step, 1) - 1);
    // Every period from first to last is listed, so the count is the span in lengths plus one.
    v.periodCount = static_cast<std::size_t>((last - first) / length + 1);
    for (std::int64_t start = first; start <= last; start += length) {
        for (const CodeVolume& c : v.codes) {
            // Rows never touched read as zero figures, giving the empty periods that are listed.
            VolumeFigures f = rows[{start, c.unit}];
            f.forward /= static_cast<double>(c.flowUnit.seconds);
            f.reverse /= static_cast<double>(c.flowUnit.seconds);
            v.periods.push_back({start, c.unit, f});
        }
    }
    return v;
}

// Archives in order and out of it, with equal times, gaps, NaN and error
// runs, back-flow, changes of code and a leap day, whole and in part, days
// from 0 and from 10: every figure the same to the bit as the rule taken
// literally.
TEST(Volumes, AsTheRuleTakenLiterally) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        const ArchiveTimeline timeline = ArchiveTimeline::FromRecords(test::RandomFrames(seed, 3000, seed % 3 != 0));
        // Even seeds take days from 10, odd seeds from 0.
        const VolumeSettings settings = Settings(seed % 2 == 0 ? 10 : 0);
        const std::string where = "seed " + std::to_string(seed);
        // Ranges vary with the seed: seed 1 gives frames from 37 up to 53 before the end, and seed
        // 2 from 74 up to 106 before it.
        const std::size_t begin = seed * 37 % 500, end = timeline.Size() - seed * 53 % 700;
        for (const std::optional<Period> period : {std::optional<Period>{}, {Period::Hour}, {Period::Day}}) {
            const std::string kind = !period ? "" : *period == Period::Hour ? ", hours" : ", days";
            // Totals only, hours and days are each checked over the whole line and over the range.
            ExpectSameVolumes(ComputeVolumes(timeline, settings, period),
                              PlainVolumes(timeline, settings, period, 0, timeline.Size()), where + kind);
            ExpectSameVolumes(ComputeVolumes(timeline, settings, period, begin, end),
                              PlainVolumes(timeline, settings, period, begin, end), where + kind + ", a range");
        }
        const HourAndDayVolumes both = ComputeHourAndDayVolumes(timeline, settings);
        ExpectSameVolumes(both.hours, PlainVolumes(timeline, settings, Period::Hour, 0, timeline.Size()), where);
        ExpectSameVolumes(both.days, PlainVolumes(timeline, settings, Period::Day, 0, timeline.Size()), where);
    }
}

TEST(Volumes, HoursOverYearsAreNotListed) {
    // Frames of 1920 beside frames of 2024: 912,000 hours, over the limit.
    const ArchiveTimeline timeline = test::TimelineOf(Minutes(At(1920, 1, 1, 0), 3, 6) + Minutes(0, 3, 6));
    const Volumes hours = ComputeVolumes(timeline, Settings(), Period::Hour);
    // Hours are left out, but the totals are still kept.
    EXPECT_TRUE(hours.periodsOmitted);
    EXPECT_TRUE(hours.periods.empty());
    ASSERT_EQ(hours.codes.size(), 1u);
    const Volumes days = ComputeVolumes(timeline, Settings(), Period::Day);
    // Days over the same span are listed.
    EXPECT_FALSE(days.periodsOmitted);
    EXPECT_EQ(days.periods.size(), days.periodCount);
    // The 1920 day holds its three frames' 180 s. The rest of that day is the start of the gap to
    // 2024, so it is without data.
    EXPECT_EQ(days.periods.front().figures.secondsWithoutData, 86'400 - 180);
}

// Archives read into their figures from the image in one pass, beside the
// same from the time line: to the bit wherever the pass takes the archive,
// and taken wherever it is in order with a typical step its first frames
// show. In order as a meter writes, sorted with their gaps and equal times,
// out of order, with a step other than the first frames', and years apart.
TEST(Volumes, InOnePassAsFromTheTimeLine) {
    struct Archive {
        std::string name;
        std::vector<FrameRecord> records;
    };
    std::vector<Archive> archives;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        archives.push_back({"seed " + std::to_string(seed), test::RandomFrames(seed, 3000, seed % 3 == 0)});
        // The same in time order, the frames without a time left where they were.
        std::vector<FrameRecord> records = test::RandomFrames(seed, 3000, true);
        std::vector<std::size_t> timed;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (FrameTime(records[i])) timed.push_back(i);
        }
        std::vector<FrameRecord> sorted;
        for (const std::size_t i : timed) sorted.push_back(records[i]);
        // stable_sort keeps frames with equal times in the order they were drawn.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const FrameRecord& a, const FrameRecord& b) { return *FrameTime(a) < *FrameTime(b); });
        // The sorted frames go back into the places timed frames held, so frames without a time
        // keep their positions.
        for (std::size_t k = 0; k < timed.size(); ++k) records[timed[k]] = sorted[k];
        archives.push_back({"seed " + std::to_string(seed) + " in order", records});
    }
    {
        // 64 steps of 1 s, then 10 s: the typical step is not the first frames'.
        std::vector<FrameRecord> records;
        // Times run 0 to 65 one second apart, then every 10 s. The median of the first steps is 1,
        // while most of the 300 frames step by 10.
        for (int i = 0; i < 300; ++i) records.push_back(test::RecordAt(T0 + (i < 65 ? i : 65 + 10 * (i - 65)), 6));
        archives.push_back({"first steps not typical", records});
        std::vector<FrameRecord> years;
        // Two frames in 1920 and two at T0: too many hours for hour rows.
        for (const std::int64_t t : {At(1920, 1, 1, 0), At(1920, 1, 1, 0) + 60, std::int64_t{0}, std::int64_t{60}}) {
            years.push_back(test::RecordAt(T0 + t, 6));
        }
        archives.push_back({"years apart", years});
        archives.push_back({"no frame", {}});
    }
    // Settings with no unit: no code counts, and every reader is expected to give a result.
    const VolumeSettings noUnits{{}, 0};
    for (const Archive& archive : archives) {
        std::vector<test::FrameBytes> frames;
        for (const FrameRecord& r : archive.records) frames.push_back(test::BytesOf(r));
        // The archive is written with frames of 64, 20 and 16 bytes. Below 20 the one pass is not
        // expected to be taken.
        for (const std::uint16_t length : {std::uint16_t{64}, std::uint16_t{20}, std::uint16_t{16}}) {
            const std::string bytes = test::MakeArchive(length, frames);
            ArchiveImage image;
            image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            // The time line read from the same image is the reference for every reader.
            const ArchiveTimeline timeline = ArchiveTimeline::Read(image, length);
            const std::string where = archive.name + ", frame length " + std::to_string(length);

            // The pass's own conditions, checked here from the time line.
            std::set<std::int64_t> distinct;
            std::vector<std::int64_t> first;
            const auto times = timeline.Times();
            // Steps between equal times are skipped. The rest go into the set of distinct steps,
            // and the first 63 of them also go into the list whose median is taken.
            for (std::size_t i = 1; i < times.size(); ++i) {
                if (times[i] == times[i - 1]) continue;
                distinct.insert(times[i] - times[i - 1]);
                if (i < 64) first.push_back(times[i] - times[i - 1]);
            }
            std::sort(first.begin(), first.end());
            // This is the upper middle for an even count, and 0 when there are no steps.
            const std::int64_t firstMedian = first.empty() ? 0 : first[first.size() / 2];
            // The one pass is expected to succeed only if frames are at least 20 bytes, no step
            // goes back in time, there are at most 8 distinct steps, and the first-steps median
            // equals the typical step.
            const bool taken = length >= 20 && timeline.BackwardSteps() == 0 && distinct.size() <= 8 &&
                               firstMedian == timeline.TypicalStep();

            for (const VolumeSettings& settings : {Settings(0), Settings(10), noUnits}) {
                // Hours over a century are more than a sheet holds; without
                // units there is no volume to work out.
                const bool tooManyHours = archive.name == "years apart" && !settings.units.empty();
                const bool none = settings.units.empty();
                const auto both = HourAndDayVolumesInOnePass(image, length, settings);
                // Without units the pass always has a result. Otherwise it needs its conditions
                // met and hour rows that fit.
                EXPECT_EQ(both.has_value(), none || (taken && !tooManyHours)) << where;
                const HourAndDayVolumes expected = ComputeHourAndDayVolumes(timeline, settings);
                if (both) {
                    ExpectSameVolumes(both->hours, expected.hours, where + ", hours");
                    ExpectSameVolumes(both->days, expected.days, where + ", days");
                }
                // ReadHourAndDayVolumes must match the time line whether or not the pass was
                // taken.
                ExpectSameVolumes(ReadHourAndDayVolumes(image, length, settings).days, expected.days, where);
                for (const std::optional<Period> period : {std::optional<Period>{}, {Period::Hour}, {Period::Day}}) {
                    const std::string kind = !period ? ", totals" : *period == Period::Hour ? ", hours" : ", days";
                    const Volumes alone = ComputeVolumes(timeline, settings, period);
                    const auto pass = VolumesInOnePass(image, length, settings, period);
                    // For years apart only the hours are declined; totals and days still pass.
                    const bool passes = none || (taken && !(tooManyHours && period == Period::Hour));
                    EXPECT_EQ(pass.has_value(), passes) << where << kind;
                    if (pass) ExpectSameVolumes(*pass, alone, where + kind + ", one pass");
                    ExpectSameVolumes(ReadVolumes(image, length, settings, period), alone, where + kind);
                }
            }
        }
    }
}

// The form is code, '=', volume name, '/', time name, with spaces allowed around the parts. The
// time name gives the seconds: ч or h is 3600, сут or d is 86,400, мин or min is 60, с or s is 1.
TEST(UnitAssignment, TheFormsOfAUnit) {
    const struct {
        const char* text;
        bool valid;
        std::uint16_t code;
        const char* volume;
        std::int64_t seconds;
    } cases[] = {
        {"3=м3/ч", true, 3, "м3", 3600},
        {" 4 = л / с ", true, 4, "л", 1},
        {"7=м3/сут", true, 7, "м3", 86'400},
        {"0=gal/min", true, 0, "gal", 60},
        {"65535=m3/h", true, 65535, "m3", 3600},
        {"1=l/s", true, 1, "l", 1},
        {"2=т/d", true, 2, "т", 86'400},
        {"9=л/мин", true, 9, "л", 60},
        {"65536=м3/ч", false, 0, "", 0},
        {"-1=м3/ч", false, 0, "", 0},
        {"x=м3/ч", false, 0, "", 0},
        {"=м3/ч", false, 0, "", 0},
        {"3=м3", false, 0, "", 0},
        {"3=м3/час", false, 0, "", 0},
        {"3=/ч", false, 0, "", 0},
        {"3", false, 0, "", 0},
        {"3:м3/ч", false, 0, "", 0},
        {"3=м3/ч/ч", false, 0, "", 0},
        {"3=a=b/ч", false, 0, "", 0},
        {"3=a#b/ч", false, 0, "", 0},
        {"3=\x01/ч", false, 0, "", 0},
        {"3=\xD0/ч", false, 0, "", 0},
        // Shown reordered ("Расход, ч/м3"), or as "м3" with something unseen in it.
        {"3=\xE2\x80\xAE" "3\xD0\xBC/ч", false, 0, "", 0},
        {"3=м\xE2\x80\x8B" "3/ч", false, 0, "", 0},
        {"3=м3\xE2\x80\xA8/ч", false, 0, "", 0},
        {"3=\xC2\xADм3/ч", false, 0, "", 0},
        {"3=12345678901234567/ч", false, 0, "", 0},
        {"3=1234567890123456/ч", true, 3, "1234567890123456", 3600},
    };
    // A line is rejected if its code is outside 0..65535, its time name is unknown (such as час),
    // a part is missing or empty, there is a second '=' or '/', or it holds a '#', a control byte
    // or unseen characters. A 16-digit volume name passes; a 17-digit one does not.
    for (const auto& c : cases) {
        const auto unit = ParseUnitAssignment(c.text);
        // ASSERT, so that an unexpected result stops the test before the value is read.
        ASSERT_EQ(unit.has_value(), c.valid) << c.text;
        if (!unit) continue;
        EXPECT_EQ(unit->first, c.code) << c.text;
        EXPECT_EQ(unit->second.volume, c.volume) << c.text;
        EXPECT_EQ(unit->second.seconds, c.seconds) << c.text;
    }
}

TEST(UnitsFile, BrokenLinesAreToldByNumberAndSkipped) {
    // Nine lines: a byte order mark and a comment first, CRLF and LF endings, blank and
    // whitespace-only lines, a trailing comment, and a last line without an ending.
    const UnitsFile file = ParseUnitsText(
        "\xEF\xBB\xBF# единицы\r\n"
        "3 = м3/ч\r\n"
        "\n"
        "4 = л/с  # литры\n"
        "5 = м3\n"
        "   \t\n"
        "6 = т/сут\n"
        "4 = л/мин\n"
        "кубометры");
    // Three codes result: code 5's line has no time unit and is broken, and code 4, given twice,
    // keeps the later line, л/мин, without reporting the earlier one.
    EXPECT_EQ(file.units.size(), 3u);
    EXPECT_EQ(file.units.at(3), (FlowUnit{"м3", "ч", 3600}));
    EXPECT_EQ(file.units.at(4), (FlowUnit{"л", "мин", 60}));
    EXPECT_EQ(file.units.at(6), (FlowUnit{"т", "сут", 86'400}));
    // Broken lines are reported by line number counting from 1, blank and comment lines included,
    // with their text minus the line ending.
    const std::vector<std::pair<std::size_t, std::string>> broken = {{5, "5 = м3"}, {9, "кубометры"}};
    EXPECT_EQ(file.broken, broken);
}

TEST(UnitsFile, WrittenAndReadBackWhole) {
    test::TempDir dir;
    // The path lies in folders this test does not make, so the write is expected to create them.
    const std::string path = dir / "flowarc" + "/sub/units.conf";
    const UnitTable units = {{3, {"м3", "ч", 3600}}, {4, {"л", "s", 1}}, {65535, {"gal", "min", 60}}};
    // Before the write there is no file, so the read gives neither units nor an error.
    EXPECT_FALSE(ReadUnitsFile(path).file.has_value()) << "no file is no units and no error";
    EXPECT_FALSE(ReadUnitsFile(path).error.has_value());
    // nullopt means the write succeeded.
    ASSERT_EQ(WriteUnitsFile(path, units), std::nullopt);
    const UnitsFileRead read = ReadUnitsFile(path);
    ASSERT_TRUE(read.file.has_value());
    EXPECT_EQ(read.file->units, units);
    EXPECT_TRUE(read.file->broken.empty());
    // An empty table written as text parses back to no units.
    EXPECT_EQ(ParseUnitsText(UnitsText({})).units.size(), 0u);
    // A folder where the file should be is an error, not no units.
    const UnitsFileRead folder = ReadUnitsFile(test::Utf8(dir.path()));
    EXPECT_TRUE(folder.error.has_value());
}

TEST(UnitsFile, OneTooLargeToBeAUnitsFileIsToldAsSuch) {
    test::TempDir dir;
    const std::string path = dir / "units.conf";
    // Lines it would read, past the limit by a byte.
    std::string text = "3 = м3/ч\n";
    // The unit line comes first, then '#' up to 1 MiB and one byte, so all the padding is one
    // comment line.
    text.resize((std::size_t{1} << 20) + 1, '#');
    test::WriteFileBytes(path, text);
    const UnitsFileRead read = ReadUnitsFile(path);
    EXPECT_FALSE(read.file.has_value());
    ASSERT_TRUE(read.error.has_value());
    EXPECT_EQ(UnitsFileFailedText(path, *read.error),
              "файл единиц \"" + path + "\" не прочитан: файл больше 1 МиБ, это не файл единиц");
    // At the limit it is read.
    text.resize(std::size_t{1} << 20);
    test::WriteFileBytes(path, text);
    ASSERT_TRUE(ReadUnitsFile(path).file.has_value());
    // Name() joins the volume and time names with '/'.
    EXPECT_EQ(ReadUnitsFile(path).file->units.at(3).Name(), "м3/ч");
}

#ifndef _WIN32
TEST(UnitsFile, TheUsersIsInTheConfigurationFolder) {
    test::TempDir dir;
    // The old value is copied into a string, since setenv may invalidate getenv's pointer, and
    // restored at the end.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    EXPECT_EQ(UserUnitsPath(), dir / "config" + "/flowarc/units.conf");
    // With no file yet, the settings have no units.
    EXPECT_TRUE(UserVolumeSettings().units.empty());
    ASSERT_EQ(WriteUnitsFile(UserUnitsPath(), {{3, {"м3", "ч", 3600}}}), std::nullopt);
    // Once written to that path, the units come back through UserVolumeSettings.
    EXPECT_EQ(UserVolumeSettings().units, (UnitTable{{3, {"м3", "ч", 3600}}}));
    // A relative XDG_CONFIG_HOME is ignored, for ~/.config.
    setenv("XDG_CONFIG_HOME", "config", 1);
    EXPECT_EQ(UserUnitsPath(), std::string(std::getenv("HOME")) + "/.config/flowarc/units.conf");
    if (old) {
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}
#endif

}  // namespace
}  // namespace flowarc
