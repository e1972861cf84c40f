/*
 * Builds the model of a flow plot for a time range. ScaleRange picks the unit codes that get a
 * pane, ascending, and gives each a padded flow extent. ModelPlot then sizes each pane's columns,
 * ticks and label, and runs Decimate, one pass over the frames that routes each frame to its pane
 * with a cached binary search. That pass folds finite flows into pixel columns and gathers error
 * and no-value runs into merged pixel spans. Gaps, unit-change marks and time ticks are added
 * afterwards, and the zoom, pan and select helpers keep every range inside the whole timeline.
 */
#include "view/plot_model.h"

#include <algorithm>
#include <cmath>

#include "view/time_ticks.h"
#include "view/view_style.h"
#include "view/view_texts.h"

namespace flowarc {
namespace {

// A span at least as long as whole yields whole itself; otherwise begin is clamped so the span
// fits, e.g. whole [0, 100], span 30, begin 90 gives [70, 100].
TimeRange Placed(double begin, double span, TimeRange whole) {
    if (span >= whole.Span()) return whole;
    begin = std::clamp(begin, whole.begin, whole.end - span);
    return {begin, begin + span};
}

// Computes 10^e by repeated multiplication rather than pow, as the tick step code below relies on;
// for e = -2, p becomes 100 and 1 / 100 is returned.
double Pow10(int e) {
    double p = 1;
    for (int i = 0; i < std::abs(e); ++i) p *= 10;
    return e < 0 ? 1 / p : p;
}

// The shortest range zooming or selecting allows; a whole timeline shorter than MinShownSpan is
// its own limit.
double ShortestSpan(TimeRange whole) { return std::min(MinShownSpan, whole.Span()); }

// Spans in pixels of time spans, in time order, clipped to the plot, at
// least minWidth wide, those that touch merged: never more than the plot has
// columns.
class PixelSpans {
public:
    // minWidth is 2 for error and no-value spans, so a single frame still shows, and 0 for gaps,
    // which are never widened.
    PixelSpans(const PlotModel& plot, double minWidth) : plot_(plot), minWidth_(minWidth) {}

