/*
 * Turns an archive file into a text table of FrameCount frame lines and keeps a ConversionView
 * informed. ConvertArchive loads the image into the converter's state, checks the archive kind and
 * that the table is not the archive itself. It then passes the header's frame length to
 * ExportTextTable, which opens the table, lets WriteTextTable fill it and reports to the view in
 * the order the view expects.
 */
#include "conversion_run.h"

#include "file_io.h"
#include "messages.h"

namespace flowarc {

float ProgressRatio(std::uint32_t i) {
    // Rounding through double cannot differ from rounding the exact quotient
    // for these operands.
    return static_cast<float>(static_cast<double>(i) / FrameCount);
}

// Truncated toward zero: the last frame, i = 131,070, gives a ratio of about 0.9999924 and so 99.
std::uint16_t ProgressPercent(float ratio) {
    return static_cast<std::uint16_t>(static_cast<long long>(100.0 * static_cast<double>(ratio)));
}

std::uint16_t ProgressBarWidth(float ratio, int troughWidth) {
    return static_cast<std::uint16_t>(static_cast<long long>(troughWidth * static_cast<double>(ratio)));
}

void WriteTextTable(const ArchiveImage& image, std::uint16_t frameLength, TextTableStream& stream,
                    ConversionView& view) {
    WriteTableHeader(stream);
    // Progress for frame i is reported with i itself, so the first report is 0 and the last stays
    // below 1.
    for (std::uint32_t i = 0; i < FrameCount && !stream.Failed(); ++i) {
        WriteFrameLine(stream, i, image.DecodeFrame(i, frameLength));
        view.ReportProgress(ProgressRatio(i));
    }
}

void ArchiveConverter::ConvertArchive(const std::string& archivePath, ConversionView& view) {
    archivePath_ = archivePath;
    textPath_ = TextPathFor(archivePath_);
    if (auto error = image_.LoadArchiveFile(archivePath_)) {
        view.ReportFailure(ArchiveOpenFailedText(archivePath_, error->reason));
        return;
    }
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return;
    }
    // Checked before anything opens the table. A table path that does not exist yet is never the
    // same file, so it passes.
    if (SameExistingFile(archivePath_, textPath_)) {
        view.ReportFailure(TableIsArchiveText(textPath_));
        return;
    }
    ExportTextTable(textPath_, header.FrameLength, view);
}

void ArchiveConverter::ExportTextTable(const std::string& textPath, std::uint16_t frameLength,
                                       ConversionView& view) {
    view.BeginExport(textPath);
    FileError error;
    std::optional<FileError> failure;
    if (auto stream = OpenTextTable(textPath, error)) {
        WriteTextTable(image_, frameLength, *stream, view);
        failure = CloseTextTable(*stream);
    } else {
        failure = std::move(error);
    }
    // EndExport comes before ReportFailure even when the table could not be opened, as the view's
    // call order requires.
    view.EndExport();
    if (failure) view.ReportFailure(TableWriteFailedText(textPath, failure->reason));
}

}  // namespace flowarc
