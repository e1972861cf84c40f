#include "run/output_plan.h"

#include <map>
#include <optional>

#include "platform/file_identity.h"

namespace flowarc {

std::vector<SharedOutput> FindSharedOutputs(std::span<const std::string> archives,
                                            std::span<const OutputFormat> formats,
                                            const std::string& outputFolder,
                                            const std::optional<TimeWindow>& window) {
    struct Planned {
        std::size_t archive;
        bool inPlace;
    };
    std::map<std::string, std::size_t> byPath;
    // The workbook and the CSV file are renamed onto their path, replacing a
    // link there; only the table reaches another file through one.
    std::vector<std::pair<FileId, Planned>> existing;
    std::vector<SharedOutput> shared;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        for (const OutputFormat format : formats) {
            std::string path = window ? RangeOutputPath(archives[a], *window, OutputExtension(format), outputFolder)
                                      : OutputPathIn(outputFolder, archives[a], OutputExtension(format));
            const bool inPlace = format == OutputFormat::Table;
            std::string comparable = ComparablePath(path);
            std::optional<std::size_t> first;
            if (const auto at = byPath.find(comparable); at != byPath.end()) first = at->second;
            const std::optional<FileId> id = ExistingFileId(path);
            if (id && !first) {
                for (const auto& [otherId, other] : existing) {
                    if (otherId == *id && (inPlace || other.inPlace)) {
                        first = other.archive;
                        break;
                    }
                }
            }
            if (first) {
                shared.push_back({a, format, std::move(path), *first});
                continue;
            }
            byPath.emplace(std::move(comparable), a);
            if (id) existing.push_back({*id, {a, inPlace}});
        }
    }
    return shared;
}

}  // namespace flowarc
