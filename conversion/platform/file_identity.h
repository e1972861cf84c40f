#pragma once

// Whether two paths name one file, as the file system tells them apart: for
// outputs that do not exist yet as well as for those that do. The system's
// side is in posix/file_identity.cpp or windows/file_identity.cpp.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace flowarc {

// The path as the file system resolves it: equal for two paths that reach
// one directory entry. On POSIX the folder's real path (links, "." and ".."
// resolved) and the name, case folded where the folder compares names
// without case (a FAT or exFAT stick, an SMB share, ext4 with casefold),
// which a probe of the folder tells; on Windows the full path, case folded.
// Each folder is resolved and probed once.
class PathComparer {
public:
    std::string Comparable(const std::string& path);

private:
    struct Folder {
        std::string resolved;  // with a separator at its end; empty when none exists
        bool asciiBlind = false;
        bool cyrillicBlind = false;
    };
    std::map<std::string, Folder> folders_;
    // By resolved folder: blind to ASCII case, to Cyrillic case.
    std::map<std::string, std::pair<bool, bool>> probes_;
};

std::string ComparablePath(const std::string& path);

// An existing file's identity, links followed: equal for a link, a hard link
// and the file itself. Nothing when the path names no file.
struct FileId {
    std::uint64_t device = 0, file = 0;
    auto operator<=>(const FileId&) const = default;
};
std::optional<FileId> ExistingFileId(const std::string& path);

}  // namespace flowarc
