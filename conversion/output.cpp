#include "output.h"

#include "csv_writer.h"
#include "staged_file.h"
#include "text_table.h"
#include "xlsx_writer.h"

namespace flowarc {

std::string_view OutputExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return ".xlsx";
        case OutputFormat::Csv: return ".csv";
    }
    return ".txt";
}

std::string_view OutputFormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return "xlsx";
        case OutputFormat::Csv: return "csv";
    }
    return "table";
}

std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
    for (const OutputFormat format : {OutputFormat::Table, OutputFormat::Xlsx, OutputFormat::Csv}) {
        if (name == OutputFormatName(format)) return format;
    }
    return std::nullopt;
}

std::string OutputPathFor(const std::string& archivePath, std::string_view extension) {
    // UTF-8 continuation bytes never equal an ASCII separator, so a plain
    // byte scan is safe.
    const std::size_t at = archivePath.find_last_of(".\\:/");
    const std::size_t keep = at != std::string::npos && archivePath[at] == '.' ? at : archivePath.size();
    return archivePath.substr(0, keep).append(extension);
}

std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error,
                                         const std::string& archivePath) {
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
