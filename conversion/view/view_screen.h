#pragma once

// The archive view's behaviour for a window, whatever its toolkit: the
// window hands in its canvas's size, its input in the canvas's pixels and
// its fonts' measures, paints the scene this composes and places a button
// per command. Dragging pans, a drag with Shift or Ctrl selects (a click
// with either sets the mark the volume is read from), the wheel
// and the keys zoom and pan, a double click shows the whole archive; the
// pointer's frame or gap is read out below the plot, the range's summary
// beside it.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/local_clock.h"
#include "presenter/units_dialog.h"
#include "view/archive_view.h"
#include "view/plot_layout.h"
#include "view/scene.h"

namespace flowarc {

enum class ViewKey { Home, Escape, Plus, Minus, Left, Right };

struct Modifiers {
    bool shift = false, control = false;
};

enum class ViewCursor { Arrow, Grabbing, Selecting };

// What an input asks of the window.
struct Reaction {
    bool repaint = false;
    // The pointer is held by the canvas until the button is released.
    bool capture = false;
    bool release = false;
};

enum class ViewCommand { Reset, SaveImage, Print, ExportRange, Units };

struct CommandButton {
    ViewCommand command;
    const char* text;
};

// The buttons above the canvas, in order.
inline constexpr CommandButton ViewCommands[] = {
    {ViewCommand::Reset, ResetViewCommand},
    {ViewCommand::SaveImage, SaveImageCommand},
    {ViewCommand::Print, PrintCommand},
    {ViewCommand::ExportRange, ExportRangeCommand},
    {ViewCommand::Units, MenuUnits},
};

// Ctrl with a letter: Ctrl+S saves the picture, Ctrl+P prints, Ctrl+E
// exports the range shown. Any letter case, any keyboard layout's Latin key.
std::optional<ViewCommand> ShortcutCommand(char latinLetter, Modifiers modifiers);

// A line of the panel beside the plot; a code without a pane of its own
// gets one when its line is clicked.
struct PanelLine {
    std::string text;
    double top = 0;
    std::optional<std::uint16_t> unit;
};

// Where the canvas's parts lie.
struct CanvasLayout {
    PlotFrame plot;
    Box panel;
    // What fits of the panel's lines, from its top.
    std::vector<PanelLine> panelLines;
    // The readout spans the canvas's width, below the plot and the panel.
    Box readout;
};

// A page to keep, laid out: the title's lines (the archive, the range
// shown, when printed, the archive's path), the plot, and the summary in
// columns beside it.
struct PageLayout {
    Box page;
    std::vector<TextItem> title;
    // Below the title: the plot's block and the summary.
    Box body;
    PlotFrame plot;
    Box summary;
    std::vector<TextItem> summaryLines;
    // Lines that found no room.
    std::size_t summaryLeftOut = 0;
};

enum class PageStamp : std::uint8_t { Printed, Created };

class ViewScreen {
public:
    // The measure must outlive the screen. scale: the room around things,
    // 1 at 96 dots per inch.
    explicit ViewScreen(const TextMeasure& measure, double scale = 1);

    void Open(const std::string& archivePath);
    void OpenBytes(const std::string& archivePath, std::span<const std::uint8_t> bytes);
    // The user's decimal separator, for every number shown.
    void SetDecimalSeparator(std::string separator);
    // The separator of the system's regional settings, for a toolkit that
    // does not say it.
    void UseUserDecimalSeparator();

    const ArchiveView& View() const { return view_; }
    // The codes' units and the day start, as the units dialog saved them:
    // the panes' labels, the panel and the readout follow at once.
    void SetVolumeSettings(VolumeSettings settings);
    // The export only while the range shown holds a frame: a window asks
    // again after each reaction that repaints.
    bool CommandEnabled(ViewCommand command) const;

