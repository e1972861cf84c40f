/*
 * Lays out the archive's plot and draws it as a toolkit-free Scene of filled boxes, lines, rings
 * and texts. LayOutPlot fixes the geometry first: a legend row, as many stacked panes as fit, the
 * time axis below, and a left margin kept wide enough for every flow label. It then builds the
 * PlotModel the drawing reads. DrawPlot turns that PlotFrame, plus the hover, mark and selection
 * overlay, into scene items in a fixed order, so each later step lies over the earlier ones.
 * WrapText and ElideText fit single texts to a width for the panels around the plot.
 */
#include "view/plot_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "view/view_style.h"
#include "view/view_texts.h"

namespace flowarc {
namespace {


// Read in parallel with LegendTexts and LegendKinds by the same index k, so the three must keep
// one order.
constexpr LegendMark LegendMarks[] = {LegendMark::Flow, LegendMark::Error, LegendMark::Gap, LegendMark::NoValue,
                                      LegendMark::UnitChange};

// Snaps a coordinate to the nearest whole pixel; halves round away from zero, so 12.5 becomes 13.
double Whole(double v) { return std::round(v); }

// Which of LegendMarks the plot shows.
using LegendKinds = std::array<bool, std::size(LegendMarks)>;
// The first layout pass reserves legend room for every kind, whatever the range shows.
constexpr LegendKinds EveryKind{true, true, true, true, true};

// Follows LegendMarks' order: flow always; errors or no-value runs when any pane has such a span;
// gaps and unit changes when the model has any.
LegendKinds KindsShown(const PlotModel& m) {
    const auto any = [&](auto member) {
        return std::any_of(m.panes.begin(), m.panes.end(), [&](const PaneModel& p) { return !(p.*member).empty(); });
    };
    return {true, any(&PaneModel::errors), !m.gaps.empty(), any(&PaneModel::noValue), !m.unitMarks.empty()};
}

// The legend's entries in rows from left, each row as high as a line.
std::vector<LegendEntry> LayOutLegend(double left, double right, double top, const TextMeasure& measure,
                                      double scale, double& bottom, const LegendKinds& kinds = EveryKind) {
    // Entries flow left to right and wrap to a new row, line height plus 2 scaled pixels lower,
    // when they would pass right. bottom receives the last row's top plus one line.
    std::vector<LegendEntry> entries;
    const double line = measure.LineHeight(FontRole::Text);
    const double swatch = style::Swatch * scale, space = 4 * scale, between = 16 * scale;
    double x = left, y = top;
    for (std::size_t k = 0; k < std::size(LegendTexts); ++k) {
        if (!kinds[k]) continue;
        const double width = swatch + space + measure.Width(LegendTexts[k], FontRole::Text);
        // The x > left test lets the first entry of a row go in even when it is wider than the
        // room, so a narrow block cannot loop or drop every entry.
        if (x > left && x + width > right) {
            x = left;
            y += line + 2 * scale;
        }
        LegendEntry e;
        e.mark = LegendMarks[k];
        // The swatch is 70% of a line high and centred in it: for a 15 px line, h = round(10.5) =
        // 11 and its top sits y + 2.
        const double h = Whole(line * 0.7);
        e.swatch = {Whole(x), Whole(y + (line - h) / 2), Whole(swatch), h};
        e.textX = Whole(x + swatch + space);
        e.textTop = y;
        e.text = LegendTexts[k];
        entries.push_back(std::move(e));
        x += width + between;
    }
    bottom = y + line;
    return entries;
}

// Gives 0 for no ticks, so the margin then falls back to the ticks and padding alone.
double WidestLabel(const std::vector<AxisTick>& ticks, const TextMeasure& measure) {
    double widest = 0;
    for (const AxisTick& t : ticks) widest = std::max(widest, measure.Width(t.label, FontRole::Text));
    return widest;
}

// Boxes with zero or negative size are dropped, so callers may pass clamped or inverted spans
// without checking them.
void Rect(std::vector<Box>& boxes, double left, double top, double width, double height) {
    if (width > 0 && height > 0) boxes.push_back({left, top, width, height});
}

// Spans of a pane's x, as boxes the pane's height.
void Spans(std::vector<Box>& boxes, const std::vector<PixelSpan>& spans, const Box& pane) {
    // Span ends are offsets from the pane's left edge, not absolute x.
    for (const PixelSpan& s : spans) Rect(boxes, pane.left + s.from, pane.top, s.to - s.from, pane.height);
}

// Returns a reference into scene.items, valid only until the next append may reallocate the
// vector.
template <typename Item>
Item& Add(Scene& scene, Item item) {
    scene.items.emplace_back(std::move(item));
    return std::get<Item>(scene.items.back());
}

// The flow line of a pane: each column a run of pixels from its minimum to
// its maximum, joined to the column before from its last flow to this one's
// first: in the run when the columns are neighbours, else by a line.
void DrawLine(const PaneModel& pane, const Box& area, FillItem& runs, LineItem& joins) {
    // Row floors to a whole pixel row: pane.Y gives the offset from the pane's top for a flow.
    const auto Row = [&](float flow) { return std::floor(area.top + pane.Y(flow)); };
    // Starting at -2 means column 0 is never taken as the neighbour of a previous column, since 0
    // - 1 = -1.
    int lastColumn = -2;
    double lastRow = 0;
    for (std::size_t c = 0; c < pane.columns.size(); ++c) {
        const PlotColumn& column = pane.columns[c];
        // A column without data leaves lastColumn as it was, so the next column with data joins
        // across the hole by a line.
        if (!column.has) continue;
        const double x = area.left + static_cast<double>(c);
        double high = Row(column.max), low = Row(column.min);
        // A neighbour's run is stretched to reach the previous column's last row: last row 40 and
        // rows 50..55 here give one run from 40 to 55.
        if (column.joins && lastColumn == static_cast<int>(c) - 1) {
            high = std::min(high, lastRow);
            low = std::max(low, lastRow);
        } else if (column.joins) {
            // Columns further apart are joined by a segment between pixel centres, from the
            // previous column's last flow to this one's first.
            joins.segments.push_back({area.left + lastColumn + 0.5, lastRow + 0.5, x + 0.5, Row(column.first) + 0.5});
        }
        // The +1 keeps a column whose minimum and maximum share a row one pixel tall.
        runs.boxes.push_back({x, high, 1, low - high + 1});
        lastColumn = static_cast<int>(c);
        lastRow = Row(column.last);
    }
}

}  // namespace

// Spans from the first pane's top to the last pane's bottom at the first pane's left and width; an
// empty box when there are no panes.
Box PlotFrame::Area() const {
    if (panes.empty()) return {};
    return {panes.front().left, panes.front().top, panes.front().width, panes.back().Bottom() - panes.front().top};
}

// Room for a sample wide label, ticks on both sides and 4 px, rounded up to a whole pixel.
double InitialLeftMargin(const TextMeasure& measure, double scale) {
    return std::ceil(measure.Width("-00000.000", FontRole::Text) + (2 * style::TickLength + 4) * scale);
}

PlotFrame LayOutPlot(const ArchiveTimeline& timeline, TimeRange range, Box block, const TextMeasure& measure,
                     const LocalFigures& figures, double scale, double& leftMargin,
                     std::span<const std::uint16_t> preferred, const UnitTable* names) {
    PlotFrame frame;
    // The block is snapped to whole pixels so every edge derived from it lands on a pixel
    // boundary.
    block = {Whole(block.left), Whole(block.top), Whole(block.width), Whole(block.height)};
    frame.block = block;
    const double line = measure.LineHeight(FontRole::Text);
    const double tick = style::TickLength * scale, gap = Whole(style::PaneGap * scale);
    const double labelHeight = Whole(line + 4 * scale);
    const double axisHeight = Whole(tick + 2 * scale + line + 2 * scale);
    const double right = block.Right() - Whole(style::PadRight * scale);

    double legendBottom = 0;
    // Only legendBottom from this pass is used, to place the panes; the legend itself is laid out
    // again once the model shows which kinds are present.
    frame.legend = LayOutLegend(block.left + leftMargin, right, block.top + 2 * scale, measure, scale, legendBottom);
    const double panesTop = Whole(legendBottom + 4 * scale);
    const double room = std::max(block.Bottom() - axisHeight - panesTop, 0.0);
    const double smallest = style::SmallestPane * scale;
    // How many panes of the smallest height and their labels fit, from 1 to MostPanes: room 400,
    // gap 8, label 20, smallest 60 give floor(408 / 88) = 4.
    const std::size_t fit = static_cast<std::size_t>(
        std::clamp(std::floor((room + gap) / (labelHeight + smallest + gap)), 1.0, double{style::MostPanes}));
    const RangeUnits units = ScaleRange(timeline, range, fit, preferred);
    // At least 1, so the division below never divides by zero when the range yields no panes.
    const std::size_t n = std::max<std::size_t>(units.panes.size(), 1);
    // All panes share one height, at least 2 px: room 400, two panes, label 20 and gap 8 give (400
    // − 40 − 8) / 2 = 176.
    const int height = std::max(
        2, static_cast<int>((room - static_cast<double>(n) * labelHeight - static_cast<double>(n - 1) * gap) /
                            static_cast<double>(n)));
    const std::vector<int> heights(units.panes.size(), height);

    double widest = 0;
    for (const PaneScale& s : units.panes) {
        widest = std::max(widest, WidestLabel(FlowTicks(s.flowMin, s.flowMax, height, line, figures), measure));
    }
    // leftMargin is carried between calls and only grows, so the panes keep their left edge when a
    // pan brings narrower flow labels.
    leftMargin = std::max(leftMargin, std::ceil(widest + (2 * style::TickLength + 4) * scale));
    const double left = block.left + leftMargin;
    // At least 1 px, so the model always has a column even in a very narrow block.
    const int width = std::max(1, static_cast<int>(right - left));
    frame.model = ModelPlot(timeline, range, units, width, heights, measure, figures, names);
    // The legend names only what the plot shows, and starts where the panes
    // do; the panes keep the room laid out for every kind, so that they do
    // not jump as one pans across a gap.
    frame.legend = LayOutLegend(left, right, block.top + 2 * scale, measure, scale, legendBottom,
                                KindsShown(frame.model));
    for (std::size_t k = 0; k < units.panes.size(); ++k) {
        // Pane k starts below k whole slots of label, pane and gap, plus its own label: with the
        // numbers above pane 1's top is panesTop + 204 + 20.
        const double top = panesTop + static_cast<double>(k) * (labelHeight + height + gap) + labelHeight;
        frame.labelTops.push_back(top - labelHeight + 1 * scale);
        frame.panes.push_back({left, top, static_cast<double>(width), static_cast<double>(height)});
    }
    // The axis labels sit just under the last pane's ticks; with no panes, the axis keeps its
    // reserved strip at the block's bottom.
    frame.axisTop = frame.panes.empty() ? block.Bottom() - axisHeight : frame.panes.back().Bottom() + tick + 2 * scale;
    return frame;
}

namespace {

// The shading under the lines: gaps, runs without values, errors, the
// selection being dragged and the grid.
void DrawShading(Scene& scene, const PlotFrame& frame, const PlotOverlay& overlay) {
    // Boxes gather in one fill per colour; the fills are added in the order gaps, no value,
    // errors, selection, grid, so the grid lies over the shades.
    const PlotModel& m = frame.model;
    FillItem gaps{style::GapShade, {}}, noValue{style::NoValueShade, {}}, errors{style::ErrorShade, {}},
        selection{style::Selection, {}}, grid{style::Grid, {}};
    for (std::size_t k = 0; k < frame.panes.size(); ++k) {
        const Box& a = frame.panes[k];
        const PaneModel& pane = m.panes[k];
        Spans(gaps.boxes, m.gaps, a);
        Spans(noValue.boxes, pane.noValue, a);
        Spans(errors.boxes, pane.errors, a);
        if (overlay.selection) {
            // The selection's ends may come in either order as the drag goes left or right; both
            // are clamped to the pane's width.
            const double from = std::clamp(std::min(overlay.selection->first, overlay.selection->second), 0.0, a.width);
            const double to = std::clamp(std::max(overlay.selection->first, overlay.selection->second), 0.0, a.width);
            Rect(selection.boxes, Whole(a.left + from), a.top, Whole(to - from), a.height);
        }
        // Grid lines are boxes of whole pixels, as crisp on either toolkit.
        for (const AxisTick& t : m.timeTicks) Rect(grid.boxes, std::floor(a.left + t.at), a.top, 1, a.height);
        for (const AxisTick& t : pane.flowTicks) Rect(grid.boxes, a.left, std::floor(a.top + t.at), a.width, 1);
    }
    for (FillItem* f : {&gaps, &noValue, &errors, &selection, &grid}) {
        if (!f->boxes.empty()) Add(scene, std::move(*f));
    }
}

// Each pane's flow: its runs and joins, and the points at the greatest zoom.
void DrawFlow(Scene& scene, const PlotFrame& frame) {
    // Runs, joins and points are collected over every pane and added as at most three items.
    const PlotModel& m = frame.model;
    FillItem runs{style::FlowLine, {}}, points{style::FlowLine, {}};
    LineItem joins{style::FlowLine, style::LineWidth, Stroke::Solid, {}};
    for (std::size_t k = 0; k < frame.panes.size(); ++k) {
        const Box& a = frame.panes[k];
        const PaneModel& pane = m.panes[k];
        DrawLine(pane, a, runs, joins);
        // Each point is a square of 2·half + 1 pixels clipped to its pane: a PointSize of 5 gives
        // half 2 and a 5 px square.
        const double half = std::floor(style::PointSize / 2);
        for (const FramePoint& p : pane.points) {
            const double x = std::floor(a.left + p.x), y = std::floor(a.top + pane.Y(p.flow));
            const double x0 = std::max(x - half, a.left), y0 = std::max(y - half, a.top);
            Rect(points.boxes, x0, y0, std::min(x + half + 1, a.Right()) - x0, std::min(y + half + 1, a.Bottom()) - y0);
        }
    }
    if (!runs.boxes.empty()) Add(scene, std::move(runs));
    if (!joins.segments.empty()) Add(scene, std::move(joins));
    if (!points.boxes.empty()) Add(scene, std::move(points));
}

// The dashed lines of a change of unit code, and their labels.
void DrawUnitChanges(Scene& scene, const PlotFrame& frame, const TextMeasure& measure) {
    const PlotModel& m = frame.model;
    const double line = measure.LineHeight(FontRole::Text);
    if (m.unitMarks.empty() || frame.panes.empty()) return;
    LineItem marks{style::UnitMark, style::LineWidth, Stroke::Dashed, {}};
    for (const UnitMark& mark : m.unitMarks) {
        // One x for every pane, measured from the first pane's left, and drawn at the pixel's
        // centre so a 1 px dashed line stays crisp.
        const double x = std::floor(frame.panes.front().left + mark.x) + 0.5;
        for (const Box& a : frame.panes) marks.segments.push_back({x, a.top + 0.5, x, a.Bottom() - 0.5});
    }
    Add(scene, std::move(marks));
    // Labels of changes close together go a line lower each, never over
    // one another; one that finds no line left in its pane is left out
    // (the readout names the code of every frame).
    std::vector<std::vector<double>> rowEnds(frame.panes.size());
    for (const UnitMark& mark : m.unitMarks) {
        // A unit without a pane of its own puts its label on the last pane.
        const std::size_t k = std::min(m.PaneOf(mark.unit), frame.panes.size() - 1);
        const Box& a = frame.panes[k];
        const std::string& text = mark.label;
        const double width = measure.Width(text, FontRole::Text);
        // The label starts 4 px right of its line, or ends 4 px left of it when it would pass the
        // pane's right edge.
        double x = std::floor(a.left + mark.x) + 4;
        if (x + width > a.Right()) x = std::floor(a.left + mark.x) - 4 - width;
        std::vector<double>& ends = rowEnds[k];
        std::size_t row = 0;
        while (row < ends.size() && ends[row] + 4 > x) ++row;
        // A label whose row would run below the pane's bottom, with 2 px at the top, is skipped.
        if (2 + static_cast<double>(row + 1) * line > a.height) continue;
        if (row == ends.size()) ends.push_back(0);
        ends[row] = x + width;
        AddText(scene, x, a.top + 2 + static_cast<double>(row) * line, text, style::UnitMark);
    }
}

// The mark the volume is read from, dashed across the panes.
void DrawVolumeMark(Scene& scene, const PlotFrame& frame, const PlotOverlay& overlay) {
    const PlotModel& m = frame.model;
    if (!overlay.mark || frame.panes.empty()) return;
    // Drawn only when the mark's time falls within the plot; at x equal to the width it is drawn
    // in the last column.
    const double x = m.X(*overlay.mark);
    if (x >= 0 && x <= m.width) {
        LineItem mark{style::Hover, style::LineWidth, Stroke::Dashed, {}};
        const double at = std::floor(frame.Area().left + std::min(x, m.width - 1.0)) + 0.5;
        for (const Box& a : frame.panes) mark.segments.push_back({at, a.top + 0.5, at, a.Bottom() - 0.5});
        Add(scene, std::move(mark));
    }
}

// What lies under the pointer: the frame's time and ring, or the gap's ends.
void DrawHover(Scene& scene, const PlotFrame& frame, const ArchiveTimeline& timeline, const PlotOverlay& overlay) {
    const PlotModel& m = frame.model;
    if (!overlay.hover || frame.panes.empty()) return;
    LineItem hover{style::Hover, style::LineWidth, Stroke::Dotted, {}};
    const Box area = frame.Area();
    // Shared by the gap's two ends and the frame's time: a time outside the plot draws nothing.
    const auto vertical = [&](double time) {
        const double x = m.X(time);
        if (x < 0 || x > m.width) return;
        const double at = std::floor(area.left + std::min(x, m.width - 1.0)) + 0.5;
        for (const Box& a : frame.panes) hover.segments.push_back({at, a.top + 0.5, at, a.Bottom() - 0.5});
    };
    std::optional<RingItem> ring;
    if (overlay.hover->kind == HoverTarget::Kind::Gap) {
        // A gap gets a dotted line at its first and its last frame's time and no ring.
        const TimeSpan& g = timeline.Gaps()[overlay.hover->index];
        vertical(static_cast<double>(g.first));
        vertical(static_cast<double>(g.last));
    } else {
        const std::size_t i = overlay.hover->index;
        const double time = static_cast<double>(timeline.Times()[i]);
        vertical(time);
        // A ring is drawn only when the frame's unit has a pane, its flow is finite and the point
        // lies inside that pane.
        const std::size_t k = m.PaneOf(timeline.Words(i).unit);
        const float flow = timeline.Flows()[i];
        if (k < frame.panes.size() && std::isfinite(flow)) {
            const Box& a = frame.panes[k];
            const double x = a.left + m.X(time), y = a.top + m.panes[k].Y(flow);
            if (a.Contains(x, y)) ring = RingItem{style::Hover, std::floor(x) + 0.5, std::floor(y) + 0.5,
                                                  style::HoverRing};
        }
    }
    if (!hover.segments.empty()) Add(scene, std::move(hover));
    if (ring) Add(scene, *ring);
}

// The panes' frames, the ticks and the labels.
void DrawFramesAndAxes(Scene& scene, const PlotFrame& frame, const TextMeasure& measure) {
    const PlotModel& m = frame.model;
    const double line = measure.LineHeight(FontRole::Text);
    const double tick = style::TickLength;
    FillItem borders{style::Frame, {}}, ticks{style::Text, {}};
    for (std::size_t k = 0; k < frame.panes.size(); ++k) {
        const Box& a = frame.panes[k];
        // The four borders are 1 px boxes inside the pane's edges, over everything drawn before.
        Rect(borders.boxes, a.left, a.top, a.width, 1);
        Rect(borders.boxes, a.left, a.Bottom() - 1, a.width, 1);
        Rect(borders.boxes, a.left, a.top, 1, a.height);
        Rect(borders.boxes, a.Right() - 1, a.top, 1, a.height);
        for (const AxisTick& t : m.panes[k].flowTicks) {
            const double y = std::floor(a.top + t.at);
            Rect(ticks.boxes, a.left - tick, y, tick, 1);
            // The flow label ends 3 px left of its tick and is centred on the tick's row.
            AddText(scene, a.left - tick - 3 - measure.Width(t.label, FontRole::Text), y - std::floor(line / 2), t.label);
        }
        AddText(scene, a.left, frame.labelTops[k], m.panes[k].label);
    }
    if (!frame.panes.empty()) {
        const Box& last = frame.panes.back();
        // Starting at minus infinity lets the first time label always be placed.
        double taken = -std::numeric_limits<double>::infinity();
        for (const AxisTick& t : m.timeTicks) {
            const double x = std::floor(last.left + t.at);
            Rect(ticks.boxes, x, last.Bottom(), 1, tick);
            const double width = measure.Width(t.label, FontRole::Text);
            // Within the plot's width, so that the last one never runs past it;
            // one that would then fall on the label before it goes unlabelled.
            const double left = std::max(std::min(x - width / 2, last.Right() - width), frame.block.left);
            if (left < taken) continue;
            AddText(scene, left, frame.axisTop, t.label);
            // The next label must start at least one space's width after this one ends.
            taken = left + width + measure.Width(" ", FontRole::Text);
        }
    }
    Add(scene, std::move(borders));
    Add(scene, std::move(ticks));
}

void DrawLegend(Scene& scene, const PlotFrame& frame) {
    // One fill per shade, in the order of the Error, Gap and NoValue cases below.
    FillItem swatches[3] = {{style::ErrorShade, {}}, {style::GapShade, {}}, {style::NoValueShade, {}}};
    FillItem flowSwatch{style::FlowLine, {}}, swatchFrames{style::Frame, {}};
    LineItem unitSwatch{style::UnitMark, style::LineWidth, Stroke::Dashed, {}};
    for (const LegendEntry& e : frame.legend) {
        const Box& s = e.swatch;
        switch (e.mark) {
            // The flow swatch is a 2 px bar across the middle of its box, in the flow line's
            // colour.
            case LegendMark::Flow: Rect(flowSwatch.boxes, s.left, std::floor(s.top + s.height / 2) - 1, s.width, 2); break;
            case LegendMark::Error: Rect(swatches[0].boxes, s.left, s.top, s.width, s.height); break;
            case LegendMark::Gap: Rect(swatches[1].boxes, s.left, s.top, s.width, s.height); break;
            case LegendMark::NoValue: Rect(swatches[2].boxes, s.left, s.top, s.width, s.height); break;
            case LegendMark::UnitChange: {
                const double x = std::floor(s.left + s.width / 2) + 0.5;
                unitSwatch.segments.push_back({x, s.top + 0.5, x, s.Bottom() - 0.5});
                break;
            }
        }
        // Only the shaded swatches get a 1 px outline, in the panes' frame colour.
        if (e.mark == LegendMark::Error || e.mark == LegendMark::Gap || e.mark == LegendMark::NoValue) {
            Rect(swatchFrames.boxes, s.left, s.top, s.width, 1);
            Rect(swatchFrames.boxes, s.left, s.Bottom() - 1, s.width, 1);
            Rect(swatchFrames.boxes, s.left, s.top, 1, s.height);
            Rect(swatchFrames.boxes, s.Right() - 1, s.top, 1, s.height);
        }
    }
    for (FillItem& f : swatches) Add(scene, std::move(f));
    Add(scene, std::move(flowSwatch));
    Add(scene, std::move(swatchFrames));
    Add(scene, std::move(unitSwatch));
    // Texts are added after every swatch, so they lie over them.
    for (const LegendEntry& e : frame.legend) AddText(scene, e.textX, e.textTop, e.text);
}

}  // namespace

// In this order: each step is drawn over those before it.
void DrawPlot(Scene& scene, const PlotFrame& frame, const ArchiveTimeline& timeline, const PlotOverlay& overlay,
              const TextMeasure& measure) {
    DrawShading(scene, frame, overlay);
    DrawFlow(scene, frame);
    DrawUnitChanges(scene, frame, measure);
    DrawVolumeMark(scene, frame, overlay);
    DrawHover(scene, frame, timeline, overlay);
    DrawFramesAndAxes(scene, frame, measure);
    DrawLegend(scene, frame);
}

// Breaks a too-wide text at spaces; each continuation line repeats the original leading spaces,
// runs of spaces between words become one, and a word wider than the width keeps a line of its
// own.
std::vector<std::string> WrapText(std::string_view text, double width, const TextMeasure& measure, FontRole font) {
    std::vector<std::string> lines;
    // A line that fits keeps its spaces: the summary aligns its figures with them.
    if (measure.Width(text, font) <= width) {
        lines.emplace_back(text);
        return lines;
    }
    // All spaces: returned as one line, since there is no word to break at.
    const std::size_t indentEnd = text.find_first_not_of(' ');
    if (indentEnd == std::string_view::npos) {
        lines.emplace_back(text);
        return lines;
    }
    const std::string indent(text.substr(0, indentEnd));
    std::string current = indent;
    // Stays true until a line holds a word, so a line's first word is taken even when it alone is
    // too wide.
    bool empty = true;
    std::size_t at = indentEnd;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = text.find_first_not_of(' ', end);
        if (at == std::string_view::npos) at = text.size();
        if (word.empty()) continue;
        // Example: "  aa bb cc" where "  aa bb" fits but "  aa bb cc" does not gives "  aa bb" and
        // "  cc".
        const std::string longer = empty ? current + std::string(word) : current + " " + std::string(word);
        if (!empty && measure.Width(longer, font) > width) {
            lines.push_back(current);
            current = indent + std::string(word);
        } else {
            current = longer;
        }
        empty = false;
    }
    lines.push_back(current);
    return lines;
}

// Drops one whole character at a time from the end and appends an ellipsis until the result fits;
// when nothing fits, the bare ellipsis is returned even if it too is wider.
std::string ElideText(std::string_view text, double width, const TextMeasure& measure, FontRole font) {
    if (measure.Width(text, font) <= width) return std::string(text);
    // Cut at a character's start: UTF-8 continuation bytes are 10xxxxxx.
    std::size_t keep = text.size();
    while (keep > 0) {
        do {
            --keep;
        } while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80);
        const std::string cut = std::string(text.substr(0, keep)) + "…";
        if (measure.Width(cut, font) <= width) return cut;
    }
    return "…";
}

}  // namespace flowarc
