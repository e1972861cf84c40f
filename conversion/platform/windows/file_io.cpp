/*
 * Runs file calls through Windows' own handles and turns the system's error codes into errno
 * values for SystemError. ErrnoOfWindowsError serves every failure here and in the other Windows
 * files. OpenFd opens by CreateFileW and wraps the handle in a C library descriptor, which the
 * ReadFd, WriteFd and StatFd calls then take back to its handle. ArchiveFileReader::Open needs a
 * regular file and keeps its size; MakeFolders makes each missing folder of a path, then has
 * RequireFolder judge the whole.
 */
#include "platform/file_io.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/file_io_platform.h"
#include "platform/utf16.h"

namespace flowarc {

namespace file_io {

// A code with no errno comes back negative with its top bit cleared, so it cannot overflow:
// ERROR_INVALID_HANDLE's neighbour 7 gives -7, and a code of 0x80070005 gives -0x70005.
int ErrnoOfWindowsError(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED: return EACCES;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EBUSY;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME: return EINVAL;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_NONPAGED_SYSTEM_RESOURCES:
        case ERROR_PAGED_SYSTEM_RESOURCES:
        case ERROR_COMMITMENT_LIMIT: return ENOMEM;
        // A USB stick pulled out, a card reader without its card.
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEVICE_REMOVED:
        case ERROR_NO_MEDIA_IN_DRIVE: return ENODEV;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return ENOTSUP;
        case ERROR_CANT_RESOLVE_FILENAME: return ELOOP;
        case ERROR_CRC:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE: return EIO;
        // A network share.
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_REM_NOT_LIST:
        case ERROR_NETWORK_UNREACHABLE:
        case ERROR_HOST_UNREACHABLE: return ENETUNREACH;
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR:
        case ERROR_VC_DISCONNECTED:
        case ERROR_CONNECTION_ABORTED: return ECONNRESET;
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_LOGON_FAILURE:
        case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
        case ERROR_SEM_TIMEOUT: return ETIMEDOUT;
        case ERROR_OPERATION_ABORTED:
        case ERROR_CANCELLED: return ECANCELED;
        // No errno stands for it: SystemError keeps its code.
        default: return -static_cast<int>(error & 0x7FFFFFFF);
    }
}

namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }
// One call moves at most 1 GiB, the count a DWORD takes with room to spare: a 3 GiB request
// becomes 1073741824 bytes, and the count returned says how much was moved.
DWORD Chunk(std::size_t n) { return static_cast<DWORD>(n > 1u << 30 ? 1u << 30 : n); }

}  // namespace

int CloseFd(int fd) { return _close(fd); }

// The system's own calls, not the C library's: wine's reads a write cut short
// by a full disk as EINVAL, and both lose a sharing or lock violation.
long long ReadFd(int fd, void* p, std::size_t n) {
    DWORD got = 0;
    if (ReadFile(HandleOf(fd), p, Chunk(n), &got, nullptr)) return got;
    const DWORD error = GetLastError();
    // The end of a file and a pipe whose writer has closed both read as the end of the data, 0, as
    // read() gives.
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return 0;
    errno = ErrnoOfWindowsError(error);
    return -1;
}

long long WriteFd(int fd, const void* p, std::size_t n) {
    DWORD put = 0;
    if (WriteFile(HandleOf(fd), p, Chunk(n), &put, nullptr)) return put;
    errno = ErrnoOfWindowsError(GetLastError());
    return -1;
}

bool StatFd(int fd, FileStatus& status) {
    struct _stat64 st{};
    if (_fstat64(fd, &st) != 0) return false;
    // A pipe or a device is neither, so both stay false.
    status.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    status.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    status.size = st.st_size;
    return true;
}

}  // namespace file_io

namespace {

// Opened as _wopen would, shared for reading and writing and in binary, but
// by CreateFileW, whose error tells a file another program holds from one
// the user may not open.
int OpenFd(const std::wstring& path, DWORD access, DWORD disposition, std::optional<FileError>& error) {
    // Deletion is not shared, so the file cannot be removed or renamed while it stays open here.
    const HANDLE h = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // Read before anything else can reset the last error, which failure already holds.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // Windows refuses to open a folder as a file with "access denied";
        // the user is better told it is a folder.
        const bool folder = failure == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
                            (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        error = SystemError(folder ? EISDIR : file_io::ErrnoOfWindowsError(failure));
        return -1;
    }
    // On success the descriptor owns the handle and _close closes it; on failure the handle is
    // still this code's to close.
    const int fd = _open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        error = SystemError(EMFILE);
    }
    return fd;
}

}  // namespace

using file_io::FileStatus;
using file_io::RequireRegular;

std::optional<FileError> ArchiveFileReader::Open(const std::string& path) {
    std::optional<FileError> error;
    fd_ = OpenFd(SystemPath(path), GENERIC_READ, OPEN_EXISTING, error);
    // error holds the reason whenever OpenFd fails, so it is never returned empty here.
    if (fd_ < 0) return error;
    FileStatus st{};
    if (auto failure = RequireRegular(fd_, st)) return failure;
    // A negative size from the C library is taken as 0.
    size_ = st.size > 0 ? static_cast<std::uint64_t>(st.size) : 0;
    return std::nullopt;
}

std::optional<FileError> RequireFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
    // A missing path answers ENOENT, a path that cannot be reached its own reason.
    if (attributes == INVALID_FILE_ATTRIBUTES) return SystemError(file_io::ErrnoOfWindowsError(GetLastError()));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return FileError{Reason::NotAFolder};
    return std::nullopt;
}

// Equal when both name one volume's serial and one file index, so two spellings, or two links to
// one file, match; false whenever either cannot be opened.
bool SameExistingFile(const std::string& a, const std::string& b) {
    HANDLE ha = CreateFileW(SystemPath(a).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // hb is opened only after ha is, and ha is closed on every path that follows.
    if (ha == INVALID_HANDLE_VALUE) return false;
    HANDLE hb = CreateFileW(SystemPath(b).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool same = false;
    if (hb != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION ia{}, ib{};
        same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
        CloseHandle(hb);
    }
    CloseHandle(ha);
    return same;
}

std::string UserConfigFolder() {
    const wchar_t* appData = _wgetenv(L"APPDATA");
    // Empty when APPDATA is unset or empty; the caller decides what to do then.
    return appData && appData[0] != L'\0' ? Utf8(appData) : std::string();
}

std::optional<FileError> MakeFolders(const std::string& path) {
    const std::wstring wide = Wide(path);
    // Each separator ends one prefix to make, and the last pass, at npos, takes the whole path:
    // "C:\a\b" tries "C:", "C:\a", then "C:\a\b".
    for (std::size_t at = wide.find_first_of(L"\\/", 0);; at = wide.find_first_of(L"\\/", at + 1)) {
        const std::wstring folder = wide.substr(0, at);
        // "C:" and "\\server\share" are there or not: only what follows is made.
        const bool root = folder.empty() || folder.back() == L':' || folder.find_first_not_of(L"\\/") == std::wstring::npos;
        // A folder that already exists, or one the user may not make but may reach, lets the walk
        // go on; any other failure ends it with its reason.
        if (!root && !CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED) {
            return SystemError(file_io::ErrnoOfWindowsError(GetLastError()));
        }
        if (at == std::wstring::npos) break;
    }
    // ERROR_ALREADY_EXISTS lets a file standing in the place of a folder pass, so the whole path
    // is checked to be a folder only at the end.
    return RequireFolder(path);
}

}  // namespace flowarc
