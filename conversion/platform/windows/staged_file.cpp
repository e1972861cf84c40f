#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/file_io_platform.h"
#include "platform/staged_file.h"
#include "platform/utf16.h"

namespace flowarc::staged {
namespace {

// Another program has the file open and lets no one rename or delete it,
// as Excel holds a workbook it shows.
bool Held(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

int CreateNew(const std::string& path) {
    return _wopen(Wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
}

bool RenameOnto(const std::string& from, const std::string& to) {
    const std::wstring target = Wide(to);
    if (MoveFileExW(Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DWORD error = GetLastError();
    // Replacing a file another program holds, wine says "access denied" (and
    // Windows may): the file itself then says which it is.
    if (error == ERROR_ACCESS_DENIED && Held(target)) error = ERROR_SHARING_VIOLATION;
    errno = file_io::ErrnoOfWindowsError(error);
    return false;
}

void Remove(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

std::optional<FileError> NotReplaceable(const std::string& path) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FileError{SystemErrorReason(EISDIR)};
    if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return FileError{SystemErrorReason(ENXIO)};
    // Said before the output is written, not after, when its rename fails.
    if (Held(wide)) return FileError{file_io::HeldFileReason};
    return std::nullopt;
}

unsigned ProcessId() { return static_cast<unsigned>(GetCurrentProcessId()); }

// None yet: the temporary file lies beside the output.
int MakePrivateFolder(const std::string&, std::string&, std::string&) {
    errno = ENOSYS;
    return -1;
}

}  // namespace flowarc::staged
