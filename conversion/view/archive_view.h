#pragma once

// The archive view's data, with no toolkit: what it loads, what it says of
// an archive it cannot plot, the range shown and how zooming, panning and a
// selection change it, what lies at a time (a frame or a gap) and the texts
// of the readout and of the summary of the range. ViewScreen lays it out
// and takes the windows' input.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_timeline.h"
#include "archive/flow_units.h"
#include "archive/volumes.h"
#include "archive/frame_range.h"
#include "output/output.h"
#include "presenter/messages.h"
#include "text/local_figures.h"
#include "view/plot_model.h"
#include "view/view_texts.h"

namespace flowarc {

// Beside the archive, named after it.
std::string DefaultImagePath(const std::string& archivePath);

// A wheel notch shows this share of the range.
inline constexpr double ZoomPerNotch = 0.8;

// What lies under the pointer: a frame, in the timeline's order, or a gap,
// in Gaps()'s order.
struct HoverTarget {
    enum class Kind { Frame, Gap } kind = Kind::Frame;
    std::size_t index = 0;
    bool operator==(const HoverTarget&) const = default;
};

// Where a saved picture goes and as what: a name ending ".png" (or ".pdf"
// where PDF can be written) in any case says so; where PDF cannot be
// written a name ending ".pdf" has ".png" in its place; any other gets the
// extension of the kind chosen. So no PNG is ever written under ".pdf".
struct ImageTarget {
    std::string path;
    bool pdf = false;
};
ImageTarget ImageSaveTarget(const std::string& chosen, bool pdfChosen, bool pdfWritable);
// The question to ask before saving the picture at target's path, when the
// dialog asked about the name chosen instead and a file is there; nothing
// when there is nothing to ask.
std::optional<std::string> ImageReplaceQuestion(const std::string& chosen, const ImageTarget& target);

// The formats the view exports a range to, as its dialog offers them.
inline constexpr OutputFormat RangeExportFormats[] = {OutputFormat::Xlsx, OutputFormat::Csv};

// Where a range export goes and as what: a name ending ".csv" or ".xlsx"
// (in any case) says so, any other gets the extension of the format chosen
// (the first offered when that is not one of them).
struct ExportTarget {
    std::string path;
    OutputFormat format = OutputFormat::Xlsx;
};
ExportTarget RangeExportTarget(const std::string& chosen, OutputFormat chosenFormat);
// The range export dialog's kinds, in its order, and the format of each.
struct ExportChoice {
    FileFilter filter;
    OutputFormat format;
};
inline constexpr ExportChoice RangeExportChoices[] = {{XlsxFilter, OutputFormat::Xlsx}, {CsvFilter, OutputFormat::Csv}};

// "45 с", "12 мин 05 с", "1 ч 00 мин 00 с", "3 сут 04 ч 00 мин 00 с".
std::string DurationText(std::int64_t seconds);

class ArchiveView {
public:
    // Loads and reads the archive; what cannot be plotted is said by Problem().
    // The units are the user's units file's, read anew; its broken lines are notes.
    void Open(const std::string& archivePath);
    // The same for an archive held in memory, named by archivePath.
    void OpenBytes(const std::string& archivePath, std::span<const std::uint8_t> bytes);

    // The units and day start the panel's volumes and the readout follow.
    void SetVolumeSettings(VolumeSettings settings) { settings_ = std::move(settings); }
    const VolumeSettings& Settings() const { return settings_; }
    // The volumes of the frames of the range shown, by the one rule.
    Volumes ShownVolumes() const;

    // Numbers of the readout, the summary and the axes as the user writes them.
    void SetFigures(LocalFigures figures) { figures_ = std::move(figures); }
    const LocalFigures& Figures() const { return figures_; }

    const std::string& ArchivePath() const { return path_; }
    // The window's title: the archive's file name and what the window is.
    std::string Title() const;
    std::string FileName() const;

    // Why nothing is plotted, naming the file; nothing when the plot is drawn.
    const std::optional<std::string>& Problem() const { return problem_; }
    bool Plottable() const { return !problem_; }
    // What the plot leaves out or reorders, one line each.
    const std::vector<std::string>& Notes() const { return notes_; }
    const ArchiveTimeline& Timeline() const { return timeline_; }

    TimeRange Shown() const { return shown_; }
    TimeRange Whole() const { return whole_; }
    // Each returns whether the range shown changed.
    bool Reset();
    bool Show(TimeRange range);
    // Positive notches zoom in about x of a plot width pixels wide, which keeps its time.
    bool ZoomAt(double x, int width, double notches);
    // The plot follows the pointer dragged right by dx pixels.
    bool PanBy(double dx, int width);
    // Shows the times between two x positions.
    bool Select(double x0, double x1, int width);

    // What lies at a time: inside a gap, farther than near seconds from
    // either end, the gap; else the nearest frame. Nothing unless Plottable().
    std::optional<HoverTarget> TargetAt(double time, double near) const;
    // The frame nearest the time at x of a plot width pixels wide.
    std::optional<std::size_t> FrameAt(double x, int width) const;
    // The frame's number, timestamp, flow as the table writes it (and "нет
    // значения" without one), its words as the workbook writes them.
    std::string FrameText(std::size_t i) const;
    // The gap's first and last frame's times and its length.
    std::string GapText(std::size_t gap) const;
    std::string TargetText(const HoverTarget& target) const;

    // The side panel: period, frames, error frames and the flow per unit
    // code of the frames in the range shown; a code with a unit is named by
    // it, with its volume and time with data.
    std::vector<std::string> RangeSummary() const;
    // "25.09.2020 12:07:13 – 27.09.2020 00:07:12": the first and the last
    // whole second of the range shown, those its frames can have.
    std::string ShownText() const;
    // Whether the range shown holds a frame: a range of none has no export.
    bool ShownHoldsFrames() const;

    // The frames of the range shown, those the panel counts, as an export
    // holds them: from its first whole second to past its last.
    TimeWindow ExportWindow() const;
    // Beside the archive, named as the command line names a range's output
    // (RangeOutputPath): "arch_2023-11-16T08-30_2023-11-16T12-00-30.xlsx".
    std::string DefaultRangeExportPath(OutputFormat format) const;
    // Writes the range's frames through the full exports' writers, staged
    // file and messages: nothing when written, else the warnings. The frames
    // are those the view read, whatever the file holds by now.
    std::vector<std::string> ExportShownRange(const ExportTarget& target) const;

private:
    void Read(const ArchiveImage& image);
    void Examine();

    std::string path_;
    // The archive as read, for the range's export: the file may have been
    // replaced since.
    std::vector<std::uint8_t> bytes_;
    ArchiveTimeline timeline_;
    std::optional<std::string> problem_;
    std::vector<std::string> notes_;
    TimeRange whole_, shown_;
    LocalFigures figures_;
    VolumeSettings settings_;
};

}  // namespace flowarc
