#include "platform/user_locale.h"

#include <windows.h>

#include "platform/utf16.h"

namespace flowarc {

std::string UserDecimalSeparator() {
    // LOCALE_SDECIMAL is at most three characters and its end.
    wchar_t separator[4] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 4) == 0 || separator[0] == 0) {
        return ".";
    }
    return Utf8(separator);
}

}  // namespace flowarc
