#pragma once

// What a plot of flow over time shows for a time range at a size in pixels:
// one pane per unit code, stacked, each with the minimum and maximum flow of
// each pixel column, its error and no-value spans and its own flow axis; the
// gaps, the changes of unit and the time axis shared by all. x counts from
// the plot area's left edge, y from the top of each pane.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_timeline.h"
#include "archive/flow_units.h"
#include "text/local_figures.h"
#include "view/scene.h"

namespace flowarc {

// Seconds as FrameTime, fractional once zoomed in.
struct TimeRange {
    double begin = 0, end = 0;
    double Span() const { return end - begin; }
    bool operator==(const TimeRange&) const = default;
};

// From the first frame's time to the last's.
TimeRange WholeRange(const ArchiveTimeline& timeline);

// The shown range is never shorter than this, however far one zooms in.
inline constexpr double MinShownSpan = 10.0;

// The range scaled by factor (below 1 zooms in) about the anchor time, which
// stays where it was; kept inside whole and no shorter than MinShownSpan or
// whole's span, whichever is less.
TimeRange ZoomRange(TimeRange shown, TimeRange whole, double anchor, double factor);
// Moved later by seconds (earlier when negative), kept inside whole.
TimeRange PanRange(TimeRange shown, TimeRange whole, double seconds);
// From a to b in either order, kept inside whole and no shorter than the zoom's limit.
TimeRange SelectRange(double a, double b, TimeRange whole);

// The frames of the timeline whose times lie in the range, end included: [first, last).
struct FrameSpan {
    std::size_t first = 0, last = 0;
    std::size_t Size() const { return last - first; }
};
FrameSpan FramesIn(const ArchiveTimeline& timeline, TimeRange range);

struct PlotColumn {
    bool has = false;  // a finite flow lies in the column
    // The line comes from the previous column with a flow: no gap, no change
    // of unit and no frame without a value between them.
    bool joins = false;
    float min = 0, max = 0;
    // Of the column's first and last frame with a finite flow, in time order.
    float first = 0, last = 0;
};

// The column of a time inside the range; times at the end fall in the last
// column. The decimation places frames with this very arithmetic.
inline int ColumnOf(double time, TimeRange range, int width) {
    const double scale = width / range.Span();
    const double x = (time - range.begin) * scale;
    return x <= 0 ? 0 : x >= width - 1 ? width - 1 : static_cast<int>(x);
}

// Columns [0, width) for one unit code's frames inside the range, end
// included. NaN and infinite flows are left out and break the line.
std::vector<PlotColumn> DecimateFlow(const ArchiveTimeline& timeline, TimeRange range, int width,
                                     std::uint16_t unit);

struct PixelSpan {
    double from = 0, to = 0;
};

// A change of unit code, half way between the last frame of one and the first of the next.
struct UnitMark {
    double x = 0;
    std::uint16_t unit = 0;
    // The unit after it: "Расход, м3/ч" where the user's units name it, else "код единицы 3".
    std::string label;
};

// A frame drawn on its own, at the greatest zoom.
struct FramePoint {
    double x = 0;
    float flow = 0;
};

struct AxisTick {
    double at = 0;  // x of a time tick, y of a flow tick
    std::string label;
};

// Ticks of the flow axis at whole multiples of 1, 2 or 5 × 10^k, some two
// and a half lines apart, labelled with as many decimals as the step needs.
std::vector<AxisTick> FlowTicks(double flowMin, double flowMax, int height, double lineHeight,
                                const LocalFigures& figures = LocalFigures());

// A pane's unit code and the extent of its axis: its finite flows in the
// range with a twentieth of room above and below.
struct PaneScale {
    std::uint16_t unit = 0;
    std::uint32_t frames = 0;  // in the range
    double flowMin = 0, flowMax = 1;
};

// A unit code without a pane and its frames in the range.
struct UnitFrames {
    std::uint16_t unit = 0;
    std::uint32_t frames = 0;
    bool operator==(const UnitFrames&) const = default;
};

struct RangeUnits {
    // Ascending by unit code.
    std::vector<PaneScale> panes;
    // Unit codes in the range beyond mostPanes: those with the fewest frames.
    std::size_t leftOut = 0;
    // Those codes, ascending.
    std::vector<UnitFrames> leftOutUnits;
};

// The unit codes of the frames in the range; with none there, the unit of
// the frame nearest it. A unit with no finite flow in the range takes the
// extent of its flows in the whole timeline. Past mostPanes, the preferred
// codes keep a pane first (the last preferred first), then those with the
// most frames.
RangeUnits ScaleRange(const ArchiveTimeline& timeline, TimeRange range, std::size_t mostPanes,
                      std::span<const std::uint16_t> preferred = {});

struct PaneModel {
    PaneScale scale;
    int height = 0;
    std::vector<PlotColumn> columns;
    std::vector<PixelSpan> errors, noValue;
    std::vector<FramePoint> points;
    std::vector<AxisTick> flowTicks;
    std::string label;

    double Y(double flow) const {
        return (scale.flowMax - flow) / (scale.flowMax - scale.flowMin) * (height - 1);
    }
};

struct PlotModel {
    TimeRange range;
    int width = 0;
    std::vector<PixelSpan> gaps;
    std::vector<UnitMark> unitMarks;
    std::vector<AxisTick> timeTicks;
    std::vector<PaneModel> panes;
    std::size_t unitsLeftOut = 0;
    std::vector<UnitFrames> leftOutUnits;

    double X(double time) const { return (time - range.begin) / range.Span() * width; }
    double TimeAt(double x) const { return range.begin + x / width * range.Span(); }
    // The pane of a unit code; panes.size() when it has none.
    std::size_t PaneOf(std::uint16_t unit) const;
};

// Only for a timeline with two or more distinct times, a range inside
// WholeRange, a width of at least one pixel and a height for each pane of
// units. names: the units of the codes, which label their panes.
PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, const RangeUnits& units, int width,
                    std::span<const int> heights, const TextMeasure& measure,
                    const LocalFigures& figures = LocalFigures(), const UnitTable* names = nullptr);
// Every pane of the same height.
PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, int width, int paneHeight,
                    const TextMeasure& measure, const LocalFigures& figures = LocalFigures());

// "Расход, м3/ч" when the code has a unit, else "Расход, код единицы 3".
std::string PaneLabel(std::uint16_t unit, const UnitTable* names = nullptr);

}  // namespace flowarc
