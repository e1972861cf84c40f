#pragma once

#include <windows.h>

namespace flowarc::win32 {

// The photograph as a 32-bit top-down DIB section: the JPEG of the resources
// decoded with Windows' own decoder (WIC), or, in a build without it, a
// picture of the instrument drawn here. Null when neither can be had.
HBITMAP LoadPhotograph(HINSTANCE instance);

// The window's icon: the one of the resources, or one drawn here.
HICON LoadWindowIcon(HINSTANCE instance);

}  // namespace flowarc::win32
