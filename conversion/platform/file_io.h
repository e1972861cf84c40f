#pragma once

// The few file operations a conversion needs, on POSIX and on Windows.
// Paths are UTF-8; on Windows they go through the wide-character API.
// The system's side is in posix/file_io.cpp or windows/file_io.cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace flowarc {

struct FileError {
    std::string reason;  // the system's reason, in Russian, UTF-8
};

// Reads a regular file; opening never waits on a FIFO or a device.
class ArchiveFileReader {
public:
    ArchiveFileReader() = default;
    ArchiveFileReader(const ArchiveFileReader&) = delete;
    ArchiveFileReader& operator=(const ArchiveFileReader&) = delete;
    ~ArchiveFileReader();

    std::optional<FileError> Open(const std::string& path);
    std::uint64_t Size() const { return size_; }
    // Reads up to n bytes; got < n only when the file ended early.
    std::optional<FileError> Read(std::uint8_t* dest, std::size_t n, std::size_t& got);

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

// Nothing when the path names an existing folder; else why it cannot take
// files.
std::optional<FileError> RequireFolder(const std::string& path);

// True when both paths name one existing file (the same path, a link, a hard link).
bool SameExistingFile(const std::string& a, const std::string& b);

// The folder for the user's settings: $XDG_CONFIG_HOME, else ~/.config;
// %APPDATA% on Windows. Empty when the environment names none.
std::string UserConfigFolder();

// Makes the folder and those above it that are missing.
std::optional<FileError> MakeFolders(const std::string& path);

// The Russian text for a system error number.
std::string SystemErrorReason(int error);

}  // namespace flowarc
