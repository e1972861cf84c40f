#pragma once

// Whether two paths name one file, as the file system tells them apart: for
// outputs that do not exist yet as well as for those that do. The system's
// side is in posix/file_identity.cpp or windows/file_identity.cpp.

#include <cstdint>
#include <optional>
#include <string>

namespace flowarc {

// The path as the file system resolves it: equal for two paths that reach
// one directory entry. On POSIX the folder's real path (links, "." and ".."
// resolved) and the name; on Windows the full path, case folded.
std::string ComparablePath(const std::string& path);

// An existing file's identity, links followed: equal for a link, a hard link
// and the file itself. Nothing when the path names no file.
struct FileId {
    std::uint64_t device = 0, file = 0;
    bool operator==(const FileId&) const = default;
};
std::optional<FileId> ExistingFileId(const std::string& path);

}  // namespace flowarc
