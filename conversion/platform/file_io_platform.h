#pragma once

// What file_io.cpp takes from the system's own file_io_*.cpp: plain file
// descriptors read, written, closed and examined. Not for other users.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/file_io.h"

namespace flowarc::file_io {

// In file_io_posix.cpp or file_io_windows.cpp. Read and write may do less
// than n bytes; -1 with errno on failure, as the system calls do.
int CloseFd(int fd);
long long ReadFd(int fd, void* p, std::size_t n);
long long WriteFd(int fd, const void* p, std::size_t n);

struct FileStatus {
    bool directory = false;
    bool regular = false;
    std::int64_t size = 0;
};
// False with errno set when the system cannot say.
bool StatFd(int fd, FileStatus& status);

#ifdef _WIN32
// In windows/file_io.cpp: the errno that stands for an error of the system's
// own API (GetLastError), for the code that reasons in errno. EBUSY is a
// sharing or lock violation: another program holds the file; ENODEV a drive
// that is not ready or gone. One that no errno stands for comes as its code,
// negated, which SystemError takes as Windows' own.
int ErrnoOfWindowsError(unsigned long error);
#endif

// In file_io.cpp.
FileError ErrnoError();
// Writes all n bytes, however many calls it takes.
std::optional<FileError> WriteAll(int fd, const char* data, std::size_t n);
// Only regular files are archives or tables: a FIFO or a device would block
// or never end.
std::optional<FileError> RequireRegular(int fd, FileStatus& status);

}  // namespace flowarc::file_io
