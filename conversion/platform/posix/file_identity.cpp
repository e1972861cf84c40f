#include "platform/file_identity.h"

#include <cstdlib>
#include <sys/stat.h>

namespace flowarc {

std::string ComparablePath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char* real = realpath(folder.c_str(), nullptr);
    // A folder that does not exist yet: nothing can be written there, and
    // the path serves as it is.
    if (!real) return path;
    std::string resolved = real;
    std::free(real);
    if (resolved != "/") resolved += '/';
    return resolved + name;
}

std::optional<FileId> ExistingFileId(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace flowarc
