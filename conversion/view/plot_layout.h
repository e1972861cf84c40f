#pragma once

// The plot laid out in a box of the window or of a page: the legend on top,
// one pane per unit code with its label and flow axis, the time axis below;
// then drawn as a scene's items. Texts are measured in the window's fonts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_timeline.h"
#include "text/local_figures.h"
#include "view/archive_view.h"
#include "view/plot_model.h"
#include "view/scene.h"

namespace flowarc {

// What the legend names.
enum class LegendMark { Flow, Error, Gap, NoValue, UnitChange };

struct LegendEntry {
    LegendMark mark = LegendMark::Flow;
    Box swatch;
    double textX = 0, textTop = 0;
    std::string text;
};

struct PlotFrame {
    Box block;
    std::vector<LegendEntry> legend;
    // Each pane's area; all share their left edge and width.
    std::vector<Box> panes;
    std::vector<double> labelTops;
    // The top of the time axis's labels.
    double axisTop = 0;
    PlotModel model;

    // From the first pane's top to the last's bottom.
    Box Area() const;
};

// Lays out and models the plot of the range in the block. The left margin
// holds the widest flow label; it only grows, so that the panes do not jump
// about as one pans, and starts at what "-00000.000" needs. scale: the room
// around things, 1 at 96 dots per inch. preferred: the codes that keep a
// pane first when not all fit (ScaleRange). names: the codes' units, which
// label their panes.
PlotFrame LayOutPlot(const ArchiveTimeline& timeline, TimeRange range, Box block, const TextMeasure& measure,
                     const LocalFigures& figures, double scale, double& leftMargin,
                     std::span<const std::uint16_t> preferred = {}, const UnitTable* names = nullptr);
double InitialLeftMargin(const TextMeasure& measure, double scale);

// What the window adds to a plot: a selection being dragged (x from the
// panes' left edge) and what lies under the pointer.
struct PlotOverlay {
    std::optional<std::pair<double, double>> selection;
    std::optional<HoverTarget> hover;
    // The mark the volume is read from: a time.
    std::optional<double> mark;
};

void DrawPlot(Scene& scene, const PlotFrame& frame, const ArchiveTimeline& timeline, const PlotOverlay& overlay,
              const TextMeasure& measure);

// The text in lines no wider than width, broken between words; a word
// wider than that on a line of its own. Leading spaces indent every line.
std::vector<std::string> WrapText(std::string_view text, double width, const TextMeasure& measure,
                                  FontRole font = FontRole::Text);
// Cut with "…" to fit width.
std::string ElideText(std::string_view text, double width, const TextMeasure& measure,
                      FontRole font = FontRole::Text);

}  // namespace flowarc
