#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/staged_file.h"
#include "platform/utf16.h"

namespace flowarc::staged {
namespace {

// The errno a failed call of the system's own API stands for.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        // The previous file is open in another program, Excel most likely.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME: return EINVAL;
        default: return EIO;
    }
}

}  // namespace

int CreateNew(const std::string& path) {
    return _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool RenameOnto(const std::string& from, const std::string& to) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    errno = ErrnoOf(GetLastError());
    return false;
}

void Remove(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

std::optional<FileError> NotReplaceable(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileError{SystemErrorReason(EISDIR)};
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileError{SystemErrorReason(ENXIO)};
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(GetCurrentProcessId()); }

// None yet: the temporary file lies beside the output.
int MakePrivateFolder(const std::string&, std::string&, std::string&) {
    errno = ENOSYS;
    return -1;
}

}  // namespace flowarc::staged

namespace flowarc {

NarrowPathScope::NarrowPathScope(const std::string& path) : path_(path), folder_(".") {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return;
    std::wstring previous(MAX_PATH, L'\0');
    DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data());
    if (n >= previous.size()) {
        previous.resize(n);
        n = GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data());
    }
    previous.resize(n);
    // "C:\x.xlsx": the folder is the drive's root, "C:\".
    const std::string folder = path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash == 0 ? 1 : slash);
    if (n == 0 || !SetCurrentDirectoryW(Wide(folder).c_str())) return;  // the full path, as on POSIX
    previous_ = std::move(previous);
    path_ = path.substr(slash + 1);
}

NarrowPathScope::~NarrowPathScope() {
    if (!previous_.empty()) SetCurrentDirectoryW(previous_.c_str());
}

}  // namespace flowarc
