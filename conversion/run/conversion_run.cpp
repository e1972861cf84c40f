#include "run/conversion_run.h"

#include "output/open_output.h"
#include "output/text_table.h"
#include "platform/file_io.h"
#include "presenter/messages.h"

namespace flowarc {

void WriteOutput(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer, ConversionView& view) {
    const std::uint32_t total = writer.Begin(image, frameLength);
    const bool follows = view.FollowsProgress();
    for (std::uint32_t i = 0; i < total && !writer.Failed(); ++i) {
        writer.WriteFrame(i, image.DecodeFrame(i, frameLength));
        if (follows) view.ReportProgress(ProgressRatio(i, total));
    }
}

void ArchiveConverter::ConvertArchive(const std::string& archivePath, ConversionView& view,
                                      std::span<const OutputFormat> formats) {
    archivePath_ = archivePath;
    textPath_ = TextPathFor(archivePath_);
    if (auto error = image_.LoadArchiveFile(archivePath_)) {
        view.ReportFailure(ArchiveLoadFailedText(archivePath_, *error));
        return;
    }
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return;
    }
    for (const OutputFormat format : formats) {
        const std::string path = OutputPathFor(archivePath_, OutputExtension(format));
        if (SameExistingFile(archivePath_, path)) {
            view.ReportFailure(OutputIsArchiveText(format, path));
            continue;
        }
        Export(format, path, header.FrameLength, view);
    }
}

void ArchiveConverter::ExportTextTable(const std::string& textPath, std::uint16_t frameLength,
                                       ConversionView& view) {
    Export(OutputFormat::Table, textPath, frameLength, view);
}

namespace {

std::optional<FileError> Fill(const ArchiveImage& image, std::uint16_t frameLength, OutputWriter& writer,
                              ConversionView& view) {
    WriteOutput(image, frameLength, writer, view);
    if (!writer.Failed()) view.ReportFinishing();
    return writer.Finish();
}

// Only once the output is closed is it known whether it was written.
void EndExport(OutputFormat format, const std::string& path, const std::optional<FileError>& failure,
               ConversionView& view) {
    view.EndExport();
    if (failure) view.ReportFailure(OutputWriteFailedText(format, path, failure->reason));
}

}  // namespace

void ArchiveConverter::Export(OutputFormat format, const std::string& path, std::uint16_t frameLength,
                              ConversionView& view) {
    view.BeginOutput(format, path);
    FileError error;
    std::optional<FileError> failure;
    if (auto writer = OpenOutput(format, path, error, archivePath_)) {
        failure = Fill(image_, frameLength, *writer, view);
    } else {
        failure = std::move(error);
    }
    EndExport(format, path, failure, view);
}

void ArchiveConverter::ConvertArchiveBytes(std::span<const std::uint8_t> archive, OutputWriter& writer,
                                           ConversionView& view, const std::string& outputName,
                                           OutputFormat format) {
    image_.LoadArchiveBytes(archive);
    const ArchiveHeader header = image_.ReadArchiveHeader();
    if (header.ArchiveKind != SupportedArchiveKind) {
        view.ReportUnsupportedArchive();
        return;
    }
    view.BeginOutput(format, outputName);
    EndExport(format, outputName, Fill(image_, header.FrameLength, writer, view), view);
}

}  // namespace flowarc
