#include "view/plot_model.h"

#include <algorithm>
#include <cmath>

#include "text/figures_text.h"
#include "text/time_text.h"

namespace flowarc {
namespace {

constexpr double SecondsPerDay = 86'400;

TimeRange Placed(double begin, double span, TimeRange whole) {
    if (span >= whole.Span()) return whole;
    begin = std::clamp(begin, whole.begin, whole.end - span);
    return {begin, begin + span};
}

double Pow10(int e) {
    double p = 1;
    for (int i = 0; i < std::abs(e); ++i) p *= 10;
    return e < 0 ? 1 / p : p;
}

double ShortestSpan(TimeRange whole) { return std::min(MinShownSpan, whole.Span()); }

// Spans in pixels of the time spans that reach into the range, clipped to the
// plot, at least minWidth wide, those that touch merged: there are never more
// than the plot has columns.
std::vector<PixelSpan> PixelSpans(const std::vector<TimeSpan>& spans, const PlotModel& plot, double minWidth) {
    std::vector<PixelSpan> out;
    // Spans are in time order and do not overlap: the first that ends at or
    // after the range's beginning.
    auto at = std::lower_bound(spans.begin(), spans.end(), plot.range.begin,
                               [](const TimeSpan& s, double t) { return static_cast<double>(s.last) < t; });
    for (; at != spans.end() && static_cast<double>(at->first) <= plot.range.end; ++at) {
        double from = plot.X(static_cast<double>(at->first));
        double to = plot.X(static_cast<double>(at->last));
        if (to - from < minWidth) {
            const double middle = (from + to) / 2;
            from = middle - minWidth / 2;
            to = middle + minWidth / 2;
        }
        from = std::max(from, 0.0);
        to = std::min(to, static_cast<double>(plot.width));
        if (!out.empty() && from <= out.back().to + 1) {
            out.back().to = std::max(out.back().to, to);
        } else {
            out.push_back({from, to});
        }
    }
    return out;
}

std::string UnitsLabel(const std::vector<std::uint16_t>& units) {
    std::string label = units.size() == 1 ? "Расход, код единицы " : "Расход, коды единиц ";
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i != 0) label += ", ";
        label += std::to_string(units[i]);
    }
    return label;
}

}  // namespace

TimeRange WholeRange(const ArchiveTimeline& timeline) {
    if (timeline.Empty()) return {};
    return {static_cast<double>(timeline.Times().front()), static_cast<double>(timeline.Times().back())};
}

TimeRange ZoomRange(TimeRange shown, TimeRange whole, double anchor, double factor) {
    const double span = std::clamp(shown.Span() * factor, ShortestSpan(whole), whole.Span());
    const double where = shown.Span() > 0 ? std::clamp((anchor - shown.begin) / shown.Span(), 0.0, 1.0) : 0.5;
    return Placed(anchor - where * span, span, whole);
}

TimeRange PanRange(TimeRange shown, TimeRange whole, double seconds) {
    return Placed(shown.begin + seconds, shown.Span(), whole);
}

TimeRange SelectRange(double a, double b, TimeRange whole) {
    const double from = std::clamp(std::min(a, b), whole.begin, whole.end);
    const double to = std::clamp(std::max(a, b), whole.begin, whole.end);
    const double span = std::max(to - from, ShortestSpan(whole));
    return Placed((from + to - span) / 2, span, whole);
}

std::vector<PlotColumn> DecimateFlow(const ArchiveTimeline& timeline, TimeRange range, int width) {
    std::vector<PlotColumn> columns(static_cast<std::size_t>(std::max(width, 0)));
    if (width <= 0 || !(range.Span() > 0)) return columns;
    const std::span<const std::int64_t> times = timeline.Times();
    const std::span<const float> flows = timeline.Flows();
    const std::size_t n = times.size();
    bool anyColumn = false, broken = false;
    for (std::size_t i = timeline.LowerBound(range.begin); i < n && static_cast<double>(times[i]) <= range.end; ++i) {
        broken = broken || timeline.BreakBefore(i);
        const float flow = flows[i];
        if (!std::isfinite(flow)) continue;
        PlotColumn& column = columns[static_cast<std::size_t>(ColumnOf(static_cast<double>(times[i]), range, width))];
        if (!column.has) {
            column = {true, anyColumn && !broken, flow, flow, flow, flow};
        } else {
            column.min = std::min(column.min, flow);
            column.max = std::max(column.max, flow);
            column.last = flow;
        }
        anyColumn = true;
        broken = false;
    }
    return columns;
}

