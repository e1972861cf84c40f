#pragma once

// The archive view's behaviour, with no toolkit: what it loads, what it says
// of an archive it cannot plot, the range shown and how the wheel, a drag and
// a selection change it, the frame under the pointer and the summary of the
// range. The windows draw its PlotModel and pass it their input in pixels of
// the plot area.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_timeline.h"
#include "view/plot_model.h"

namespace flowarc {

inline constexpr const char* MenuViewArchive = "Просмотр архивного файла";
inline constexpr const char* SaveImageCommand = "Сохранить изображение";
inline constexpr const char* ResetViewCommand = "Весь архив";

// Beside the archive, named after it.
std::string DefaultImagePath(const std::string& archivePath);
std::string ImageSaveFailedText(const std::string& path, const std::string& reason);

// A wheel notch shows this share of the range.
inline constexpr double ZoomPerNotch = 0.8;

class ArchiveView {
public:
    // Loads and reads the archive; what cannot be plotted is said by Problem().
    void Open(const std::string& archivePath);
    // The same for an archive held in memory, named by archivePath.
    void OpenBytes(const std::string& archivePath, std::span<const std::uint8_t> bytes);

    const std::string& ArchivePath() const { return path_; }
    // The window's title: the archive's file name and what the window is.
    std::string Title() const;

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
    // Positive notches zoom in about x, which keeps its time.
    bool ZoomAt(double x, int width, double notches);
    // The plot follows the pointer dragged right by dx pixels.
    bool PanBy(double dx, int width);
    // Shows the times between two x positions.
    bool Select(double x0, double x1, int width);

    // Only when Plottable().
    PlotModel Plot(int width, int height, const LabelMetrics& metrics = {}) const;

    // The frame nearest the time at x, in the timeline's order; nothing
    // unless Plottable().
    std::optional<std::size_t> FrameAt(double x, int width) const;
    // The frame's number, timestamp, flow as the table writes it, and its words.
    std::string FrameText(std::size_t i) const;

    // The side panel: period, frames, error frames and the flow per unit
    // code of the frames in the range shown.
    std::vector<std::string> RangeSummary() const;

private:
    void Read(const ArchiveImage& image);
    void Examine();
    bool Show(TimeRange range);

    std::string path_;
    ArchiveTimeline timeline_;
    std::optional<std::string> problem_;
    std::vector<std::string> notes_;
    TimeRange whole_, shown_;
};

}  // namespace flowarc
