#pragma once

// Paths for the Windows wide-character API. Built for Windows only
// (windows/utf16.cpp).

#include <string>

#include "text/utf16.h"

namespace flowarc {

// The path in the "\\?\" form, which the wide calls take at any length where
// the system's long paths are switched off: absolute, "." and ".." resolved,
// '/' as '\', a drive's as "\\?\D:\…", a share's as "\\?\UNC\server\share\…".
// A path already in that form, or a device's ("\\.\…"), stays as it is.
std::wstring ExtendedLengthPath(const std::wstring& path);

// The path for a file call of the wide API: as it is while its full form is
// short enough for any call (a folder's name must leave room for an 8.3
// name within 260 characters), else in the "\\?\" form.
std::wstring SystemPath(const std::string& utf8);

}  // namespace flowarc
