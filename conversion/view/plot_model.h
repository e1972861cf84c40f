#pragma once

// What a plot of flow over time shows for a time range at a size in pixels:
// the minimum and maximum flow of each pixel column, the gaps, the error
// spans, the changes of unit and the axes. Pixels count from the plot
// area's left and top edges.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_timeline.h"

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

struct PlotColumn {
    bool has = false;  // a finite flow lies in the column
    // The line comes from the previous column with a flow: no gap and no
    // change of unit between them.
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

// Columns [0, width) for the frames inside the range, end included.
// NaN and infinite flows are left out.
std::vector<PlotColumn> DecimateFlow(const ArchiveTimeline& timeline, TimeRange range, int width);

struct PixelSpan {
    double from = 0, to = 0;
};

struct UnitMark {
    double x = 0;
    std::uint16_t unit = 0;
};

struct AxisTick {
    double at = 0;  // x of a time tick, y of a flow tick
    std::string label;
};

// How much room labels need: the window measures its font.
struct LabelMetrics {
    double digitWidth = 7;
    double lineHeight = 14;
};

struct PlotModel {
    TimeRange range;
    int width = 0, height = 0;
    // The flow axis: its lowest and highest value, bottom and top edge.
    double flowMin = 0, flowMax = 1;
    std::vector<PlotColumn> columns;
    std::vector<PixelSpan> gaps, errors;
    std::vector<UnitMark> unitMarks;
    std::vector<AxisTick> timeTicks, flowTicks;
    // The units of the frames shown, ascending.
    std::vector<std::uint16_t> units;
    std::string flowLabel;

    double X(double time) const { return (time - range.begin) / range.Span() * width; }
    double TimeAt(double x) const { return range.begin + x / width * range.Span(); }
    double Y(double flow) const { return (flowMax - flow) / (flowMax - flowMin) * (height - 1); }
};

// Only for a timeline with two or more distinct times and a finite flow,
// a range inside WholeRange and a size of at least one pixel each way.
PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, int width, int height,
                    const LabelMetrics& metrics = {});

// Ticks of the time axis at whole multiples of a step from 1 s to millennia,
// the shortest step whose labels do not touch.
std::vector<AxisTick> TimeTicks(TimeRange range, int width, const LabelMetrics& metrics);
// Ticks of the flow axis at whole multiples of 1, 2 or 5 × 10^k, some two
// and a half lines apart, labelled with as many decimals as the step needs.
std::vector<AxisTick> FlowTicks(double flowMin, double flowMax, int height, const LabelMetrics& metrics);

}  // namespace flowarc
