#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/staged_file.h"

namespace flowarc::staged {

int CreateNew(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
}

bool RenameOnto(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

void Remove(const std::string& path) { unlink(path.c_str()); }

// A link is replaced by the rename, whatever it points to.
std::optional<FileError> NotReplaceable(const std::string& path) {
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return FileError{SystemErrorReason(EISDIR)};
    if (!S_ISREG(st.st_mode)) return FileError{SystemErrorReason(ENXIO)};
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

int MakePrivateFolder(const std::string& path, std::string& folder, std::string& reach) {
    const std::size_t slash = path.rfind('/');
    std::string made = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".flowarc-XXXXXX";
    if (!mkdtemp(made.data())) return -1;
    const int fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st{};
    // Whoever can write to the output's folder could have put a folder of
    // their own in its place meanwhile; they cannot make it ours. (Not its
    // mode: on FAT every folder shows the mount's.)
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
        const int error = fd < 0 ? errno : EEXIST;
        if (fd >= 0) close(fd);
        rmdir(made.c_str());
        errno = error;
        return -1;
    }
    // Out of memory from here on, the folder is not left behind.
    try {
        folder = made;
        reach = made;
#ifdef __linux__
        // The folder as this process holds it: a rename of it, or another folder
        // put in its place, cannot send a file opened by name elsewhere.
        const std::string held = "/proc/self/fd/" + std::to_string(fd);
        struct stat through{};
        if (stat(held.c_str(), &through) == 0 && through.st_dev == st.st_dev && through.st_ino == st.st_ino) {
            reach = held;
        }
#endif
    } catch (...) {
        close(fd);
        rmdir(made.c_str());
        folder.clear();
        throw;
    }
    return fd;
}

bool RemoveFolder(const std::string& folder, int&) {
    if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
    // POSIX lets a folder that is not empty say either.
    if (errno == EEXIST) errno = ENOTEMPTY;
    return false;
}

}  // namespace flowarc::staged
