#include "platform/file_io.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/file_io_platform.h"
#include "platform/utf16.h"

namespace flowarc {

namespace file_io {

int CloseFd(int fd) { return _close(fd); }
long long ReadFd(int fd, void* p, std::size_t n) { return _read(fd, p, static_cast<unsigned>(n > 1u << 30 ? 1u << 30 : n)); }
long long WriteFd(int fd, const void* p, std::size_t n) {
    return _write(fd, p, static_cast<unsigned>(n > 1u << 30 ? 1u << 30 : n));
}

bool StatFd(int fd, FileStatus& status) {
    struct _stat64 st{};
    if (_fstat64(fd, &st) != 0) return false;
    status.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
    status.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    status.size = st.st_size;
    return true;
}

}  // namespace file_io

namespace {

// Windows refuses to open a folder as a file with "access denied"; the user
// is better told it is a folder.
FileError OpenFailure(const std::wstring& path) {
    const int error = errno;
    if (error == EACCES) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return FileError{SystemErrorReason(EISDIR)};
        }
    }
    return FileError{SystemErrorReason(error)};
}

}  // namespace

using file_io::FileStatus;
using file_io::RequireRegular;

std::optional<FileError> ArchiveFileReader::Open(const std::string& path) {
    const std::wstring wide = Wide(path);
    fd_ = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) return OpenFailure(wide);
    FileStatus st{};
    if (auto error = RequireRegular(fd_, st)) return error;
    size_ = st.size > 0 ? static_cast<std::uint64_t>(st.size) : 0;
    return std::nullopt;
}

std::optional<FileError> TableFileWriter::Open(const std::string& path) {
    // Shared for reading and writing, as _wopen does; binary, so the bytes
    // are the table's own.
    const std::wstring wide = Wide(path);
    fd_ = _wopen(wide.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) return OpenFailure(wide);
    FileStatus st{};
    if (auto error = RequireRegular(fd_, st)) return error;
    // A new, empty table is left as it is (as on POSIX, where a truncate
    // makes ext4 write the file out at its close).
    if (const errno_t error = st.size != 0 ? _chsize_s(fd_, 0) : 0; error != 0)
        return FileError{SystemErrorReason(error)};
    return std::nullopt;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
    HANDLE ha = CreateFileW(Wide(a).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (ha == INVALID_HANDLE_VALUE) return false;
    HANDLE hb = CreateFileW(Wide(b).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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

}  // namespace flowarc