std::vector<AxisTick> TimeTicks(TimeRange range, int width, const LabelMetrics& metrics) {
    std::vector<AxisTick> ticks;
    if (width <= 0 || !(range.Span() > 0)) return ticks;
    static const double Steps[] = {
        1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10'800, 21'600, 43'200,
        SecondsPerDay, 2 * SecondsPerDay, 5 * SecondsPerDay, 10 * SecondsPerDay, 20 * SecondsPerDay,
        50 * SecondsPerDay, 100 * SecondsPerDay, 200 * SecondsPerDay, 500 * SecondsPerDay, 1000 * SecondsPerDay,
        2000 * SecondsPerDay, 5000 * SecondsPerDay, 10'000 * SecondsPerDay, 20'000 * SecondsPerDay,
        50'000 * SecondsPerDay, 100'000 * SecondsPerDay, 200'000 * SecondsPerDay, 500'000 * SecondsPerDay,
        1'000'000 * SecondsPerDay, 2'000'000 * SecondsPerDay, 5'000'000 * SecondsPerDay};
    const double pixelsPerSecond = width / range.Span();
    double step = Steps[std::size(Steps) - 1];
    ClockDetail detail = ClockDetail::Day;
    for (const double s : Steps) {
        const ClockDetail d = s < 60 ? ClockDetail::Second : s < SecondsPerDay ? ClockDetail::Minute : ClockDetail::Day;
        const double characters = d == ClockDetail::Second ? 19 : d == ClockDetail::Minute ? 16 : 10;
        if (s * pixelsPerSecond >= (characters + 3) * metrics.digitWidth) {
            step = s;
            detail = d;
            break;
        }
    }
    for (double k = std::ceil(range.begin / step); k * step <= range.end; ++k) {
        const double t = k * step;
        ticks.push_back({(t - range.begin) * pixelsPerSecond, DateTimeText(static_cast<std::int64_t>(t), detail)});
    }
    return ticks;
}

std::vector<AxisTick> FlowTicks(double flowMin, double flowMax, int height, const LabelMetrics& metrics) {
    std::vector<AxisTick> ticks;
    const double span = flowMax - flowMin;
    if (height <= 1 || !(span > 0) || !std::isfinite(span)) return ticks;
    const double most = std::max(1.0, std::floor((height - 1) / (2.5 * metrics.lineHeight)));
    const double raw = span / most;
    // The step is 1, 2 or 5 × 10^e. Powers of ten by multiplication, and
    // values k × step divided by 10^−e, are exact or correctly rounded;
    // pow and log10 need not be, and differ between C libraries.
    int e = static_cast<int>(std::floor(std::log10(raw)));
    if (Pow10(e) > raw) --e;
    if (Pow10(e + 1) <= raw) ++e;
    const double norm = raw / Pow10(e);
    int mantissa = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
    if (mantissa == 10) {
        mantissa = 1;
        ++e;
    }
    const auto value = [&](double k) { return e >= 0 ? k * mantissa * Pow10(e) : k * mantissa / Pow10(-e); };
    const int decimals = std::clamp(-e, 0, 40);
    const double scale = (height - 1) / span;
    const double step = value(1);
    for (double k = std::ceil(flowMin / step); value(k) <= flowMax; ++k) {
        const double v = value(k);
        if (v < flowMin) continue;
        ticks.push_back({(flowMax - v) * scale, FixedText(v, decimals)});
    }
    return ticks;
}

PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, int width, int height,
                    const LabelMetrics& metrics) {
    PlotModel plot;
    plot.range = range;
    plot.width = width;
    plot.height = height;
    plot.columns = DecimateFlow(timeline, range, width);

    bool any = false;
    double low = 0, high = 0;
    for (const PlotColumn& c : plot.columns) {
        if (!c.has) continue;
        low = any ? std::min<double>(low, c.min) : c.min;
        high = any ? std::max<double>(high, c.max) : c.max;
        any = true;
    }
    if (!any) {
        // Zoomed into a gap: the scale of the whole archive.
        low = timeline.MinFlow();
        high = timeline.MaxFlow();
    }
    const double pad = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
    plot.flowMin = low - pad;
    plot.flowMax = high + pad;

    plot.gaps = PixelSpans(timeline.Gaps(), plot, 0);
    plot.errors = PixelSpans(timeline.ErrorRuns(), plot, 2);

    const std::span<const std::int64_t> times = timeline.Times();
    const std::size_t first = timeline.LowerBound(range.begin);
    if (first < times.size()) plot.units.push_back(timeline.Words(first).unit);
    const std::vector<std::size_t>& starts = timeline.UnitStarts();
    for (auto s = std::upper_bound(starts.begin(), starts.end(), first);
         s != starts.end() && static_cast<double>(times[*s]) <= range.end; ++s) {
        // Half way between the last frame of one unit and the first of the next.
        const double at = (static_cast<double>(times[*s - 1]) + static_cast<double>(times[*s])) / 2;
        const std::uint16_t unit = timeline.Words(*s).unit;
        plot.unitMarks.push_back({plot.X(at), unit});
        const auto u = std::lower_bound(plot.units.begin(), plot.units.end(), unit);
        if (u == plot.units.end() || *u != unit) plot.units.insert(u, unit);
    }
    plot.flowLabel = plot.units.empty() ? "Расход" : UnitsLabel(plot.units);

    plot.timeTicks = TimeTicks(range, width, metrics);
    plot.flowTicks = FlowTicks(plot.flowMin, plot.flowMax, height, metrics);
    return plot;
}

}  // namespace flowarc
