#pragma once

// The units dialog drawn with Win32: the core's UnitsDialog decides its
// rows, what is wrong and what is saved.

#include <windows.h>

#include <optional>

#include "archive/flow_units.h"

namespace flowarc::win32 {

// Modal over owner, on the user's units file: what was saved, nothing when cancelled.
std::optional<VolumeSettings> RunUnitsDialog(HWND owner);

}  // namespace flowarc::win32
