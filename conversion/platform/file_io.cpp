// The part of the file operations that is the same on every system; the
// system calls themselves are in posix/file_io.cpp and windows/file_io.cpp.

#include "platform/file_io.h"

#include <cerrno>

#include "platform/file_io_platform.h"

namespace flowarc {
namespace file_io {

FileError ErrnoError() { return SystemError(errno); }

std::optional<FileError> WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const long long w = WriteFd(fd, data, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return ErrnoError();
        }
        if (w == 0) return SystemError(ENOSPC);
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return std::nullopt;
}

std::optional<FileError> RequireRegular(int fd, FileStatus& status) {
    if (!StatFd(fd, status)) return ErrnoError();
    if (status.directory) return SystemError(EISDIR);
    if (!status.regular) return FileError{Reason::NotRegularFile};
    return std::nullopt;
}

}  // namespace file_io

using file_io::CloseFd;
using file_io::ErrnoError;
using file_io::ReadFd;

// Every errno a file operation may give, on a local disk, a USB stick, a
// network share or a FUSE folder, as the reason the user is to be told; the
// C library's own text is English (or the system's language), never ours.
FileError SystemError(int error) {
    switch (error) {
        case ENOENT: return {Reason::NotFound, error};
        case EACCES:
        case EPERM: return {Reason::AccessDenied, error};
        case EISDIR: return {Reason::IsFolder, error};
        case ENOTDIR: return {Reason::PathNotFolder, error};
        case ENOSPC: return {Reason::NoSpace, error};
        case EFBIG: return {Reason::FileTooLarge, error};
        case EROFS: return {Reason::ReadOnlyFileSystem, error};
        case ENAMETOOLONG: return {Reason::NameTooLong, error};
        case EMFILE:
        case ENFILE: return {Reason::TooManyFiles, error};
        case EIO: return {Reason::InputOutput, error};
        case ENOMEM: return {Reason::OutOfMemory, error};
#ifdef EDQUOT
        case EDQUOT: return {Reason::DiskQuota, error};
#endif
#ifdef ELOOP
        case ELOOP: return {Reason::TooManySymbolicLinks, error};
#endif
        case EINVAL: return {Reason::InvalidName, error};
#ifdef _WIN32
        // Excel keeps a workbook or a table it shows open without sharing
        // it; the C library would call that "access denied".
        case EBUSY: return {Reason::HeldByAnotherProgram, error};
        // Windows' own for a drive that is gone or not ready (a USB stick
        // pulled out, a card reader without its card): no FIFO or socket is
        // ever opened as a file there.
        case ENXIO:
        case ENODEV: return {Reason::DeviceNotReady, error};
#else
        case EBUSY: return {Reason::Busy, error};
        // What opening a socket's file, or a device without its driver, gives.
        case ENXIO:
        case ENODEV: return {Reason::NotRegularFile, error};
#endif
        // A staged output asked for while the program ends on an interruption.
        case EINTR: return {Reason::Interrupted, error};
        // A FUSE or network file system that lost what it had open.
        case EBADF: return {Reason::LostOpenFile, error};
        case EEXIST: return {Reason::Exists, error};
        case EXDEV: return {Reason::CrossDevice, error};
        case ENOTEMPTY: return {Reason::FolderNotEmpty, error};
        case EMLINK: return {Reason::TooManyLinks, error};
#ifdef ETXTBSY
        case ETXTBSY: return {Reason::RunningProgram, error};
#endif
        case ESPIPE: return {Reason::PipeOrSocket, error};
        case EPIPE: return {Reason::PipeClosed, error};
        case EAGAIN: return {Reason::TemporarilyUnavailable, error};
        case EDEADLK: return {Reason::Deadlock, error};
        case ENOLCK: return {Reason::NoLocks, error};
        case ENOSYS: return {Reason::NotSupportedBySystem, error};
        case ENOTTY: return {Reason::NotForThisFile, error};
        case EFAULT: return {Reason::BadAddress, error};
        case ERANGE:
        case EDOM: return {Reason::OutOfRange, error};
        case EILSEQ: return {Reason::BadCharacters, error};
#ifdef EOVERFLOW
        case EOVERFLOW: return {Reason::TooLargeForOperation, error};
#endif
#ifdef ENOTSUP
        case ENOTSUP:
#endif
#if defined(EOPNOTSUPP) && (!defined(ENOTSUP) || EOPNOTSUPP != ENOTSUP)
        case EOPNOTSUPP:
#endif
#if defined(ENOTSUP) || defined(EOPNOTSUPP)
            return {Reason::NotSupportedByFileSystem, error};
#endif
#ifdef ECANCELED
        case ECANCELED: return {Reason::Cancelled, error};
#endif
#ifdef ETIMEDOUT
        case ETIMEDOUT: return {Reason::TimedOut, error};
#endif
#ifdef ETIME
        case ETIME: return {Reason::TimedOut, error};
#endif
#ifdef ENOTCONN
        // What a FUSE folder whose program has ended gives.
        case ENOTCONN: return {Reason::NotConnected, error};
#endif
#ifdef ESTALE
        case ESTALE: return {Reason::Stale, error};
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
            return {Reason::NetworkUnreachable, error};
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
            return {Reason::ConnectionLost, error};
#endif
#ifdef ECONNREFUSED
        case ECONNREFUSED: return {Reason::ConnectionRefused, error};
#endif
#ifdef EPROTO
        case EPROTO: return {Reason::Protocol, error};
#endif
#ifdef ENOBUFS
        case ENOBUFS: return {Reason::NoBuffers, error};
#endif
#ifdef EREMOTEIO
        case EREMOTEIO: return {Reason::RemoteInputOutput, error};
#endif
#ifdef ENOMEDIUM
        case ENOMEDIUM: return {Reason::NoMedium, error};
#endif
#ifdef EMEDIUMTYPE
        case EMEDIUMTYPE: return {Reason::WrongMedium, error};
#endif
#ifdef EUCLEAN
        case EUCLEAN: return {Reason::FileSystemDamaged, error};
#endif
#ifdef ENODATA
        case ENODATA: return {Reason::NoData, error};
#endif
#ifdef ENOKEY
        case ENOKEY: return {Reason::NoKey, error};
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
            return {Reason::KeyInvalid, error};
#endif
#ifdef EHWPOISON
        case EHWPOISON: return {Reason::HardwareMemory, error};
#endif
        // Never the C library's text, which is English.
        default:
#ifdef _WIN32
            // One of Windows' own that no errno stands for (ErrnoOfWindowsError).
            if (error < 0) return {Reason::UnknownWindows, -static_cast<std::int64_t>(error)};
#endif
            return {Reason::UnknownSystem, error};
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
