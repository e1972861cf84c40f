/*
 * Opens archive files for reading and table files for writing as plain descriptors, with Windows
 * and POSIX variants behind the same small helpers. Both opens first refuse anything but a regular
 * file, so a folder, FIFO or device never blocks a read or a write. The writer empties an existing
 * table only after that check. Failures become FileError values carrying a Russian reason from
 * SystemErrorReason. SameExistingFile compares two paths by file identity rather than by name.
 */
#include "file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace flowarc {
namespace {

#ifdef _WIN32
using StatBuf = struct _stat64;
int FileStat(int fd, StatBuf* st) { return _fstat64(fd, st); }
int CloseFd(int fd) { return _close(fd); }
// _read takes an unsigned count, so each request is capped at 1 GiB. Read's loop asks again for
// the rest.
long long ReadFd(int fd, void* p, std::size_t n) { return _read(fd, p, static_cast<unsigned>(n > 1u << 30 ? 1u << 30 : n)); }
long long WriteFd(int fd, const void* p, std::size_t n) {
    return _write(fd, p, static_cast<unsigned>(n > 1u << 30 ? 1u << 30 : n));
}
bool IsRegular(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFREG; }
bool IsDirectory(const StatBuf& st) { return (st.st_mode & _S_IFMT) == _S_IFDIR; }

// Windows refuses to open a folder as a file with "access denied"; the user
// is better told it is a folder.
FileError OpenFailure(const std::wstring& path) {
    // errno is saved first. The attribute lookup is made only to tell a folder apart from a real
    // denial.
    const int error = errno;
    if (error == EACCES) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return FileError{SystemErrorReason(EISDIR)};
        }
    }
    return FileError{SystemErrorReason(error)};
}
#else
using StatBuf = struct stat;
int FileStat(int fd, StatBuf* st) { return fstat(fd, st); }
int CloseFd(int fd) { return close(fd); }
long long ReadFd(int fd, void* p, std::size_t n) { return read(fd, p, n); }
long long WriteFd(int fd, const void* p, std::size_t n) { return write(fd, p, n); }
bool IsRegular(const StatBuf& st) { return S_ISREG(st.st_mode); }
bool IsDirectory(const StatBuf& st) { return S_ISDIR(st.st_mode); }
#endif

constexpr const char* NotRegularFileReason = "это не обычный файл (канал, устройство или сокет)";

FileError ErrnoError() { return FileError{SystemErrorReason(errno)}; }

// Only regular files are archives or tables: a FIFO or a device would block
// or never end.
std::optional<FileError> RequireRegular(int fd, StatBuf& st) {
    if (FileStat(fd, &st) != 0) return ErrnoError();
    // Tested before the regular-file test, so a folder gets the folder reason rather than the
    // generic one.
    if (IsDirectory(st)) return FileError{SystemErrorReason(EISDIR)};
    if (!IsRegular(st)) return FileError{NotRegularFileReason};
    return std::nullopt;
}

}  // namespace

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The first call only measures the wide length and the second fills the buffer. An empty input
    // returns early, so a zero length never reaches the conversion.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}
#endif

