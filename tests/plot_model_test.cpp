// The plot model: columns, the decimation against a brute-force computation,
// the axes, zoom and pan, a pane per unit, gaps, errors, frames without a
// value and unit changes in pixels.

#include "view/plot_model.h"
#include "view/time_ticks.h"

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

using test::Inf;
using test::NaN;
using test::Reading;
using test::T0;
using test::TimelineOf;

TEST(ColumnOf, HalfOpenColumnsWithTheEndInTheLast) {
    const TimeRange range{100, 110};
    const struct {
        double time;
        int column;
    } cases[] = {{100, 0}, {100.999, 0}, {101, 1}, {105.5, 5}, {109.999, 9}, {110, 9}};
    for (const auto& c : cases) EXPECT_EQ(ColumnOf(c.time, range, 10), c.column) << c.time;
    EXPECT_EQ(ColumnOf(110, range, 1), 0);
}

// Each column of one unit's pane computed on its own from every frame, and
// the joins from the steps' own lengths rather than the timeline's marks: a
// step longer than five typical ones, a change of unit or a frame without a
// value between two frames breaks the line.
std::vector<PlotColumn> BruteForceColumns(const ArchiveTimeline& t, TimeRange range, int width, std::uint16_t unit) {
    const auto times = t.Times();
    const auto flows = t.Flows();
    std::vector<std::int64_t> steps;
    for (std::size_t i = 1; i < t.Size(); ++i) {
        if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
    }
    std::sort(steps.begin(), steps.end());
    const std::int64_t typical = steps.empty() ? 0 : steps[steps.size() / 2];
    const auto breakAt = [&](std::size_t k) {
        return (typical > 0 && times[k] - times[k - 1] > 5 * typical) || t.Words(k).unit != t.Words(k - 1).unit;
    };
    const auto inTime = [&](std::size_t i) {
        const double v = static_cast<double>(times[i]);
        return v >= range.begin && v <= range.end;
    };
    const auto drawn = [&](std::size_t i) { return inTime(i) && t.Words(i).unit == unit && std::isfinite(flows[i]); };

    std::vector<PlotColumn> columns(static_cast<std::size_t>(width));
    for (int c = 0; c < width; ++c) {
        PlotColumn& col = columns[static_cast<std::size_t>(c)];
        std::size_t firstIndex = 0;
        for (std::size_t i = 0; i < t.Size(); ++i) {
            if (!drawn(i) || ColumnOf(static_cast<double>(times[i]), range, width) != c) continue;
            if (!col.has) {
                col.has = true;
                col.min = col.max = col.first = flows[i];
                firstIndex = i;
            }
            col.min = std::min(col.min, flows[i]);
            col.max = std::max(col.max, flows[i]);
            col.last = flows[i];
        }
        if (!col.has) continue;
        // The drawn frame before the column's first.
        std::size_t before = firstIndex;
        while (before > 0 && !drawn(before - 1)) --before;
        if (before == 0) continue;
        bool broken = false;
        for (std::size_t k = before; k <= firstIndex; ++k) broken = broken || breakAt(k);
        for (std::size_t k = before; k < firstIndex; ++k) broken = broken || !std::isfinite(flows[k]);
        col.joins = !broken;
    }
    return columns;
}

void ExpectSameColumns(const std::vector<PlotColumn>& actual, const std::vector<PlotColumn>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t c = 0; c < actual.size(); ++c) {
        SCOPED_TRACE(::testing::Message() << "column " << c);
        ASSERT_EQ(actual[c].has, expected[c].has);
        if (!expected[c].has) continue;
        EXPECT_EQ(actual[c].joins, expected[c].joins);
        EXPECT_EQ(actual[c].min, expected[c].min);
        EXPECT_EQ(actual[c].max, expected[c].max);
        EXPECT_EQ(actual[c].first, expected[c].first);
        EXPECT_EQ(actual[c].last, expected[c].last);
    }
}

