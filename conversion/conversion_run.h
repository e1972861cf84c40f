#pragma once

#include <cstdint>
#include <string>

#include "archive.h"
#include "text_table.h"

namespace flowarc {

// Every export writes this many frame lines, whatever the archive's size.
inline constexpr std::uint32_t FrameCount = 131'071;

// How a run talks to the user. A run calls, in order: ReportUnsupportedArchive
// or ReportFailure and ends; or BeginExport, ReportProgress per frame,
// EndExport, and ReportFailure if the table could not be written.
class ConversionView {
public:
    virtual ~ConversionView() = default;
    virtual void ReportUnsupportedArchive() = 0;
    virtual void BeginExport(const std::string& textPath) = 0;
    // One frame line written; ratio in [0, 1). The view may handle pending
    // user events here.
    virtual void ReportProgress(float ratio) = 0;
    virtual void EndExport() = 0;
    // The archive could not be read, the table not written, or the table
    // would overwrite the archive. message is Russian, UTF-8, and names the file.
    virtual void ReportFailure(const std::string& message) = 0;
};

// The progress ratio after frame i: i ÷ FrameCount as a float.
float ProgressRatio(std::uint32_t i);
// What a progress display shows for a ratio: the percentage (0 to 99 over an
// export) and the bar's width in a trough of the given width, both truncated.
std::uint16_t ProgressPercent(float ratio);
std::uint16_t ProgressBarWidth(float ratio, int troughWidth);

// Writes the whole table of the image into the stream, reporting progress
// after every frame. Stops early once the stream has failed.
void WriteTextTable(const ArchiveImage& image, std::uint16_t frameLength, TextTableStream& stream,
                    ConversionView& view);

// The program's conversion state: the image and the paths of the last run.
class ArchiveConverter {
public:
    void ConvertArchive(const std::string& archivePath, ConversionView& view);
    void ExportTextTable(const std::string& textPath, std::uint16_t frameLength, ConversionView& view);

    const std::string& ArchivePath() const { return archivePath_; }
    const std::string& TextPath() const { return textPath_; }
    const ArchiveImage& Image() const { return image_; }
    ArchiveImage& Image() { return image_; }

private:
    ArchiveImage image_;
    std::string archivePath_;
    std::string textPath_;
};

}  // namespace flowarc
