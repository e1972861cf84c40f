#include "output/output.h"

#include "output/output_formats.h"

namespace flowarc {

std::string_view OutputExtension(OutputFormat format) { return Describe(format).extension; }

std::string_view OutputFormatName(OutputFormat format) { return Describe(format).name; }

std::optional<OutputFormat> OutputFormatNamed(std::string_view name) {
    for (const OutputFormatDescription& description : OutputFormats()) {
        if (name == description.name) return description.format;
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
