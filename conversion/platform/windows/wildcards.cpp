#include "platform/wildcards.h"

#include <windows.h>

#include <algorithm>

#include "platform/paths.h"
#include "platform/utf16.h"

namespace flowarc {
namespace {

std::size_t LastPartAt(const std::string& path) { return NameStart(path); }

bool SameIgnoringCase(wchar_t a, wchar_t b) {
    return CompareStringOrdinal(&a, 1, &b, 1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool HasWildcards(const std::string& path) {
    return path.find_first_of("*?", LastPartAt(path)) != std::string::npos;
}

std::vector<std::string> ExpandWildcards(const std::string& pattern) {
    const std::string folder = pattern.substr(0, LastPartAt(pattern));
    const std::wstring part = Wide(pattern.substr(folder.size()));
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(SystemPath(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return {};
    do {
        constexpr DWORD Left = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if ((found.dwFileAttributes & Left) == 0 && MatchesPattern(found.cFileName, part.c_str(), SameIgnoringCase)) {
            names.emplace_back(found.cFileName);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
               CSTR_LESS_THAN;
    });
    std::vector<std::string> paths;
    for (const std::wstring& name : names) paths.push_back(folder + Utf8(name));
    return paths;
}

}  // namespace flowarc
