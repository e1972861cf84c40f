#include "output/open_output.h"

#include <cerrno>

#include "output/csv_writer.h"
#include "output/text_table.h"
#include "output/xlsx_writer.h"
#include "platform/staged_file.h"

namespace flowarc {

std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath) {
    // Ending on an interruption, no output begins: on Windows the batch's
    // other threads run on while the staged files are removed, and a table,
    // written in place, would be cut short when the program ends.
    if (StagedFile::Ending()) {
        error = FileError{SystemErrorReason(EINTR)};
        return nullptr;
    }
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return OpenXlsxWorkbook(path, archivePath, error);
        case OutputFormat::Csv: {
            auto file = std::make_unique<StagedFile>();
            if (auto failure = file->Create(path)) {
                error = std::move(*failure);
                return nullptr;
            }
            return std::make_unique<CsvWriter>(std::move(file));
        }
    }
    auto stream = OpenTextTable(path, error);
    if (!stream) return nullptr;
    return std::make_unique<TextTableWriter>(std::move(stream));
}

}  // namespace flowarc
