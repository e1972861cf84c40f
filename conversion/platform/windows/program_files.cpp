#include "platform/program_files.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/utf16.h"

namespace flowarc {

std::string FontFolder() {
    // Past the old limit of 260 characters too: the manifest is longPathAware.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return FolderPart(Utf8(path)) + "fonts";
}

}  // namespace flowarc
