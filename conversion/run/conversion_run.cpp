/*
 * Runs an ArchiveConverter's conversions. It loads an archive from a file or from bytes into the
 * image, checks the header's kind, optionally narrows the image to a time window, then for each
 * format opens a writer, feeds it the frames, finishes it and reports the outcome to the
 * ConversionView. The members are shared between calls: ChooseRange sets range_ and frameLength_
 * for ExportRangeOutput, and archivePath_ names the archive for writers and same-file checks.
 */
#include "run/conversion_run.h"

#include "output/open_output.h"
#include "output/output_formats.h"
#include "platform/file_io.h"

namespace flowarc {

namespace {

// The archive's load failed, or it holds no byte at all: the user is told
// that the file is empty, not that its kind is another.
std::optional<ArchiveLoadError> Load(ArchiveImage& image, const std::string& path) {
    // A load error is returned as it is; a load that succeeds with zero bytes becomes EmptyFile at
    // the Read stage.
    if (auto error = image.LoadArchiveFile(path)) return error;
    if (image.LoadedSize() != 0) return std::nullopt;
    ArchiveLoadError empty;
    empty.reason = Reason::EmptyFile;
    empty.stage = ArchiveLoadError::Stage::Read;
    return empty;
}

}  // namespace

void WriteOutput(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer, ConversionView& view) {
    // Begin returns how many frames to feed; writers that take none return 0.
    const std::uint32_t total = writer.Begin(image, frameLength);
    // Asked once, not once per frame.
    const bool follows = view.FollowsProgress();
    for (std::uint32_t i = 0; i < total && !writer.Failed(); ++i) {
        writer.WriteFrame(i, image.DecodeFrame(i, frameLength));
        if (follows) view.ReportProgress(ProgressRatio(i, total));
    }
}

void ArchiveConverter::ConvertArchive(const std::string& archivePath, ConversionView& view,
                                      std::span<const OutputFormat> formats, const std::string& outputFolder) {
    archivePath_ = archivePath;
    if (auto error = Load(image_, archivePath_)) {
        view.ReportUnreadableArchive(archivePath_, *error);
        return;
    }
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return;
    }
    for (const OutputFormat format : formats) {
        const std::string path = OutputPathIn(outputFolder, archivePath_, OutputExtension(format));
        // An output path naming the archive itself is refused rather than overwriting the archive
        // being read.
        if (SameExistingFile(archivePath_, path)) {
            view.ReportOutcome({format, path, OutputOutcome::Result::IsArchive, {}});
        } else {
            Export(format, path, header.FrameLength, view);
        }
    }
}

void ArchiveConverter::ExportTextTable(const std::string& textPath, std::uint16_t frameLength,
                                       ConversionView& view) {
    Export(OutputFormat::Table, textPath, frameLength, view);
}

namespace {

// Finish is always called, so the writer can commit or discard. ReportFinishing is only sent when
// feeding did not fail.
std::optional<FileError> Fill(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer,
                              ConversionView& view) {
    WriteOutput(image, frameLength, writer, view);
    if (!writer.Failed()) view.ReportFinishing();
    return writer.Finish();
}

// The outcome is made before the output is committed: once the file is
// there, saying so must not wait on memory the batch's other runs may hold.
void EndExport(OutputOutcome& outcome, std::optional<FileError> failure, ConversionView& view) {
    // EndExport is reported before the outcome. A failure turns Written into Failed and carries
    // its error.
    view.EndExport();
    if (failure) {
        outcome.result = OutputOutcome::Result::Failed;
        outcome.error = std::move(*failure);
    }
    view.ReportOutcome(outcome);
}

}  // namespace

void ArchiveConverter::Export(OutputFormat format, const std::string& path, std::uint16_t frameLength,
                              ConversionView& view, const FrameRange* range) {
    view.BeginExport(path, format);
    OutputOutcome outcome{format, path, OutputOutcome::Result::Written, {}};
    FileError error;
    std::optional<FileError> failure;
    // A range given to a format that takes none fails with TableOfRange before any writer or file
    // is opened.
    if (range && !Describe(format).takesRange) {
        failure = FileError{Reason::TableOfRange};
    } else if (auto writer = OpenOutput(format, path, error, archivePath_, range, &volumeSettings_)) {
        failure = Fill(image_, frameLength, *writer, view);
    } else {
        failure = std::move(error);
    }
    // Every branch ends here, so each BeginExport is matched by EndExport and ReportOutcome.
    EndExport(outcome, std::move(failure), view);
}

bool ArchiveConverter::ChooseRange(TimeWindow window, ConversionView& view) {
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return false;
    }
    frameLength_ = header.FrameLength;
    range_ = SelectFrames(image_, frameLength_, window);
    // The image is narrowed by KeepRange only once the window is known to hold frames.
    if (range_.Size() == 0) {
        view.ReportEmptyRange(archivePath_, window);
        return false;
    }
    KeepRange(image_, frameLength_, range_);
    return true;
}

void ArchiveConverter::ExportRangeOutput(OutputFormat format, const std::string& path, ConversionView& view) {
    if (SameExistingFile(archivePath_, path)) {
        view.ReportOutcome({format, path, OutputOutcome::Result::IsArchive, {}});
    } else {
        Export(format, path, frameLength_, view, &range_);
    }
}

void ArchiveConverter::ConvertRange(const std::string& archivePath, TimeWindow window, ConversionView& view,
                                    std::span<const OutputFormat> formats, const std::string& outputFolder) {
    archivePath_ = archivePath;
    if (auto error = Load(image_, archivePath_)) {
        view.ReportUnreadableArchive(archivePath_, *error);
        return;
    }
    if (!ChooseRange(window, view)) return;
    for (const OutputFormat format : formats) {
        ExportRangeOutput(format, RangeOutputPath(archivePath_, window, OutputExtension(format), outputFolder), view);
    }
}

void ArchiveConverter::ExportRange(const std::string& archivePath, std::span<const std::uint8_t> archive,
                                   TimeWindow window, OutputFormat format, const std::string& path,
                                   ConversionView& view) {
    archivePath_ = archivePath;
    // Bytes are loaded without Load's empty-file check; ChooseRange's kind check is what refuses
    // them.
    image_.LoadArchiveBytes(archive);
    if (ChooseRange(window, view)) ExportRangeOutput(format, path, view);
}

void ArchiveConverter::ConvertArchiveBytes(std::span<const std::uint8_t> archive, OutputWriter& writer,
                                           ConversionView& view, const std::string& outputName,
                                           OutputFormat format) {
    // Neither the same-file check nor a range applies here; the writer and its name are the
    // caller's.
    image_.LoadArchiveBytes(archive);
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return;
    }
    view.BeginExport(outputName, format);
    OutputOutcome outcome{format, outputName, OutputOutcome::Result::Written, {}};
    EndExport(outcome, Fill(image_, header.FrameLength, writer, view), view);
}

}  // namespace flowarc