    void Add(double first, double last) {
        double from = plot_.X(first), to = plot_.X(last);
        // A span narrower than minWidth is widened about its middle: a lone frame at x = 50 with
        // minWidth 2 becomes [49, 51].
        if (to - from < minWidth_) {
            const double middle = (from + to) / 2;
            from = middle - minWidth_ / 2;
            to = middle + minWidth_ / 2;
        }
        // Spans wholly outside the plot are dropped; the rest are clipped to [0, width].
        if (to < 0 || from > plot_.width) return;
        from = std::max(from, 0.0);
        to = std::min(to, static_cast<double>(plot_.width));
        // Spans arrive in time order, so only the last one can meet the new one; a space of one
        // pixel or less merges them, which bounds their count by the plot's columns.
        if (!spans_.empty() && from <= spans_.back().to + 1) {
            spans_.back().to = std::max(spans_.back().to, to);
        } else {
            spans_.push_back({from, to});
        }
    }
    // Moves the spans out, leaving this object empty.
    std::vector<PixelSpan> Take() { return std::move(spans_); }

private:
    const PlotModel& plot_;
    double minWidth_;
    std::vector<PixelSpan> spans_;
};

// A run of frames next to each other in time that share a mark, grown frame
// by frame and given to its spans once it ends.
class Run {
public:
    void Extend(double time) {
        if (!open_) first_ = time;
        open_ = true;
        last_ = time;
    }
    // Only an open run is handed over, so calling End again adds nothing.
    void End(PixelSpans& spans) {
        if (open_) spans.Add(first_, last_);
        open_ = false;
    }

private:
    bool open_ = false;
    double first_ = 0, last_ = 0;
};

// any: this pane has already placed a finite flow; broken: since then a break or a frame without a
// value occurred, so the next column must not join the line.
struct PaneWork {
    PixelSpans errors, noValue;
    Run errorRun, noValueRun;
    bool any = false, broken = false;
};

// The pane of a unit among few, ascending: the unit seldom changes from one
// frame to the next.
class PaneLookup {
public:
    // units must be ascending for lower_bound and must outlive the lookup, which keeps only a
    // reference; a unit without a pane yields units.size().
    explicit PaneLookup(const std::vector<std::uint16_t>& units) : units_(units) {}
    std::size_t operator()(std::uint16_t unit) {
        if (unit == lastUnit_ && known_) return last_;
        const auto at = std::lower_bound(units_.begin(), units_.end(), unit);
        last_ = at != units_.end() && *at == unit ? static_cast<std::size_t>(at - units_.begin()) : units_.size();
        lastUnit_ = unit;
        known_ = true;
        return last_;
    }

private:
    const std::vector<std::uint16_t>& units_;
    std::uint16_t lastUnit_ = 0;
    std::size_t last_ = 0;
    // Needed because lastUnit_'s initial 0 may be a real code.
    bool known_ = false;
};

// One pass over the range's frames, and a frame either side of it, which a
// run of marks may continue into: each frame into its unit's pane.
void Decimate(const ArchiveTimeline& timeline, PlotModel& plot) {
    const FrameSpan in = FramesIn(timeline, plot.range);
    const std::span<const std::int64_t> times = timeline.Times();
    const std::span<const float> flows = timeline.Flows();
    const std::vector<std::uint16_t> units = [&] {
        std::vector<std::uint16_t> u;
        for (const PaneModel& p : plot.panes) u.push_back(p.scale.unit);
        return u;
    }();
    PaneLookup paneOf(units);
    std::vector<PaneWork> work;
    work.reserve(plot.panes.size());
    for (std::size_t k = 0; k < plot.panes.size(); ++k) {
        work.push_back({PixelSpans(plot, 2), PixelSpans(plot, 2), {}, {}});
    }
    // Single points are kept only when every frame in the range can have PixelsPerPoint pixels of
    // width.
    const bool points = static_cast<double>(in.Size()) * style::PixelsPerPoint <= plot.width;
    // One frame beyond each edge is visited only so that error and no-value runs crossing an edge
    // reach it instead of stopping at the last frame inside.
    const std::size_t from = in.first > 0 ? in.first - 1 : 0;
    const std::size_t to = std::min(in.last + 1, timeline.Size());
    for (std::size_t i = from; i < to; ++i) {
        // The first visited frame is not checked for a break; a break ends every pane's runs, not
        // only the pane of frame i.
        if (i > from && timeline.BreakBefore(i)) {
            for (PaneWork& w : work) {
                w.broken = true;
                w.errorRun.End(w.errors);
                w.noValueRun.End(w.noValue);
            }
        }
        const std::size_t k = paneOf(timeline.Words(i).unit);
        // Frames of a unit without a pane neither extend nor end any run.
        if (k == work.size()) continue;
        PaneWork& w = work[k];
        const double time = static_cast<double>(times[i]);
        const float flow = flows[i];
        const bool finite = std::isfinite(flow);
        if (timeline.Error(i)) {
            w.errorRun.Extend(time);
        } else {
            w.errorRun.End(w.errors);
        }
        if (!finite) {
            w.noValueRun.Extend(time);
        } else {
            w.noValueRun.End(w.noValue);
        }
        // Frames outside [in.first, in.last) feed only the runs, so the first column in range
        // never joins a line from outside it.
        if (i < in.first || i >= in.last) continue;
        if (!finite) {
            w.broken = true;
            continue;
        }
        PaneModel& pane = plot.panes[k];
        // ColumnOf clamps, so a frame exactly at range.end lands in the last column.
        PlotColumn& column = pane.columns[static_cast<std::size_t>(ColumnOf(time, plot.range, plot.width))];
        if (!column.has) {
            // The column's first value is set once here; later frames update min, max and last
            // only.
            column = {true, w.any && !w.broken, flow, flow, flow, flow};
        } else {
            column.min = std::min(column.min, flow);
            column.max = std::max(column.max, flow);
            column.last = flow;
        }
        w.any = true;
        w.broken = false;
        if (points) pane.points.push_back({plot.X(time), flow});
    }
    // Runs still open after the last frame are closed before the spans are moved into the panes.
    for (std::size_t k = 0; k < work.size(); ++k) {
        work[k].errorRun.End(work[k].errors);
        work[k].noValueRun.End(work[k].noValue);
        plot.panes[k].errors = work[k].errors.Take();
        plot.panes[k].noValue = work[k].noValue.Take();
    }
}

// Adds a twentieth of the spread on each side, e.g. 10..30 becomes 9..31. A flat extent pads by 5%
// of |high| but at least 1: 100..100 gives 95..105, 0..0 gives -1..1.
void Pad(PaneScale& scale, double low, double high) {
    const double pad = high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 1.0);
    scale.flowMin = low - pad;
    scale.flowMax = high + pad;
}

}  // namespace

