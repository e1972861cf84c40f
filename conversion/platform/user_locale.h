#pragma once

// The user's regional settings where the toolkit does not say them: the
// Win32 window has no QLocale. The system's side is in posix/user_locale.cpp
// (the environment's locale) or windows/user_locale.cpp.

#include <string>

namespace flowarc {

// The decimal separator of the user's regional settings, UTF-8; "." when
// they cannot be read.
std::string UserDecimalSeparator();

}  // namespace flowarc
