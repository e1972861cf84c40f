#include "platform/user_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace flowarc {

std::string UserDecimalSeparator() {
    // The environment's numeric locale, never the process's: that stays "C"
    // for the numbers written to files.
    const locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) return ".";
    const char* separator = nl_langinfo_l(RADIXCHAR, user);
    std::string text = separator && *separator ? separator : ".";
    freelocale(user);
    return text;
}

}  // namespace flowarc
