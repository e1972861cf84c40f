#pragma once

#include <windows.h>

namespace flowarc::win32 {

// The photograph as a 32-bit top-down DIB section: the JPEG of the resources
// decoded with Windows' own decoder (WIC). Null when it does not decode: the
// image area then stays empty.
HBITMAP LoadPhotograph(HINSTANCE instance);

HICON LoadWindowIcon(HINSTANCE instance);

}  // namespace flowarc::win32
