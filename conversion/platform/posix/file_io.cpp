/*
 * POSIX side of file access: thin wrappers over descriptor calls, opening an archive for reading
 * after checking it is a regular file, checking and making folders, matching two paths by device
 * and inode, and finding the user's configuration folder. Failures come back as an optional
 * FileError, mostly built from errno.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_io_platform.h"

namespace flowarc {

namespace file_io {

int CloseFd(int fd) { return close(fd); }
long long ReadFd(int fd, void* p, std::size_t n) { return read(fd, p, n); }
long long WriteFd(int fd, const void* p, std::size_t n) { return write(fd, p, n); }

bool StatFd(int fd, FileStatus& status) {
    struct stat st{};
    if (fstat(fd, &st) != 0) return false;
    status.directory = S_ISDIR(st.st_mode);
    status.regular = S_ISREG(st.st_mode);
    status.size = st.st_size;
    return true;
}

}  // namespace file_io

using file_io::ErrnoError;
using file_io::FileStatus;
using file_io::RequireRegular;

std::optional<FileError> ArchiveFileReader::Open(const std::string& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return ErrnoError();
    FileStatus st{};
    if (auto error = RequireRegular(fd_, st)) return error;
    // A negative reported size counts as 0.
    size_ = st.size > 0 ? static_cast<std::uint64_t>(st.size) : 0;
    return std::nullopt;
}

std::optional<FileError> RequireFolder(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return ErrnoError();
    if (!S_ISDIR(st.st_mode)) return FileError{Reason::NotAFolder};
    return std::nullopt;
}

// True only when both exist and share device and inode, so two names of one file compare equal.
bool SameExistingFile(const std::string& a, const std::string& b) {
    struct stat sa{}, sb{};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string UserConfigFolder() {
    // A relative XDG_CONFIG_HOME is to be ignored, as freedesktop.org's base directory rules say.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') return std::string(home) + "/.config";
    return {};
}

std::optional<FileError> MakeFolders(const std::string& path) {
    // Each prefix before a '/' is made in turn, past a leading '/': "a/b/c" makes "a", "a/b", then
    // "a/b/c" once at is npos; existing ones (EEXIST) are passed over.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (!folder.empty() && mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
            return SystemError(errno);
        }
        if (at == std::string::npos) break;
    }
    return RequireFolder(path);
}

}  // namespace flowarc
