#include "output/output.h"

#include "output/output_formats.h"
#include "platform/paths.h"
#include "text/calendar.h"
#include "text/time_text.h"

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
    const std::size_t dot = archivePath.rfind('.');
    const bool named = dot != std::string::npos && dot >= NameStart(archivePath, AnySystemsSeparators);
    return archivePath.substr(0, named ? dot : archivePath.size()).append(extension);
}

std::string OutputPathIn(const std::string& outputFolder, const std::string& archivePath, std::string_view extension) {
    const std::string beside = OutputPathFor(archivePath, extension);
    if (outputFolder.empty()) return beside;
    return InFolder(outputFolder, NamePart(beside, AnySystemsSeparators));
}

namespace {

// "2023-11-16", with "T08-30" or "T08-30-15" when not midnight: no ':' in a Windows name.
std::string Stamp(std::int64_t t) {
    char iso[IsoTimestampLength];
    IsoTimestamp(iso, t, 'T');
    std::string text(iso, 10);
    const std::int64_t inDay = t - FloorTo(t, SecondsPerDay);
    if (inDay == 0) return text;
    text += 'T';
    text.append(iso + 11, 2).append("-").append(iso + 14, 2);
    if (inDay % 60 != 0) text.append("-").append(iso + 17, 2);
    return text;
}

}  // namespace

std::string RangeOutputPath(const std::string& archivePath, TimeWindow window, std::string_view extension,
                            const std::string& outputFolder) {
    return OutputPathIn(outputFolder, archivePath,
                        "_" + Stamp(window.from) + "_" + Stamp(window.to) + std::string(extension));
}

std::string TextPathFor(const std::string& archivePath) { return OutputPathFor(archivePath, ".txt"); }

}  // namespace flowarc