    Reaction Resize(double width, double height);
    Reaction Press(double x, double y, Modifiers modifiers);
    Reaction Move(double x, double y);
    Reaction Release(double x, double y);
    Reaction DoubleClick(double x, double y);
    // Positive notches zoom in about the pointer.
    Reaction Wheel(double x, double y, double notches);
    Reaction Key(ViewKey key);
    // The pointer has left the canvas.
    Reaction Leave();
    // The window lost the pointer it held: a drag ends where it was.
    Reaction CaptureLost();
    // The whole archive again.
    Reaction ResetRange();
    // Writes the range shown as ArchiveView does; once written, the readout
    // says what was written and where until the plot next changes.
    std::vector<std::string> ExportShownRange(const ExportTarget& target);

    ViewCursor Cursor() const;
    std::optional<HoverTarget> Hovered() const { return hover_; }
    // The line below the plot: with a mark and the pointer on the plot, the
    // volume of each code with a unit from the mark to the pointer; else what
    // lies under the pointer, or how to move about.
    std::string Readout() const;
    // The time of the mark, set by a click with Shift or Ctrl; Esc, another
    // archive or the whole range again (Home, a double click) clear it.
    std::optional<double> Mark() const { return mark_; }
    // The panel beside the plot: the summary of the range and, marked as
    // the whole archive's, the notes.
    std::vector<std::string> PanelLines() const;

    // A saved picture's size: the canvas's, and no smaller than a screen's worth, 1000 × 600.
    std::pair<int, int> PictureSize() const;

    const CanvasLayout& Layout();
    // Composed again only after a change.
    const Scene& Canvas();

    // A page to keep, width × height pixels at 96 dots per inch: the title
    // (the archive, the range shown, when printed), the legend and plot and
    // beside them the summary. printedAt: seconds as FrameTime, the local
    // clock. Texts measured as the screen's unless a page has fonts of its own.
    // A page made for no printer (the report) says when it was made instead.
    Scene Page(double width, double height, std::int64_t printedAt, const TextMeasure* measure = nullptr,
               PageStamp stamp = PageStamp::Printed) const;
    PageLayout LayOutPage(double width, double height, std::int64_t printedAt,
                          const TextMeasure* measure = nullptr, PageStamp stamp = PageStamp::Printed) const;
    // The page printed or saved now, by the local clock.
    Scene PageNow(double width, double height, const TextMeasure* measure = nullptr) const;

    // Saves a picture at the target's path through a staged file, so that it
    // appears there only once whole and a file there stays as it was until
    // then: the bytes a toolkit encoded, or a writer that writes the file at
    // the path it is given, by name (nothing when written, else why not, a
    // reason of messages.h). Nothing when saved, else the sentence to show.
    using PictureWriter = std::function<std::optional<std::string>(const std::string& stagedPath)>;
    static std::optional<std::string> SavePicture(const ImageTarget& target, std::span<const char> bytes);
    static std::optional<std::string> SavePicture(const ImageTarget& target, const PictureWriter& write);

private:
    struct PlotPlace {
        double left = 0, width = 0;
        bool inside = false;
    };
    PlotPlace PlaceOf(double x, double y);
    bool UpdateHover();
    Reaction Changed(bool changed);
    std::string MarkText() const;

    const TextMeasure& measure_;
    double scale_;
    ArchiveView view_;
    double width_ = 0, height_ = 0;
    double leftMargin_ = 0;
    std::optional<CanvasLayout> layout_;
    std::optional<Scene> scene_;
    std::optional<std::pair<double, double>> pointer_;
    std::optional<HoverTarget> hover_;
    std::optional<double> mark_;
    // The time under the pointer while it is on the plot.
    std::optional<double> pointerTime_;
    // The codes the user gave a pane, the last chosen last.
    std::vector<std::uint16_t> chosenUnits_;
    std::string notice_;
    enum class Drag { None, Pan, Select } drag_ = Drag::None;
    double dragFrom_ = 0, dragAt_ = 0;
};

// Where a view window opens, its frame included: the preferred size (the
// window's inside 1280 × 640, and frame × frameHeight around it) but never
// larger than the work area, centred in it, so no part is off the screen.
inline constexpr double ViewWindowWidth = 1280, ViewWindowHeight = 640;
Box ViewWindowBox(Box workArea, double frameWidth, double frameHeight);

}  // namespace flowarc
