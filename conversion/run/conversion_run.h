#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "archive/archive.h"
#include "archive/flow_units.h"
#include "archive/frame_range.h"
#include "output/output.h"
#include "run/progress.h"

namespace flowarc {

// What became of one output of a run.
struct OutputOutcome {
    enum class Result {
        Written,
        // Not written, or not in full: error says why; a previous file of a
        // staged output is left as it was.
        Failed,
        // Refused before it began: its path names the archive itself.
        IsArchive,
    };
    OutputFormat format = OutputFormat::Table;
    std::string path;
    Result result = Result::Written;
    FileError error;
};

// How a run talks to the user. A run calls, in order: ReportUnsupportedArchive
// or ReportUnreadableArchive and ends; a run of a range of time may call
// ReportEmptyRange and end; or, for each output, BeginExport, ReportProgress
// per frame, EndExport and ReportOutcome (ReportOutcome alone for an output
// refused before it began).
class ConversionView {
public:
    virtual ~ConversionView() = default;
    virtual void ReportUnsupportedArchive() = 0;
    virtual void ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) = 0;
    // No frame of the archive has a valid time in the window: no output of
    // the range is begun, none written.
    virtual void ReportEmptyRange(const std::string& archivePath, TimeWindow window) = 0;
    // The export of one output is about to start; path is its full path.
    virtual void BeginExport(const std::string& path, OutputFormat format = OutputFormat::Table) = 0;
    // One frame written; ratio in [0, 1). The view may handle pending user
    // events here.
    virtual void ReportProgress(float ratio) = 0;
    // False for a view that shows no progress: the run then spares every
    // frame its ratio and its call.
    virtual bool FollowsProgress() const { return true; }
    // Every frame is written and the output is being completed: for a
    // workbook, packed, which takes a while with no progress to report.
    virtual void ReportFinishing() {}
    virtual void EndExport() = 0;
    // Only once the output is closed is it known whether it was written.
    virtual void ReportOutcome(const OutputOutcome& outcome) = 0;
};

// The table's progress ratio after frame i.
inline float ProgressRatio(std::uint32_t i) { return ProgressRatio(i, FrameCount); }

// Feeds the image's frames to the writer, reporting progress after every
// frame. Stops early once the writer has failed; does not finish it.
void WriteOutput(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer, ConversionView& view);

// The program's conversion state: the image and the paths of the last run.
class ArchiveConverter {
public:
    // Loads the archive, checks its kind and writes each output beside it,
    // or into outputFolder when one is given. The table goes through
    // ExportTextTable.
    void ConvertArchive(const std::string& archivePath, ConversionView& view,
                        std::span<const OutputFormat> formats = DefaultFormats, const std::string& outputFolder = {});
    void ExportTextTable(const std::string& textPath, std::uint16_t frameLength, ConversionView& view);

    // The same for the frames of a time window alone (frame_range.h), each
    // output beside the archive (or in outputFolder) under RangeOutputPath, so that it never
    // replaces the whole archive's. Workbooks and CSV files: the table holds
    // every frame whatever its time, and fails here. A window that holds no
    // frame writes nothing.
    void ConvertRange(const std::string& archivePath, TimeWindow window, ConversionView& view,
                      std::span<const OutputFormat> formats, const std::string& outputFolder = {});
    // One output of a window's frames, at a path of the caller's, of the
    // archive's bytes as the caller read them from archivePath: whatever
    // the file holds now.
    void ExportRange(const std::string& archivePath, std::span<const std::uint8_t> archive, TimeWindow window,
                     OutputFormat format, const std::string& path, ConversionView& view);

    // The same run for an archive held in memory, into a writer the caller
    // made and named: for tests, benchmarks and fuzzing.
    void ConvertArchiveBytes(std::span<const std::uint8_t> archive, OutputWriter& writer, ConversionView& view,
                             const std::string& outputName = {}, OutputFormat format = OutputFormat::Table);

    // The units and day start the workbook's volumes follow, for every run after.
    void SetVolumeSettings(const VolumeSettings& settings) { volumeSettings_ = settings; }

    // False while there is no memory for the image: each run then tries
    // again, and fails for want of memory if there is still none.
    bool HasImage() const { return image_.Allocated(); }

    const std::string& ArchivePath() const { return archivePath_; }
    std::string TextPath() const { return TextPathFor(archivePath_); }

    static constexpr OutputFormat DefaultFormats[] = {OutputFormat::Table};

private:
    void Export(OutputFormat format, const std::string& path, std::uint16_t frameLength, ConversionView& view,
                const FrameRange* range = nullptr);
    // Keeps the window's frames of the loaded archive alone in the image;
    // false when the archive was refused or the window holds no frame, as
    // the view has been told.
    bool ChooseRange(TimeWindow window, ConversionView& view);
    void ExportRangeOutput(OutputFormat format, const std::string& path, ConversionView& view);

    ArchiveImage image_;
    std::string archivePath_;
    FrameRange range_;
    std::uint16_t frameLength_ = 0;
    VolumeSettings volumeSettings_;
};

}  // namespace flowarc
