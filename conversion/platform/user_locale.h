#pragma once

// The user's regional settings where the toolkit does not say them: the
// Win32 window has no QLocale.

#include <string>

namespace flowarc {

#ifdef _WIN32
// The decimal separator of the user's regional settings, UTF-8; "." when
// they cannot be read.
std::string UserDecimalSeparator();
#endif

}  // namespace flowarc
