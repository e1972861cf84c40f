#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/paths.h"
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
    if (S_ISDIR(st.st_mode)) return SystemError(EISDIR);
    if (!S_ISREG(st.st_mode)) return SystemError(ENXIO);
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

namespace {

std::string FolderOf(const std::string& path) { return FolderPart(path); }

// A private folder's name as mkdtemp makes it.
bool PrivateFolderName(const char* name) {
    if (std::strncmp(name, ".flowarc-", 9) != 0 || std::strlen(name) != 15) return false;
    for (const char* c = name + 9; *c; ++c) {
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'))) return false;
    }
    return true;
}

// The folder open as fd is still the entry name of the folder at at.
bool StillNamed(int at, const char* name, int fd) {
    struct stat held{}, named{};
    return fstat(fd, &held) == 0 && fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

int MakePrivateFolder(const std::string& path, std::string& folder, std::string& reach) {
    int fd = -1;
    struct stat st{};
    std::string made;
    for (int attempt = 0;; ++attempt) {
        made = FolderOf(path) + ".flowarc-XXXXXX";
        if (!mkdtemp(made.data())) return -1;
        fd = open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Another run beside it took the folder for a leftover before it was
        // even opened, and removed it: made anew, as one removed before the lock.
        if (fd < 0 && errno == ENOENT && attempt < 10) continue;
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
        // Held locked for the output's life: a later run tells by the lock
        // that the folder is in use (RemoveLeftovers). One that, before the
        // lock, took the folder for a leftover has removed it: made anew.
        // Where the folder takes no lock, no run removes it either.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (StillNamed(AT_FDCWD, made.c_str(), fd) || attempt == 10) break;
        close(fd);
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

void EmptyFolder(int handle) {
    const int copy = handle >= 0 ? dup(handle) : -1;
    if (DIR* inside = copy >= 0 ? fdopendir(copy) : nullptr) {
        while (const dirent* file = readdir(inside)) {
            if (std::strcmp(file->d_name, ".") != 0 && std::strcmp(file->d_name, "..") != 0) {
                unlinkat(handle, file->d_name, 0);
            }
        }
        closedir(inside);
    } else if (copy >= 0) {
        close(copy);
    }
}

void RemoveLeftovers(const std::string& path) {
    const std::string at = FolderOf(path);
    const int folderFd = open(at.empty() ? "." : at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return;
    DIR* entries = fdopendir(folderFd);
    if (!entries) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(entries)) {
        // A probe of the folder's case (file_identity.cpp) a killed program left.
        if (std::strncmp(entry->d_name, ".flowarc-case-", 14) == 0) {
            const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat st{};
            if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(folderFd, entry->d_name, fd)) {
                unlinkat(folderFd, entry->d_name, 0);
            }
            if (fd >= 0) close(fd);
            continue;
        }
        if (!PrivateFolderName(entry->d_name)) continue;
        const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st{};
        // Only our own, and only those no live process holds: its lock goes
        // with the process, however it ended.
        if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
            !StillNamed(folderFd, entry->d_name, fd)) {
            close(fd);
            continue;
        }
        // What a run leaves there: its temporary file and its library's.
        EmptyFolder(fd);
        unlinkat(folderFd, entry->d_name, AT_REMOVEDIR);
        close(fd);
    }
    closedir(entries);
}

bool RemoveFolder(const std::string& folder, int&) {
    if (rmdir(folder.c_str()) == 0 || errno == ENOENT) return true;
    // POSIX lets a folder that is not empty say either.
    if (errno == EEXIST) errno = ENOTEMPTY;
    return false;
}

}  // namespace flowarc::staged
