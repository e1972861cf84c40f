#include "output/open_output.h"

#include <cerrno>

#include "output/csv_writer.h"
#include "output/text_table.h"
#include "output/xlsx_writer.h"
#include "platform/staged_file.h"
// Above this layer: the report draws the view's page.
#include "report/report.h"

namespace flowarc {

std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath, const FrameRange* range,
                                         const VolumeSettings* settings) {
    // Ending on an interruption, no output begins: on Windows the batch's
    // other threads run on while the staged files are removed.
    if (StagedFile::Ending()) {
        error = FileError{SystemErrorReason(EINTR)};
        return nullptr;
    }
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Pdf: return OpenReport(path, archivePath, error, settings);
        case OutputFormat::Xlsx: return OpenXlsxWorkbook(path, archivePath, error, range, settings);
        case OutputFormat::Csv: {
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
    }
    auto stream = OpenTextTable(path, error);
    if (!stream) return nullptr;
    return std::make_unique<TextTableWriter>(std::move(stream));
}

}  // namespace flowarc
