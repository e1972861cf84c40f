// The part of the file operations that is the same on every system; the
// system calls themselves are in posix/file_io.cpp and windows/file_io.cpp.

#include "platform/file_io.h"

#include <cerrno>
#include <cstring>

#include "platform/file_io_platform.h"

namespace flowarc {
namespace {

constexpr const char* NotRegularFileReason = "это не обычный файл (канал, устройство или сокет)";

}  // namespace

namespace file_io {

FileError ErrnoError() { return FileError{SystemErrorReason(errno)}; }

std::optional<FileError> WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const long long w = WriteFd(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return ErrnoError();
        }
        if (w == 0) return FileError{SystemErrorReason(ENOSPC)};
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return std::nullopt;
}

std::optional<FileError> RequireRegular(int fd, FileStatus& status) {
    if (!StatFd(fd, status)) return ErrnoError();
    if (status.directory) return FileError{SystemErrorReason(EISDIR)};
    if (!status.regular) return FileError{NotRegularFileReason};
    return std::nullopt;
}

}  // namespace file_io

using file_io::CloseFd;
using file_io::ErrnoError;
using file_io::ReadFd;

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
        case ENOMEM: return "недостаточно памяти";
#ifdef EDQUOT
        case EDQUOT: return "превышена дисковая квота";
#endif
#ifdef ELOOP
        case ELOOP: return "слишком много символических ссылок";
#endif
        case EINVAL: return "недопустимое имя файла";
#ifdef _WIN32
        case EBUSY: return file_io::HeldFileReason;
#else
        case EBUSY: return "файл занят";
#endif
        // A staged output asked for while the program ends on an interruption.
        case EINTR: return "работа программы прервана";
        // What opening a socket's file, or a device without its driver, gives.
        case ENXIO:
        case ENODEV: return NotRegularFileReason;
        default: return std::string("системная ошибка ") + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

ArchiveFileReader::~ArchiveFileReader() {
    if (fd_ >= 0) CloseFd(fd_);
}

std::optional<FileError> ArchiveFileReader::Read(std::uint8_t* dest, std::size_t n, std::size_t& got) {
    got = 0;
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

}  // namespace flowarc