TimeRange WholeRange(const ArchiveTimeline& timeline) {
    // An empty timeline gives the default {0, 0}; otherwise times are taken as ascending, front to
    // back.
    if (timeline.Empty()) return {};
    return {static_cast<double>(timeline.Times().front()), static_cast<double>(timeline.Times().back())};
}

TimeRange ZoomRange(TimeRange shown, TimeRange whole, double anchor, double factor) {
    const double span = std::clamp(shown.Span() * factor, ShortestSpan(whole), whole.Span());
    // where is the anchor's fraction across the shown range. For shown [0, 100], anchor 25 and
    // factor 0.5, the span becomes 50, where is 0.25 and the result is [12.5, 62.5], with 25 still
    // a quarter of the way in.
    const double where = shown.Span() > 0 ? std::clamp((anchor - shown.begin) / shown.Span(), 0.0, 1.0) : 0.5;
    return Placed(anchor - where * span, span, whole);
}

TimeRange PanRange(TimeRange shown, TimeRange whole, double seconds) {
    return Placed(shown.begin + seconds, shown.Span(), whole);
}

TimeRange SelectRange(double a, double b, TimeRange whole) {
    const double from = std::clamp(std::min(a, b), whole.begin, whole.end);
    const double to = std::clamp(std::max(a, b), whole.begin, whole.end);
    // A short selection is widened about its middle: a = 50, b = 52 in [0, 1000] becomes span 10,
    // giving [46, 56].
    const double span = std::max(to - from, ShortestSpan(whole));
    return Placed((from + to - span) / 2, span, whole);
}

FrameSpan FramesIn(const ArchiveTimeline& timeline, TimeRange range) {
    const std::span<const std::int64_t> times = timeline.Times();
    // last is the first frame later than range.end, so frames exactly at the end are included.
    const auto last = std::upper_bound(times.begin(), times.end(), range.end,
                                       [](double v, std::int64_t t) { return v < static_cast<double>(t); });
    // first is capped at last, so Size() cannot wrap around.
    const std::size_t first = std::min(timeline.LowerBound(range.begin), static_cast<std::size_t>(last - times.begin()));
    return {first, static_cast<std::size_t>(last - times.begin())};
}

std::vector<PlotColumn> DecimateFlow(const ArchiveTimeline& timeline, TimeRange range, int width,
                                     std::uint16_t unit) {
    PlotModel plot;
    plot.range = range;
    // A negative width gives no columns; a zero width or zero span returns the columns without
    // decimating, since X would divide by zero.
    plot.width = std::max(width, 0);
    PaneModel pane;
    pane.scale.unit = unit;
    pane.columns.resize(static_cast<std::size_t>(plot.width));
    plot.panes.push_back(std::move(pane));
    if (width > 0 && range.Span() > 0) Decimate(timeline, plot);
    return std::move(plot.panes.front().columns);
}

