#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "archive/archive.h"
#include "output/output.h"
#include "run/progress.h"

namespace flowarc {

// How a run talks to the user. A run calls, in order: ReportUnsupportedArchive
// or ReportFailure and ends; or BeginExport, ReportProgress per frame,
// EndExport, and ReportFailure if the output could not be written.
class ConversionView {
public:
    virtual ~ConversionView() = default;
    virtual void ReportUnsupportedArchive() = 0;
    virtual void BeginExport(const std::string& textPath) = 0;
    // What the run calls in BeginExport's place, for a view that tells the
    // outputs apart.
    virtual void BeginOutput(OutputFormat format, const std::string& path) {
        (void)format;
        BeginExport(path);
    }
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
    // The archive could not be read, the output not written, or the output
    // would overwrite the archive. message is Russian, UTF-8, and names the file.
    virtual void ReportFailure(const std::string& message) = 0;
};

// The table's progress ratio after frame i.
inline float ProgressRatio(std::uint32_t i) { return ProgressRatio(i, FrameCount); }

// Feeds the image's frames to the writer, reporting progress after every
// frame. Stops early once the writer has failed; does not finish it.
void WriteOutput(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer, ConversionView& view);

// The program's conversion state: the image and the paths of the last run.
class ArchiveConverter {
public:
    // Loads the archive, checks its kind and writes each output beside it.
    void ConvertArchive(const std::string& archivePath, ConversionView& view,
                        std::span<const OutputFormat> formats = DefaultFormats);
    void ExportTextTable(const std::string& textPath, std::uint16_t frameLength, ConversionView& view);

    // The same run for an archive held in memory, into a writer the caller
    // made and named: for tests, benchmarks and fuzzing. format picks the
    // failure's wording.
    void ConvertArchiveBytes(std::span<const std::uint8_t> archive, OutputWriter& writer, ConversionView& view,
                             const std::string& outputName = {}, OutputFormat format = OutputFormat::Table);

    // False while there is no memory for the image: each run then tries
    // again, and fails for want of memory if there is still none.
    bool HasImage() const { return image_.Allocated(); }

    const std::string& ArchivePath() const { return archivePath_; }
    const std::string& TextPath() const { return textPath_; }

    static constexpr OutputFormat DefaultFormats[] = {OutputFormat::Table};

private:
    void Export(OutputFormat format, const std::string& path, std::uint16_t frameLength, ConversionView& view);

    ArchiveImage image_;
    std::string archivePath_;
    std::string textPath_;
};

}  // namespace flowarc
