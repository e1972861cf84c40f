// The part of the file operations that is the same on every system; the
// system calls themselves are in posix/file_io.cpp and windows/file_io.cpp.

#include "platform/file_io.h"

#include <cerrno>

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

// Every errno a file operation may give, on a local disk, a USB stick, a
// network share or a FUSE folder, as the user is to read it; the C
// library's own text is English (or the system's language), never ours.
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
        // Windows' own for a drive that is gone or not ready (a USB stick
        // pulled out, a card reader without its card): no FIFO or socket is
        // ever opened as a file there.
        case ENXIO:
        case ENODEV: return "устройство не готово или отключено";
#else
        case EBUSY: return "файл занят";
        // What opening a socket's file, or a device without its driver, gives.
        case ENXIO:
        case ENODEV: return NotRegularFileReason;
#endif
        // A staged output asked for while the program ends on an interruption.
        case EINTR: return "работа программы прервана";
        // A FUSE or network file system that lost what it had open.
        case EBADF: return "файловая система потеряла открытый файл";
        case EEXIST: return "файл уже существует";
        case EXDEV: return "файлы на разных файловых системах";
        case ENOTEMPTY: return "папка не пуста";
        case EMLINK: return "слишком много ссылок на файл";
#ifdef ETXTBSY
        case ETXTBSY: return "файл занят: он выполняется как программа";
#endif
        case ESPIPE: return "это канал или сокет, а не файл";
        case EPIPE: return "канал закрыт с другой стороны";
        case EAGAIN: return "ресурс временно недоступен";
        case EDEADLK: return "файл заблокирован, ожидание привело бы к взаимной блокировке";
        case ENOLCK: return "нет свободных блокировок файлов";
        case ENOSYS: return "операция не поддерживается системой";
        case ENOTTY: return "операция не подходит для этого файла";
        case EFAULT: return "внутренняя ошибка: неверный адрес";
        case ERANGE:
        case EDOM: return "значение вне допустимого диапазона";
        case EILSEQ: return "имя содержит символы, недопустимые в этой файловой системе";
#ifdef EOVERFLOW
        case EOVERFLOW: return "файл слишком велик для этой операции";
#endif
#ifdef ENOTSUP
        case ENOTSUP:
#endif
#if defined(EOPNOTSUPP) && (!defined(ENOTSUP) || EOPNOTSUPP != ENOTSUP)
        case EOPNOTSUPP:
#endif
#if defined(ENOTSUP) || defined(EOPNOTSUPP)
            return "операция не поддерживается файловой системой";
#endif
#ifdef ECANCELED
        case ECANCELED: return "операция отменена";
#endif
#ifdef ETIMEDOUT
        case ETIMEDOUT: return "истекло время ожидания ответа";
#endif
#ifdef ETIME
        case ETIME: return "истекло время ожидания ответа";
#endif
#ifdef ENOTCONN
        // What a FUSE folder whose program has ended gives.
        case ENOTCONN: return "нет связи с файловой системой";
#endif
#ifdef ESTALE
        case ESTALE: return "файл изменён или удалён на сервере";
#endif
#ifdef ENETDOWN
        case ENETDOWN:
#endif
#ifdef ENETUNREACH
        case ENETUNREACH:
#endif
#ifdef EHOSTDOWN
        case EHOSTDOWN:
#endif
#ifdef EHOSTUNREACH
        case EHOSTUNREACH:
#endif
#ifdef ENONET
        case ENONET:
#endif
#if defined(ENETDOWN) || defined(ENETUNREACH) || defined(EHOSTDOWN) || defined(EHOSTUNREACH) || defined(ENONET)
            return "сервер недоступен по сети";
#endif
#ifdef ECONNRESET
        case ECONNRESET:
#endif
#ifdef ECONNABORTED
        case ECONNABORTED:
#endif
#ifdef ENETRESET
        case ENETRESET:
#endif
#ifdef ENOLINK
        case ENOLINK:
#endif
#ifdef ECOMM
        case ECOMM:
#endif
#ifdef ESHUTDOWN
        case ESHUTDOWN:
#endif
#if defined(ECONNRESET) || defined(ECONNABORTED) || defined(ENETRESET) || defined(ENOLINK) || defined(ECOMM) || \
    defined(ESHUTDOWN)
            return "связь с сервером прервана";
#endif
#ifdef ECONNREFUSED
        case ECONNREFUSED: return "сервер отказал в соединении";
#endif
#ifdef EPROTO
        case EPROTO: return "ошибка протокола связи с файловой системой";
#endif
#ifdef ENOBUFS
        case ENOBUFS: return "недостаточно памяти для буферов системы";
#endif
#ifdef EREMOTEIO
        case EREMOTEIO: return "ошибка ввода-вывода на удалённом устройстве";
#endif
#ifdef ENOMEDIUM
        case ENOMEDIUM: return "в устройстве нет носителя";
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE: return "неподходящий тип носителя";
#endif
#ifdef EUCLEAN
        case EUCLEAN: return "файловая система повреждена, нужна её проверка";
#endif
#ifdef ENODATA
        case ENODATA: return "данные недоступны";
#endif
#ifdef ENOKEY
        case ENOKEY: return "нет ключа к зашифрованной папке";
#endif
#ifdef EKEYEXPIRED
        case EKEYEXPIRED:
#endif
#ifdef EKEYREVOKED
        case EKEYREVOKED:
#endif
#ifdef EKEYREJECTED
        case EKEYREJECTED:
#endif
#if defined(EKEYEXPIRED) || defined(EKEYREVOKED) || defined(EKEYREJECTED)
            return "ключ к зашифрованной папке недействителен";
#endif
#ifdef EHWPOISON
        case EHWPOISON: return "аппаратная ошибка памяти";
#endif
        // Never the C library's text, which is English.
        default:
#ifdef _WIN32
            // One of Windows' own that no errno stands for (ErrnoOfWindowsError).
            if (error < 0) return "неизвестная ошибка Windows (код " + std::to_string(-static_cast<long long>(error)) + ")";
#endif
            return "неизвестная системная ошибка (код " + std::to_string(error) + ")";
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
