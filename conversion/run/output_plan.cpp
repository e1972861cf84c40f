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
    struct Archive {
        std::string comparable;
        std::optional<FileId> id;
    };
    std::vector<Archive> named;
    named.reserve(archives.size());
    for (const std::string& archive : archives) named.push_back({ComparablePath(archive), ExistingFileId(archive)});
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
            const std::optional<FileId> id = ExistingFileId(path);
            const auto isArchive = [&](const Archive& archive) {
                return comparable == archive.comparable || (id && archive.id == id);
            };
            if (isArchive(named[a])) continue;
            std::optional<std::size_t> other;
            for (std::size_t b = 0; b < archives.size() && !other; ++b) {
                if (isArchive(named[b])) other = b;
            }
            if (other) {
                shared.push_back({a, format, std::move(path), SharedOutput::Kind::Archive, *other});
                continue;
            }
            if (const auto at = byPath.find(comparable); at != byPath.end()) other = at->second;
            if (id && !other) {
                for (const auto& [otherId, planned] : existing) {
                    if (otherId == *id && (inPlace || planned.inPlace)) {
                        other = planned.archive;
                        break;
                    }
                }
            }
            if (other) {
                shared.push_back({a, format, std::move(path), SharedOutput::Kind::Output, *other});
                continue;
            }
            byPath.emplace(std::move(comparable), a);
            if (id) existing.push_back({*id, {a, inPlace}});
        }
    }
    return shared;
}

}  // namespace flowarc
