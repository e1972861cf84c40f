#pragma once

// Where a path's folder ends and its name begins: the one place that knows
// each system's separators. UTF-8 continuation bytes never equal an ASCII
// separator, so a byte scan is safe.

#include <cstddef>
#include <string>
#include <string_view>

namespace flowarc {

#ifdef _WIN32
inline constexpr char PathSeparator = '\\';
inline constexpr std::string_view PathSeparators = "/\\:";
#else
inline constexpr char PathSeparator = '/';
inline constexpr std::string_view PathSeparators = "/";
#endif
// Every system's: the rule of the names flowarc makes from a path (an
// output's beside its archive, the program's title), so that an archive
// named in Windows' form names its outputs the same on Linux.
inline constexpr std::string_view AnySystemsSeparators = "/\\:";

// Past the path's last separator (0 when it has none): where its name begins.
inline std::size_t NameStart(std::string_view path, std::string_view separators = PathSeparators) {
    const std::size_t at = path.find_last_of(separators);
    return at == std::string_view::npos ? 0 : at + 1;
}

// "dir/" of "dir/a.arc", its separator kept; empty for a bare name.
inline std::string FolderPart(std::string_view path, std::string_view separators = PathSeparators) {
    return std::string(path.substr(0, NameStart(path, separators)));
}

// "a.arc" of "dir/a.arc".
inline std::string NamePart(std::string_view path, std::string_view separators = PathSeparators) {
    return std::string(path.substr(NameStart(path, separators)));
}

// name in folder, with a separator between unless the folder ends with one
// (or is empty).
inline std::string InFolder(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!folder.empty() && NameStart(folder) != folder.size()) path += PathSeparator;
    return path.append(name);
}

}  // namespace flowarc
