#pragma once

// The few file operations a conversion needs, on POSIX and on Windows.
// Paths are UTF-8; on Windows they go through the wide-character API.
// The system's side is in posix/file_io.cpp or windows/file_io.cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace flowarc {

// Why a file, or a run on it, failed: data from the system call up to the
// front end, which words it (presenter/messages) or names it to a script. One
// kind for each thing a user is told; the layers above the system's add their
// own here, so that a failure travels as one value whatever layer it began in.
enum class Reason : std::uint8_t {
    // What the system says, errno by errno (SystemError).
    NotFound,
    AccessDenied,
    IsFolder,
    PathNotFolder,
    NoSpace,
    FileTooLarge,
    ReadOnlyFileSystem,
    NameTooLong,
    TooManyFiles,
    InputOutput,
    OutOfMemory,
    DiskQuota,
    TooManySymbolicLinks,
    InvalidName,
    // Windows' sharing or lock violation: another program holds the file.
    HeldByAnotherProgram,
    DeviceNotReady,
    Busy,
    NotRegularFile,
    Interrupted,
    LostOpenFile,
    Exists,
    CrossDevice,
    FolderNotEmpty,
    TooManyLinks,
    RunningProgram,
    PipeOrSocket,
    PipeClosed,
    TemporarilyUnavailable,
    Deadlock,
    NoLocks,
    NotSupportedBySystem,
    NotForThisFile,
    BadAddress,
    OutOfRange,
    BadCharacters,
    TooLargeForOperation,
    NotSupportedByFileSystem,
    Cancelled,
    TimedOut,
    NotConnected,
    Stale,
    NetworkUnreachable,
    ConnectionLost,
    ConnectionRefused,
    Protocol,
    NoBuffers,
    RemoteInputOutput,
    NoMedium,
    WrongMedium,
    FileSystemDamaged,
    NoData,
    NoKey,
    KeyInvalid,
    HardwareMemory,
    // An errno with none of the above: code holds it.
    UnknownSystem,
    // One of Windows' own codes that no errno stands for: code holds it.
    UnknownWindows,

    // The program's own.
    NotAFolder,            // a path that was to be a folder
    EmptyFile,             // an archive of no bytes
    ChangedWhileRead,      // an archive that ended before the size it had when opened
    Unsupported,           // an archive of another kind
    FrameLengthUnreadable, // code holds the header's frame length
    TableOfRange,          // the table holds every frame: it cannot be of a range
    EmptyRange,            // a window of time that holds no frame
    SharedOutput,          // an output another archive of the batch writes, or is
    OutputIsArchive,       // an output whose path is its own archive
    NoMatchingFiles,       // a pattern that matches no file
    WorkbookIncomplete,    // the workbook's temporary file not written whole
    WorkbookLibrary,       // libxlsxwriter's error, code holding its number
    PdfLibrary,            // libharu's error: code and detail its two numbers
    FontMissing,           // path names the font; code, if not 0, is 1 + the Reason it was not read, detail its code
    NotAFont,              // a font file that is no TrueType font, or cut short
    FontChangedWhileRead,  // a font file that ended before its size
    NoArchive,             // a report asked for with no archive loaded
    UnitsFileTooLarge,     // a units file over 1 MiB
};

struct FileError {
    FileError() = default;
    FileError(Reason why, std::int64_t number = 0, std::int64_t second = 0, std::string file = {})
        : reason(why), code(number), detail(second), path(std::move(file)) {}

    Reason reason = Reason::UnknownSystem;
    // The system's or a library's number, for the reasons told by it.
    std::int64_t code = 0;
    std::int64_t detail = 0;
    // The file a reason names.
    std::string path;
};

// The reason for a system error number: errno, or on Windows, for one of
// its own codes no errno stands for, that code negated (ErrnoOfWindowsError).
FileError SystemError(int error);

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

}  // namespace flowarc