namespace {

// The ticks at a step near span / most.
std::vector<AxisTick> FlowTicksFor(double flowMin, double flowMax, int height, double most,
                                   const LocalFigures& figures) {
    std::vector<AxisTick> ticks;
    const double span = flowMax - flowMin;
    const double raw = span / most;
    // The step is 1, 2 or 5 × 10^e. Powers of ten by multiplication, and
    // values k × step divided by 10^−e, are exact or correctly rounded;
    // pow and log10 need not be, and differ between C libraries.
    int e = static_cast<int>(std::floor(std::log10(raw)));
    // floor(log10) may land one off near powers of ten; these two steps settle e so that 10^e <=
    // raw < 10^(e+1).
    if (Pow10(e) > raw) --e;
    if (Pow10(e + 1) <= raw) ++e;
    const double norm = raw / Pow10(e);
    // Example: span 100 and most 4 give raw 25, e = 1, norm 2.5, so mantissa 5 and a step of 50.
    int mantissa = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
    if (mantissa == 10) {
        mantissa = 1;
        ++e;
    }
    const auto value = [&](double k) { return e >= 0 ? k * mantissa * Pow10(e) : k * mantissa / Pow10(-e); };
    // Decimals follow the step: a step of 0.02 has e = -2 and needs 2 decimals.
    const int decimals = std::clamp(-e, 0, 40);
    // Uses the same mapping as PaneModel::Y: flowMax at y 0, flowMin at height - 1.
    const double scale = (height - 1) / span;
    const double step = value(1);
    for (double k = std::ceil(flowMin / step); value(k) <= flowMax; ++k) {
        const double v = value(k);
        // Guards against value(k) for the ceiling k rounding just below flowMin.
        if (v < flowMin) continue;
        ticks.push_back({(flowMax - v) * scale, figures.Fixed(v, decimals)});
    }
    return ticks;
}

}  // namespace

std::vector<AxisTick> FlowTicks(double flowMin, double flowMax, int height, double lineHeight,
                                const LocalFigures& figures) {
    const double span = flowMax - flowMin;
    // No ticks for a pane of one pixel or less, or an empty, negative, NaN or infinite spread.
    if (height <= 1 || !(span > 0) || !std::isfinite(span)) return {};
    // Aims for ticks about 2.5 lines apart: height 101 with 16-pixel lines gives floor(100 / 40) =
    // 2.
    const double most = std::max(1.0, std::floor((height - 1) / (2.5 * lineHeight)));
    std::vector<AxisTick> ticks = FlowTicksFor(flowMin, flowMax, height, most, figures);
    // A low pane still gets two labelled ticks where they can stand a line
    // and a bit apart, so that its scale can be read.
    for (double more = most + 1; ticks.size() < 2 && (height - 1) / more >= lineHeight; ++more) {
        std::vector<AxisTick> finer = FlowTicksFor(flowMin, flowMax, height, more, figures);
        if (finer.size() >= 2 && std::abs(finer[0].at - finer[1].at) >= 1.2 * lineHeight) ticks = std::move(finer);
    }
    return ticks;
}