// Maps errno values to the Russian reasons shown to the user. EACCES and EPERM share one reason,
// and EMFILE and ENFILE share another. Any other value gives its number together with the C
// library's text.
std::string SystemErrorReason(int error) {
    switch (error) {
        case ENOENT: return "нет такого файла или папки";
        case EACCES:
        case EPERM: return "доступ запрещён";
        case EISDIR: return "это папка, а не файл";
        case ENOTDIR: return "часть пути не является папкой";
        case ENOSPC: return "на диске нет места";
        case EFBIG: return "превышен допустимый размер файла";
        case EROFS: return "файловая система доступна только для чтения";
        case ENAMETOOLONG: return "слишком длинное имя файла";
        case EMFILE:
        case ENFILE: return "открыто слишком много файлов";
        case EIO: return "ошибка ввода-вывода";
#ifdef EDQUOT
        case EDQUOT: return "превышена дисковая квота";
#endif
#ifdef ELOOP
        case ELOOP: return "слишком много символических ссылок";
#endif
        case EINVAL: return "недопустимое имя файла";
        case EBUSY: return "файл занят";
        // What opening a socket's file, or a device without its driver, gives.
        case ENXIO:
        case ENODEV: return NotRegularFileReason;
        default: return std::string("системная ошибка ") + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

ArchiveFileReader::~ArchiveFileReader() {
    if (fd_ >= 0) CloseFd(fd_);
}

std::optional<FileError> ArchiveFileReader::Open(const std::string& path) {
#ifdef _WIN32
    const std::wstring wide = Wide(path);
    // _O_NOINHERIT keeps the descriptor out of child processes, as O_CLOEXEC does on POSIX.
    fd_ = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd_ < 0) return OpenFailure(wide);
#else
    // O_NONBLOCK lets the open of a FIFO or device return at once, so RequireRegular can reject
    // it; on a regular file it does not change reads. O_NOCTTY keeps a terminal from becoming the
    // controlling one.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return ErrnoError();
#endif
    StatBuf st{};
    if (auto error = RequireRegular(fd_, st)) return error;
    // A negative size is taken as 0.
    size_ = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return std::nullopt;
}

std::optional<FileError> ArchiveFileReader::Read(std::uint8_t* dest, std::size_t n, std::size_t& got) {
    got = 0;
    // Loops over short reads and signals. At end of file it stops with no error and got below n,
    // so the caller must compare got with n.
    while (got < n) {
        const long long r = ReadFd(fd_, dest + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return ErrnoError();
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return std::nullopt;
}

TableFileWriter::~TableFileWriter() {
    if (fd_ >= 0) CloseFd(fd_);
}

std::optional<FileError> TableFileWriter::Open(const std::string& path) {
#ifdef _WIN32
    // Shared for reading and writing, as _wopen does; binary, so the bytes
    // are the table's own.
    const std::wstring wide = Wide(path);
    // No truncate flag here: an existing table is emptied below, once it is known to be a regular
    // file.
    fd_ = _wopen(wide.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) return OpenFailure(wide);
#else
    // Not truncated before it is known to be a regular file: O_TRUNC on a
    // FIFO is harmless, but the writes that follow would block.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0) return ErrnoError();
#endif
    StatBuf st{};
    if (auto error = RequireRegular(fd_, st)) return error;
    // A new, empty table is left as it is: on ext4 a truncate marks the file
    // as replaced, and its close then starts writing it out to the disk.
#ifdef _WIN32
    if (const errno_t error = st.st_size != 0 ? _chsize_s(fd_, 0) : 0; error != 0)
        return FileError{SystemErrorReason(error)};
#else
    if (st.st_size != 0 && ftruncate(fd_, 0) != 0) return ErrnoError();
    const int flags = fcntl(fd_, F_GETFL);
    // Writes go back to blocking once the file is known to be regular.
    if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
#endif
    return std::nullopt;
}

std::optional<FileError> TableFileWriter::Write(const char* data, std::size_t n) {
    while (n > 0) {
        const long long w = WriteFd(fd_, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return ErrnoError();
        }
        // A write that takes no bytes is reported as a full disk instead of being retried forever.
        if (w == 0) return FileError{SystemErrorReason(ENOSPC)};
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return std::nullopt;
}

std::optional<FileError> TableFileWriter::Close() {
    const int fd = fd_;
    // Cleared before closing, so neither a second Close nor the destructor closes the descriptor
    // again, even when this close fails. A second Close returns no error.
    fd_ = -1;
    if (fd >= 0 && CloseFd(fd) != 0) return ErrnoError();
    return std::nullopt;
}

bool SameExistingFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    // Access 0 with every sharing mode opens a file that others hold open, and
    // FILE_FLAG_BACKUP_SEMANTICS lets a folder open too. A path that cannot be opened is never the
    // same file.
    HANDLE ha = CreateFileW(Wide(a).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (ha == INVALID_HANDLE_VALUE) return false;
    HANDLE hb = CreateFileW(Wide(b).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool same = false;
    if (hb != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION ia{}, ib{};
        // The same volume serial number and file index mean the same file, whatever the two paths
        // say.
        same = GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
               ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
               ia.nFileIndexLow == ib.nFileIndexLow;
        CloseHandle(hb);
    }
    CloseHandle(ha);
    return same;
#else
    struct stat sa{}, sb{};
    // stat follows symbolic links, so a symbolic or hard link to the same file compares equal by
    // device and inode. A path that cannot be stat'ed gives false.
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#endif
}

}  // namespace flowarc
