#pragma once

#include <windows.h>

namespace flowarc::win32 {

// The photograph as a 32-bit top-down DIB section: the JPEG of the resources
// decoded with Windows' own decoder (WIC). Null when it does not decode: the
// image area then stays empty.
HBITMAP LoadPhotograph(HINSTANCE instance);

// The icon's image of the given size, drawn for it rather than scaled.
HICON LoadWindowIcon(HINSTANCE instance, int size);

}  // namespace flowarc::win32
