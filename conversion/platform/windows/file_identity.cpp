/*
 * Gives each path a form that two spellings of one file share, and a file an identity its name
 * does not decide. ComparablePath resolves the path by the system's rules and upper-cases it;
 * ExistingFileId opens what the path names and joins its volume's serial number with its 64-bit
 * file index.
 */
#include "platform/file_identity.h"

#include <windows.h>

#include "platform/utf16.h"

namespace flowarc {

std::string ComparablePath(const std::string& path) {
    const std::wstring wide = Wide(path);
    // Absolute, slashes as backslashes, "." and ".." resolved.
    std::wstring full = wide;
    // The first call, given no buffer, answers the size with room for the closing zero, and the
    // second the length without it. Should the second find too little room (n >= size), the path
    // stays as it was given.
    if (const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr); size != 0) {
        std::wstring buffer(size, L'\0');
        const DWORD n = GetFullPathNameW(wide.c_str(), size, buffer.data(), nullptr);
        if (n != 0 && n < size) {
            buffer.resize(n);
            full = std::move(buffer);
        }
    }
    // NTFS and FAT compare names without case, upper-casing both.
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return Utf8(full);
}

// Windows' own folders all compare names without case.
std::string PathComparer::Comparable(const std::string& path) { return ComparablePath(path); }

std::optional<FileId> ExistingFileId(const std::string& path) {
    // No access is asked for and every sharing is allowed, so a file another program holds still
    // opens; backup semantics let a folder open too.
    HANDLE h = CreateFileW(SystemPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known) return std::nullopt;
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace flowarc