RangeUnits ScaleRange(const ArchiveTimeline& timeline, TimeRange range, std::size_t mostPanes,
                      std::span<const std::uint16_t> preferred) {
    RangeUnits result;
    if (timeline.Empty()) return result;
    const FrameSpan in = FramesIn(timeline, range);
    std::vector<std::uint16_t> units;
    if (in.Size() == 0) {
        // With no frame in the range, the frame nearest its middle supplies the only unit.
        units.push_back(timeline.Words(timeline.Nearest((range.begin + range.end) / 2)).unit);
    } else {
        units.push_back(timeline.Words(in.first).unit);
        const std::vector<std::size_t>& starts = timeline.UnitStarts();
        // Unit starts after in.first and before in.last add the units met inside the range; insert
        // keeps units ascending.
        for (auto s = std::upper_bound(starts.begin(), starts.end(), in.first); s != starts.end() && *s < in.last;
             ++s) {
            const std::uint16_t unit = timeline.Words(*s).unit;
            const auto at = std::lower_bound(units.begin(), units.end(), unit);
            if (at == units.end() || *at != unit) units.insert(at, unit);
        }
        std::sort(units.begin(), units.end());
    }
    // A mostPanes of 0 still allows one pane.
    mostPanes = std::max<std::size_t>(mostPanes, 1);
    if (units.size() > mostPanes) {
        // The units with the most frames keep a pane.
        std::vector<std::pair<std::uint32_t, std::uint16_t>> counts;
        for (const std::uint16_t u : units) counts.push_back({0, u});
        for (std::size_t i = in.first; i < in.last; ++i) {
            const auto at = std::lower_bound(units.begin(), units.end(), timeline.Words(i).unit);
            // Every frame in the range has its unit in units, so at always matches.
            ++counts[static_cast<std::size_t>(at - units.begin())].first;
        }
        // The later a code stands among the preferred, the higher it ranks.
        const auto rank = [&](std::uint16_t unit) {
            const auto at = std::find(preferred.rbegin(), preferred.rend(), unit);
            return at == preferred.rend() ? std::size_t{0} : preferred.size() - static_cast<std::size_t>(at - preferred.rbegin());
        };
        // The sort is stable, so units equal in rank and count keep their ascending order.
        std::stable_sort(counts.begin(), counts.end(), [&](const auto& a, const auto& b) {
            const std::size_t ra = rank(a.second), rb = rank(b.second);
            return ra != rb ? ra > rb : a.first > b.first;
        });
        result.leftOut = units.size() - mostPanes;
        units.clear();
        for (std::size_t k = 0; k < counts.size(); ++k) {
            if (k < mostPanes) {
                units.push_back(counts[k].second);
            } else {
                result.leftOutUnits.push_back({counts[k].second, counts[k].first});
            }
        }
        std::sort(units.begin(), units.end());
        std::sort(result.leftOutUnits.begin(), result.leftOutUnits.end(),
                  [](const UnitFrames& a, const UnitFrames& b) { return a.unit < b.unit; });
    }

    // Running low and high of finite flows, widened to double.
    struct Extent {
        bool any = false;
        double low = 0, high = 0;
        void Add(float flow) {
            low = any ? std::min<double>(low, flow) : flow;
            high = any ? std::max<double>(high, flow) : flow;
            any = true;
        }
    };
    std::vector<Extent> extents(units.size());
    std::vector<std::uint32_t> frames(units.size(), 0);
    PaneLookup paneOf(units);
    const std::span<const float> flows = timeline.Flows();
    for (std::size_t i = in.first; i < in.last; ++i) {
        const std::size_t k = paneOf(timeline.Words(i).unit);
        if (k == units.size()) continue;
        // Every frame counts toward frames, including those without a finite flow.
        ++frames[k];
        if (std::isfinite(flows[i])) extents[k].Add(flows[i]);
    }
    // Zoomed into a gap or a run without values: the unit's scale over the whole archive.
    if (std::any_of(extents.begin(), extents.end(), [](const Extent& e) { return !e.any; })) {
        std::vector<Extent> whole(units.size());
        for (std::size_t i = 0; i < timeline.Size(); ++i) {
            const std::size_t k = paneOf(timeline.Words(i).unit);
            if (k != units.size() && !extents[k].any && std::isfinite(flows[i])) whole[k].Add(flows[i]);
        }
        for (std::size_t k = 0; k < units.size(); ++k) {
            if (!extents[k].any) extents[k] = whole[k];
        }
    }
    for (std::size_t k = 0; k < units.size(); ++k) {
        PaneScale scale;
        scale.unit = units[k];
        scale.frames = frames[k];
        if (extents[k].any) {
            Pad(scale, extents[k].low, extents[k].high);
        } else {
            // A unit with no finite flow anywhere gets the axis -1..1.
            Pad(scale, 0, 0);
        }
        result.panes.push_back(scale);
    }
    return result;
}

