#include "output/output_formats.h"

#include "archive/flow_units.h"
#include "output/csv_writer.h"
#include "archive/frame_range.h"
#include "output/text_table.h"
#include "output/xlsx_writer.h"
#include "platform/staged_file.h"

namespace flowarc {

namespace {

std::unique_ptr<OutputWriter> OpenTable(const std::string& path, FileError& error, const std::string&,
                                        const FrameRange*, const VolumeSettings*) {
    auto stream = OpenTextTable(path, error);
    if (!stream) return nullptr;
    return std::make_unique<TextTableWriter>(std::move(stream));
}

std::unique_ptr<OutputWriter> OpenWorkbook(const std::string& path, FileError& error, const std::string& archivePath,
                                           const FrameRange* range, const VolumeSettings* settings) {
    return OpenXlsxWorkbook(path, archivePath, error, range, settings);
}

std::unique_ptr<OutputWriter> OpenCsv(const std::string& path, FileError& error, const std::string&,
                                      const FrameRange* range, const VolumeSettings*) {
    auto file = std::make_unique<StagedFile>();
    if (auto failure = file->Create(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    auto writer = std::make_unique<CsvWriter>(std::move(file));
    // A range of every frame is numbered as the archive is.
    if (range && !range->Whole()) writer->NumberFrames(range->numbers);
    return writer;
}

constexpr OutputFormatDescription Formats[] = {
    {OutputFormat::Table, "table", ".txt", false, false, OpenTable},
    {OutputFormat::Xlsx, "xlsx", ".xlsx", true, true, OpenWorkbook},
    {OutputFormat::Csv, "csv", ".csv", true, false, OpenCsv},
    {OutputFormat::Pdf, "pdf", ".pdf", true, true, OpenReportOutput},
};

constexpr bool InEnumOrder() {
    if (std::size(Formats) != OutputFormatCount) return false;
    for (std::size_t i = 0; i < std::size(Formats); ++i) {
        if (static_cast<std::size_t>(Formats[i].format) != i) return false;
    }
    return true;
}
static_assert(InEnumOrder(), "Describe indexes the table by the format");

}  // namespace

std::span<const OutputFormatDescription> OutputFormats() { return Formats; }

const OutputFormatDescription& Describe(OutputFormat format) { return Formats[static_cast<std::size_t>(format)]; }

}  // namespace flowarc