TEST(DecimateFlow, AgreesWithBruteForceOverATableOfSeriesRangesAndWidths) {
    const std::vector<std::vector<Reading>> series = {
        {{0, 1}, {1, 2}},
        {{0, 5}, {1, -2}, {2, 7}, {3, 0}, {4, 3}, {5, 3}, {6, -1}, {7, 9}},
        // NaN and infinities among finite flows, a column of only NaN.
        {{0, NaN}, {1, 4}, {2, Inf}, {3, NaN}, {4, NaN}, {5, -Inf}, {6, 2}, {7, 8}, {8, NaN}, {9, 1}},
        // A gap (steps 1 s, one of 20 s) and a change of unit.
        {{0, 1}, {1, 2}, {2, 3}, {22, 4}, {23, 5}, {24, 6, 4}, {25, 7, 4}, {26, 8, 4}, {27, 9, 4}},
        // Unit 3, then 4, then 3 again: its pane has no line across unit 4's frames.
        {{0, 1}, {1, 2}, {2, 3, 4}, {3, 4, 4}, {4, 5}, {5, 6}, {6, NaN, 4}, {7, 8}},
        // Several frames in one second, and irregular steps.
        {{0, 3}, {0, 1}, {0, 2}, {3, 6}, {4, 4}, {4, 5}, {9, 0}, {10, -3}, {12, 2}},
    };
    const int widths[] = {1, 2, 3, 5, 7, 16, 64};
    for (std::size_t s = 0; s < series.size(); ++s) {
        const ArchiveTimeline t = TimelineOf(series[s]);
        const TimeRange whole = WholeRange(t);
        const double span = whole.Span();
        const TimeRange ranges[] = {
            whole,
            {whole.begin + span / 3, whole.end - span / 5},
            {whole.begin - 0.5, whole.begin + span / 2 + 0.25},
            {whole.end - 1.5, whole.end},
        };
        for (const TimeRange& range : ranges) {
            for (const int width : widths) {
                SCOPED_TRACE(::testing::Message() << "series " << s << ", range +" << range.begin - whole.begin
                                                  << " to +" << range.end - whole.begin << ", width " << width);
                for (const std::uint16_t unit : {std::uint16_t{3}, std::uint16_t{4}}) {
                    SCOPED_TRACE(unit);
                    ExpectSameColumns(DecimateFlow(t, range, width, unit), BruteForceColumns(t, range, width, unit));
                }
            }
        }
    }
}

TEST(DecimateFlow, AgreesWithBruteForceOnRandomSeries) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
        std::vector<Reading> readings;
        std::int64_t time = 0;
        std::uint16_t unit = 3;
        const unsigned n = 1 + below(400);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned kind = below(100);
            time += kind < 3 ? 30 + below(100) : kind < 8 ? 0 : 1 + below(2);
            if (below(50) == 0) unit = unit == 3 ? 4 : 3;
            const float flow = below(20) == 0 ? NaN : below(60) == 0 ? -Inf : static_cast<float>(below(2000)) / 8 - 50;
            readings.push_back({time, flow, unit, static_cast<std::uint16_t>(below(10) == 0)});
        }
        // Out of order too: the timeline sorts.
        if (seed % 4 == 0) std::shuffle(readings.begin(), readings.end(), random);
        const ArchiveTimeline t = TimelineOf(readings);
        const TimeRange whole = WholeRange(t);
        for (int trial = 0; trial < 6; ++trial) {
            const double a = whole.begin + whole.Span() * below(1000) / 1000.0;
            const double b = whole.begin + whole.Span() * below(1000) / 1000.0;
            const TimeRange range = trial == 0 || a == b ? whole : TimeRange{std::min(a, b), std::max(a, b)};
            const int width = 1 + static_cast<int>(below(trial % 2 ? 40 : 900));
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", trial " << trial << ", width " << width);
            for (const std::uint16_t pane : {std::uint16_t{3}, std::uint16_t{4}}) {
                SCOPED_TRACE(pane);
                ExpectSameColumns(DecimateFlow(t, range, width, pane), BruteForceColumns(t, range, width, pane));
            }
        }
    }
}