// A linear scan, without the ordering that PaneLookup needs.
std::size_t PlotModel::PaneOf(std::uint16_t unit) const {
    for (std::size_t k = 0; k < panes.size(); ++k) {
        if (panes[k].scale.unit == unit) return k;
    }
    return panes.size();
}

std::string PaneLabel(std::uint16_t unit, const UnitTable* names) {
    if (names) {
        // A code found in names is labelled from its entry; any other code gets FlowPaneWords
        // before its unnamed text.
        if (const auto named = names->find(unit); named != names->end()) return FlowNameText(unit, &named->second);
    }
    return FlowPaneWords + FlowNameText(unit, nullptr);
}

PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, const RangeUnits& units, int width,
                    std::span<const int> heights, const TextMeasure& measure, const LocalFigures& figures,
                    const UnitTable* names) {
    PlotModel plot;
    plot.range = range;
    // Width is at least 1, and each height at least 2 below, so X and Y never divide by zero;
    // panes beyond heights get 2.
    plot.width = std::max(width, 1);
    plot.unitsLeftOut = units.leftOut;
    plot.leftOutUnits = units.leftOutUnits;
    const double lineHeight = measure.LineHeight(FontRole::Text);
    for (std::size_t k = 0; k < units.panes.size(); ++k) {
        PaneModel pane;
        pane.scale = units.panes[k];
        pane.height = k < heights.size() ? std::max(heights[k], 2) : 2;
        pane.columns.resize(static_cast<std::size_t>(plot.width));
        pane.flowTicks = FlowTicks(pane.scale.flowMin, pane.scale.flowMax, pane.height, lineHeight, figures);
        pane.label = PaneLabel(pane.scale.unit, names);
        plot.panes.push_back(std::move(pane));
    }
    // With a zero span the columns stay empty, because ColumnOf and X would divide by zero.
    if (range.Span() > 0) Decimate(timeline, plot);

    PixelSpans gaps(plot, 0);
    const std::vector<TimeSpan>& all = timeline.Gaps();
    // Gaps are in time order and do not overlap: the first that ends at or
    // after the range's beginning.
    for (auto at = std::lower_bound(all.begin(), all.end(), range.begin,
                                    [](const TimeSpan& s, double t) { return static_cast<double>(s.last) < t; });
         at != all.end() && static_cast<double>(at->first) <= range.end; ++at) {
        gaps.Add(static_cast<double>(at->first), static_cast<double>(at->last));
    }
    plot.gaps = gaps.Take();

    const std::span<const std::int64_t> times = timeline.Times();
    const FrameSpan in = FramesIn(timeline, range);
    const std::vector<std::size_t>& starts = timeline.UnitStarts();
    // Each start is greater than in.first, so *s - 1 is a valid frame index.
    for (auto s = std::upper_bound(starts.begin(), starts.end(), in.first); s != starts.end() && *s < in.last; ++s) {
        const double x = plot.X((static_cast<double>(times[*s - 1]) + static_cast<double>(times[*s])) / 2);
        const std::uint16_t unit = timeline.Words(*s).unit;
        // Changes within a pixel or two are one mark, naming the unit after them.
        if (!plot.unitMarks.empty() && x - plot.unitMarks.back().x < 2) {
            plot.unitMarks.back().unit = unit;
        } else {
            plot.unitMarks.push_back({x, unit});
        }
    }
    plot.timeTicks = TimeTicks(range, plot.width, measure);
    return plot;
}

PlotModel ModelPlot(const ArchiveTimeline& timeline, TimeRange range, int width, int paneHeight,
                    const TextMeasure& measure, const LocalFigures& figures) {
    // No preferred codes and no unit names here, so panes are labelled by code.
    const RangeUnits units = ScaleRange(timeline, range, static_cast<std::size_t>(style::MostPanes));
    const std::vector<int> heights(units.panes.size(), paneHeight);
    return ModelPlot(timeline, range, units, width, heights, measure, figures);
}

}  // namespace flowarc
