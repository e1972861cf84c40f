#include "output/output.h"

namespace flowarc {

std::string_view OutputExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return ".xlsx";
        case OutputFormat::Csv: return ".csv";
        case OutputFormat::Pdf: return ".pdf";
    }
    return ".txt";
}

std::string_view OutputFormatName(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return "xlsx";
        case OutputFormat::Csv: return "csv";
        case OutputFormat::Pdf: return "pdf";
    }
    return "table";
}

std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
    for (const OutputFormat format : {OutputFormat::Table, OutputFormat::Xlsx, OutputFormat::Csv, OutputFormat::Pdf}) {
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

std::string OutputPathIn(const std::string& outputFolder, const std::string& archivePath, std::string_view extension) {
    const std::string beside = OutputPathFor(archivePath, extension);
    if (outputFolder.empty()) return beside;
    const std::size_t at = beside.find_last_of("\\:/");
    const std::string name = at == std::string::npos ? beside : beside.substr(at + 1);
#ifdef _WIN32
    constexpr char Separator = '\\';
    const bool ends = outputFolder.back() == '\\' || outputFolder.back() == '/' || outputFolder.back() == ':';
#else
    constexpr char Separator = '/';
    const bool ends = outputFolder.back() == '/';
#endif
    return ends ? outputFolder + name : outputFolder + Separator + name;
}

std::string TextPathFor(const std::string& archivePath) { return OutputPathFor(archivePath, ".txt"); }

}  // namespace flowarc