TEST(TimeTicks, CalendarStepsChosenFromTheRangeShown) {
    const test::FixedMeasure measure;
    const double t0 = static_cast<double>(T0);  // a Thursday
    const double day = 86400;
    const struct {
        const char* what;
        TimeRange range;
        int width;
        const char* first;
        const char* second;
        // The step between ticks, in seconds; 0 for months and years.
        double step;
    } cases[] = {
        // 16 characters and 3 of room at 7 px: 133 px, 300 s at 1600 px an hour.
        {"minutes", {t0, t0 + 3600}, 1600, "14.03.2024 09:00", "14.03.2024 09:05", 300},
        {"minutes, off the step", {t0 + 1, t0 + 3601}, 1600, "14.03.2024 09:05", "14.03.2024 09:10", 300},
        // 154 px for a time with seconds: 10 s at 26.7 px a second.
        {"seconds", {t0, t0 + 60}, 1600, "14.03.2024 09:00:00", "14.03.2024 09:00:10", 10},
        {"two seconds", {t0 + 0.5, t0 + 20.5}, 1600, "14.03.2024 09:00:02", "14.03.2024 09:00:04", 2},
        {"hours", {t0, t0 + 36 * 3600}, 1600, "14.03.2024 09:00", "14.03.2024 12:00", 3 * 3600},
        {"days", {t0, t0 + 10 * day}, 1600, "15.03.2024", "16.03.2024", day},
        // 91 px for a date: a day is 26.7 px at 800 px a month, a week 187 px.
        {"Mondays", {t0, t0 + 30 * day}, 800, "18.03.2024", "25.03.2024", 7 * day},
        // A fortnight at 800 px: a day is 57 px, every other day 114 px; not two Mondays.
        {"every other day", {t0, t0 + 14 * day}, 800, "16.03.2024", "18.03.2024", 2 * day},
        // A month of 28 days is 123 px at 1600 px a year: month starts.
        {"months", {t0, t0 + 365 * day}, 1600, "01.04.2024", "01.05.2024", 0},
        // 69 px at 900 px: quarters.
        {"quarters", {t0, t0 + 365 * day}, 900, "01.04.2024", "01.07.2024", 0},
        {"half years", {t0, t0 + 3 * 365 * day}, 1000, "01.07.2024", "01.01.2025", 0},
        {"years", {t0, t0 + 3650 * day}, 1600, "01.01.2025", "01.01.2026", 0},
        {"fifty years", {t0 - 100 * 365.25 * day, t0 + 100 * 365.25 * day}, 800, "01.01.1950", "01.01.2000", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<AxisTick> ticks = TimeTicks(c.range, c.width, measure);
        ASSERT_GE(ticks.size(), 2u);
        EXPECT_EQ(ticks[0].label, c.first);
        EXPECT_EQ(ticks[1].label, c.second);
        const double pixelsPerSecond = c.width / c.range.Span();
        if (c.step != 0) {
            EXPECT_NEAR(ticks[1].at - ticks[0].at, c.step * pixelsPerSecond, 1e-6);
            EXPECT_EQ(ticks.size(), static_cast<std::size_t>(std::floor((c.range.end - c.range.begin -
                                                                         ticks[0].at / pixelsPerSecond) /
                                                                        c.step) +
                                                             1));
        }
        // Inside the axis, in order, and no two labels touch.
        EXPECT_GE(ticks.front().at, 0);
        EXPECT_LE(ticks.back().at, c.width);
        for (std::size_t k = 1; k < ticks.size(); ++k) {
            EXPECT_GE(ticks[k].at - ticks[k - 1].at, measure.Width(ticks[k].label, FontRole::Text)) << ticks[k].label;
        }
    }
    // Every month start of a year, not every 50 days.
    const std::vector<AxisTick> year = TimeTicks({t0, t0 + 365 * day}, 1600, measure);
    ASSERT_EQ(year.size(), 12u);
    for (const AxisTick& t : year) EXPECT_EQ(t.label.substr(0, 3), "01.") << t.label;
    EXPECT_EQ(year.back().label, "01.03.2025");
}

TEST(FlowTicks, OneTwoOrFiveTimesAPowerOfTenWithTheDecimalsItNeeds) {
    const struct {
        double min, max;
        int height;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 1, 600, {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}},
        {-0.5, 0.5, 200, {"-0.4", "-0.2", "0.0", "0.2", "0.4"}},
        {1e6, 3e6, 200,
         {"1\u2009000\u2009000", "1\u2009500\u2009000", "2\u2009000\u2009000", "2\u2009500\u2009000",
          "3\u2009000\u2009000"}},
        // A pane as low as the smallest: two ticks, not one or none.
        {0.05, 1.15, 48, {"0.5", "1.0"}},
        {59990, 60010, 48, {"59\u2009990", "60\u2009000", "60\u2009010"}},
        {0, 10, 30, {"0", "10"}},
        {12.3456, 12.3512, 300, {"12.346", "12.347", "12.348", "12.349", "12.350", "12.351"}},
        {-66.5, -0.35, 600, {"-65", "-60", "-55", "-50", "-45", "-40", "-35", "-30", "-25", "-20", "-15", "-10", "-5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.labels.front());
        const std::vector<AxisTick> ticks = FlowTicks(c.min, c.max, c.height, 14);
        std::vector<std::string> labels;
        for (const AxisTick& t : ticks) labels.push_back(t.label);
        EXPECT_EQ(labels, c.labels);
        for (const AxisTick& t : ticks) {
            std::string digits = t.label;
            for (std::size_t at; (at = digits.find("\u2009")) != std::string::npos;) digits.erase(at, 3);
            const double value = std::stod(digits);
            EXPECT_NEAR(t.at, (c.max - value) / (c.max - c.min) * (c.height - 1), 1e-6) << t.label;
        }
    }
    EXPECT_TRUE(FlowTicks(1, 1, 600, 14).empty());
    // As the user writes a decimal, the values the same.
    std::vector<std::string> labels;
    for (const AxisTick& t : FlowTicks(-0.5, 0.5, 200, 14, LocalFigures(","))) labels.push_back(t.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"-0,4", "-0,2", "0,0", "0,2", "0,4"}));
}

