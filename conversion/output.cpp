#include "output.h"

#include "text_table.h"

namespace flowarc {

std::string_view OutputExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
    }
    return ".txt";
}

std::string OutputPathFor(const std::string& archivePath, std::string_view extension) {
    // UTF-8 continuation bytes never equal an ASCII separator, so a plain
    // byte scan is safe.
    const std::size_t at = archivePath.find_last_of(".\\:/");
    const std::size_t keep = at != std::string::npos && archivePath[at] == '.' ? at : archivePath.size();
    return archivePath.substr(0, keep).append(extension);
}

std::unique_ptr<OutputWriter> OpenOutput(OutputFormat format, const std::string& path, FileError& error) {
    switch (format) {
        case OutputFormat::Table: break;
    }
    auto stream = OpenTextTable(path, error);
    if (!stream) return nullptr;
    return std::make_unique<TextTableWriter>(std::move(stream));
}

}  // namespace flowarc
