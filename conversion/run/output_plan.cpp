#include "run/output_plan.h"

#include <map>
#include <optional>

#include "platform/file_identity.h"

namespace flowarc {

std::vector<SharedOutput> FindSharedOutputs(std::span<const std::string> archives,
                                            std::span<const OutputFormat> formats,
                                            const std::string& outputFolder,
                                            const std::optional<TimeWindow>& window) {
    PathComparer comparer;
    // Each archive by its entry and by its file, the first of each kept.
    std::map<std::string, std::size_t> archiveAt;
    std::map<FileId, std::size_t> archiveFile;
    std::vector<std::pair<std::string, std::optional<FileId>>> named;
    named.reserve(archives.size());
    for (std::size_t a = 0; a < archives.size(); ++a) {
        named.emplace_back(comparer.Comparable(archives[a]), ExistingFileId(archives[a]));
        archiveAt.try_emplace(named.back().first, a);
        if (named.back().second) archiveFile.try_emplace(*named.back().second, a);
    }
    std::map<std::string, std::size_t> byPath;
    std::vector<SharedOutput> shared;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        for (const OutputFormat format : formats) {
            std::string path = window ? RangeOutputPath(archives[a], *window, OutputExtension(format), outputFolder)
                                      : OutputPathIn(outputFolder, archives[a], OutputExtension(format));
            std::string comparable = comparer.Comparable(path);
            const std::optional<FileId> id = ExistingFileId(path);
            // An output that would be its own archive is skipped here; the run itself reports that
            // as IsArchive.
            if (comparable == named[a].first || (id && id == named[a].second)) continue;
            std::optional<std::size_t> other;
            if (const auto at = archiveAt.find(comparable); at != archiveAt.end()) other = at->second;
            if (id) {
                // When both the name and the file match archives, the lower index is kept.
                if (const auto at = archiveFile.find(*id); at != archiveFile.end() && (!other || at->second < *other)) {
                    other = at->second;
                }
            }
            // A collision with an archive is recorded ahead of any collision with an output.
            if (other) {
                shared.push_back({a, format, std::move(path), SharedOutput::Kind::Archive, *other});
                continue;
            }
            // Outputs are matched only by comparable path, with the first archive to claim that
            // path recorded.
            if (const auto at = byPath.find(comparable); at != byPath.end()) {
                shared.push_back({a, format, std::move(path), SharedOutput::Kind::Output, at->second});
                continue;
            }
            byPath.emplace(std::move(comparable), a);
        }
    }
    return shared;
}

// Indices of the archives whose comparable path appears for the first time, in order; later
// repeats are left out.
std::vector<std::size_t> FirstNamings(std::span<const std::string> archives) {
    PathComparer comparer;
    std::map<std::string, std::size_t> seen;
    std::vector<std::size_t> first;
    for (std::size_t a = 0; a < archives.size(); ++a) {
        if (seen.try_emplace(comparer.Comparable(archives[a]), a).second) first.push_back(a);
    }
    return first;
}

}  // namespace flowarc