TEST(ZoomAndPan, KeepTheAnchorAndStayInsideTheArchive) {
    const TimeRange whole{1000, 2000};
    const struct {
        TimeRange shown;
        double anchor, factor;
        TimeRange expected;
    } zooms[] = {
        {whole, 1250, 0.5, {1125, 1625}},
        {whole, 1000, 0.5, {1000, 1500}},
        {{1100, 1200}, 1150, 2, {1050, 1250}},
        {{1100, 1200}, 1150, 100, whole},          // never past the archive
        {{1100, 1200}, 1150, 0.01, {1145, 1155}},  // never shorter than 10 s
        {{1800, 2000}, 1900, 4, {1200, 2000}},     // moved back inside
    };
    for (const auto& z : zooms) {
        EXPECT_EQ(ZoomRange(z.shown, whole, z.anchor, z.factor), z.expected) << z.anchor << " ×" << z.factor;
    }
    EXPECT_EQ(PanRange({1100, 1200}, whole, 50), (TimeRange{1150, 1250}));
    EXPECT_EQ(PanRange({1100, 1200}, whole, -500), (TimeRange{1000, 1100}));
    EXPECT_EQ(PanRange({1100, 1200}, whole, 5000), (TimeRange{1900, 2000}));
    EXPECT_EQ(SelectRange(1700, 1300, whole), (TimeRange{1300, 1700}));
    EXPECT_EQ(SelectRange(500, 1300, whole), (TimeRange{1000, 1300}));
    EXPECT_EQ(SelectRange(1500, 1502, whole), (TimeRange{1496, 1506}));
    // An archive shorter than the shortest range is shown whole.
    EXPECT_EQ(ZoomRange({0, 4}, {0, 4}, 1, 0.1), (TimeRange{0, 4}));
}

