#include "platform/utf16.h"

#include <windows.h>

namespace flowarc {
namespace {

// "\\?\" and "\\.\": the system takes them as they stand.
bool Verbatim(const std::wstring& path) {
    return path.size() >= 4 && (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') &&
           (path[2] == L'?' || path[2] == L'.') && (path[3] == L'\\' || path[3] == L'/');
}

// GetFullPathNameW's, which takes and gives paths of any length; the path
// itself if it cannot say.
std::wstring FullPath(const std::wstring& path) {
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) return path;
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

}  // namespace

std::wstring ExtendedLengthPath(const std::wstring& path) {
    if (path.empty() || Verbatim(path)) return path;
    const std::wstring full = FullPath(path);
    if (Verbatim(full)) return full;
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') return L"\\\\?\\" + full;
    if (full.size() >= 2 && full[0] == L'\\' && full[1] == L'\\') return L"\\\\?\\UNC\\" + full.substr(2);
    return full;
}

std::wstring SystemPath(const std::string& utf8) {
    std::wstring wide = Wide(utf8);
    if (wide.empty() || Verbatim(wide)) return wide;
    // Short: as the user named it, each call's own rules unchanged.
    if (FullPath(wide).size() < MAX_PATH - 12) return wide;
    return ExtendedLengthPath(wide);
}

}  // namespace flowarc
