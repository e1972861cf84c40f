#include <cerrno>
#include <cstdio>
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

std::optional<FileError> NotReplaceable(const std::string& path) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return FileError{SystemErrorReason(EISDIR)};
    if (!S_ISREG(st.st_mode)) return FileError{SystemErrorReason(ENXIO)};
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

}  // namespace flowarc::staged