TEST(PlotModel, OnePanePerUnitWithItsOwnScaleAndTheGapsErrorsAndUnitChangesInPixels) {
    // One frame a second for 100 s, errors from 20 to 29 s, a gap from 49 to
    // 70 s (steps after it are 1 s again), unit 4 from 80 s on, reading a
    // thousand times unit 3's flows.
    std::vector<Reading> readings;
    for (std::int64_t s = 0; s <= 100; ++s) {
        if (s > 49 && s < 70) continue;
        readings.push_back({s, static_cast<float>(s >= 80 ? s * 1000 : s), static_cast<std::uint16_t>(s >= 80 ? 4 : 3),
                            static_cast<std::uint16_t>(s >= 20 && s <= 29)});
    }
    const ArchiveTimeline t = TimelineOf(readings);
    const test::FixedMeasure measure;
    const PlotModel plot = ModelPlot(t, WholeRange(t), 1000, 500, measure);
    ASSERT_EQ(plot.gaps.size(), 1u);
    EXPECT_DOUBLE_EQ(plot.gaps[0].from, 490);
    EXPECT_DOUBLE_EQ(plot.gaps[0].to, 700);
    ASSERT_EQ(plot.unitMarks.size(), 1u);
    EXPECT_DOUBLE_EQ(plot.unitMarks[0].x, 795);
    EXPECT_EQ(plot.unitMarks[0].unit, 4);

    ASSERT_EQ(plot.panes.size(), 2u);
    const PaneModel& three = plot.panes[0];
    const PaneModel& four = plot.panes[1];
    EXPECT_EQ(three.label, "Расход, код единицы 3");
    EXPECT_EQ(four.label, "Расход, код единицы 4");
    // Each axis holds its own unit's flows, with room above and below.
    EXPECT_LT(three.scale.flowMin, 0);
    EXPECT_GT(three.scale.flowMax, 79);
    EXPECT_LT(three.scale.flowMax, 85);
    EXPECT_LT(four.scale.flowMin, 80'000);
    EXPECT_GT(four.scale.flowMax, 100'000);
    EXPECT_NEAR(three.Y(three.scale.flowMax), 0, 1e-9);
    EXPECT_NEAR(three.Y(three.scale.flowMin), 499, 1e-9);
    ASSERT_EQ(three.errors.size(), 1u);
    EXPECT_DOUBLE_EQ(three.errors[0].from, 200);
    EXPECT_DOUBLE_EQ(three.errors[0].to, 290);
    EXPECT_TRUE(four.errors.empty());
    EXPECT_FALSE(three.columns[700].joins);  // after the gap
    EXPECT_TRUE(three.columns[710].joins);
    EXPECT_FALSE(three.columns[800].has);  // unit 4's time
    EXPECT_TRUE(four.columns[800].has);
    EXPECT_FALSE(four.columns[800].joins);  // the first of unit 4
    EXPECT_FALSE(four.columns[700].has);

    // Zoomed to the first 30 s: one unit, and a single-frame error span keeps a width.
    const PlotModel zoomed =
        ModelPlot(t, {static_cast<double>(T0), static_cast<double>(T0) + 30}, 300, 100, measure);
    EXPECT_TRUE(zoomed.gaps.empty());
    EXPECT_TRUE(zoomed.unitMarks.empty());
    ASSERT_EQ(zoomed.panes.size(), 1u);
    EXPECT_EQ(zoomed.panes[0].label, "Расход, код единицы 3");
    ASSERT_EQ(zoomed.panes[0].errors.size(), 1u);
    EXPECT_DOUBLE_EQ(zoomed.panes[0].errors[0].from, 200);
    EXPECT_DOUBLE_EQ(zoomed.panes[0].errors[0].to, 290);
    // Zoomed into the gap: no frame there, the pane and scale of the frames after it.
    const PlotModel gap =
        ModelPlot(t, {static_cast<double>(T0) + 55, static_cast<double>(T0) + 65}, 300, 100, measure);
    ASSERT_EQ(gap.panes.size(), 1u);
    EXPECT_EQ(gap.panes[0].scale.unit, 3);
    EXPECT_GT(gap.panes[0].scale.flowMax, 49);
    EXPECT_TRUE(std::none_of(gap.panes[0].columns.begin(), gap.panes[0].columns.end(),
                             [](const PlotColumn& c) { return c.has; }));
}

TEST(PlotModel, FramesWithoutAValueBreakTheLineAndAreMarked) {
    // 1 s steps; no value from 40 to 59 s, and a lone infinity at 80 s.
    std::vector<Reading> readings;
    for (std::int64_t s = 0; s < 100; ++s) {
        readings.push_back({s, s >= 40 && s < 60 ? NaN : s == 80 ? Inf : 10.0f + static_cast<float>(s % 7)});
    }
    const ArchiveTimeline t = TimelineOf(readings);
    const test::FixedMeasure measure;
    // 10 px a second.
    const PlotModel plot = ModelPlot(t, WholeRange(t), 990, 200, measure);
    ASSERT_EQ(plot.panes.size(), 1u);
    const PaneModel& pane = plot.panes[0];
    ASSERT_EQ(pane.noValue.size(), 2u);
    EXPECT_DOUBLE_EQ(pane.noValue[0].from, 400);
    EXPECT_DOUBLE_EQ(pane.noValue[0].to, 590);
    // A single frame's span keeps a width of two pixels.
    EXPECT_DOUBLE_EQ(pane.noValue[1].from, 799);
    EXPECT_DOUBLE_EQ(pane.noValue[1].to, 801);
    for (int c = 400; c < 600; ++c) EXPECT_FALSE(pane.columns[static_cast<std::size_t>(c)].has) << c;
    EXPECT_TRUE(pane.columns[390].joins);
    EXPECT_FALSE(pane.columns[600].joins);  // not bridged from 39 s
    EXPECT_FALSE(pane.columns[810].joins);
    EXPECT_TRUE(pane.columns[820].joins);
    // No gap: the recording went on.
    EXPECT_TRUE(plot.gaps.empty());
    // At 10 px a frame, each frame with a value is a point of its own.
    EXPECT_EQ(pane.points.size(), 79u);
    EXPECT_DOUBLE_EQ(pane.points[0].x, 0);
    EXPECT_EQ(pane.points[0].flow, 10.0f);
    // At 3 px a frame they are not.
    EXPECT_TRUE(ModelPlot(t, WholeRange(t), 300, 200, measure).panes[0].points.empty());
}

TEST(ScaleRange, TheUnitsWithTheMostFramesKeepAPane) {
    std::vector<Reading> readings;
    // Units 1 to 5 with 10, 50, 20, 40, 30 frames.
    const std::uint16_t frames[] = {10, 50, 20, 40, 30};
    std::int64_t s = 0;
    for (std::uint16_t u = 1; u <= 5; ++u) {
        for (int k = 0; k < frames[u - 1]; ++k) readings.push_back({s++, static_cast<float>(u * 100 + k), u});
    }
    const ArchiveTimeline t = TimelineOf(readings);
    const RangeUnits all = ScaleRange(t, WholeRange(t), 12);
    ASSERT_EQ(all.panes.size(), 5u);
    EXPECT_EQ(all.leftOut, 0u);
    EXPECT_EQ(all.panes[1].frames, 50u);
    EXPECT_NEAR(all.panes[1].flowMin, 200 - 49 * 0.05, 1e-9);
    const RangeUnits three = ScaleRange(t, WholeRange(t), 3);
    std::vector<std::uint16_t> units;
    for (const PaneScale& p : three.panes) units.push_back(p.unit);
    EXPECT_EQ(units, (std::vector<std::uint16_t>{2, 4, 5}));
    EXPECT_EQ(three.leftOut, 2u);
    EXPECT_EQ(three.leftOutUnits, (std::vector<UnitFrames>{{1, 10}, {3, 20}}));

    // A code the user chose keeps its pane, the last chosen first; one not
    // in the range changes nothing.
    const struct {
        std::vector<std::uint16_t> preferred;
        std::vector<std::uint16_t> panes, leftOut;
    } cases[] = {
        {{1}, {1, 2, 4}, {3, 5}},
        {{3, 1}, {1, 2, 3}, {4, 5}},
        {{1, 3, 9}, {1, 2, 3}, {4, 5}},
        {{9}, {2, 4, 5}, {1, 3}},
    };
    for (const auto& c : cases) {
        const RangeUnits chosen = ScaleRange(t, WholeRange(t), 3, c.preferred);
        std::vector<std::uint16_t> panes, leftOut;
        for (const PaneScale& p : chosen.panes) panes.push_back(p.unit);
        for (const UnitFrames& u : chosen.leftOutUnits) leftOut.push_back(u.unit);
        EXPECT_EQ(panes, c.panes) << c.preferred.front();
        EXPECT_EQ(leftOut, c.leftOut) << c.preferred.front();
    }
}

}  // namespace
}  // namespace flowarc
