// window_text TITLE [CLASS]: prints the text of every control of the shown
// window captioned TITLE (of that window class: "#32770" for a dialog or a
// message box, where the main window bears the same caption), one control a line as CLASS<tab>TEXT in UTF-8 (line breaks
// within a text as spaces); exits with 1 when no such window is shown. What
// the end-to-end test reads back of a dialog (the name typed into a file
// dialog's box) or of a message box (its message): wine hands neither a
// control's text nor its clipboard to the X server.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct Search {
    const wchar_t* title;
    const wchar_t* kind;
    HWND found = nullptr;
};

std::wstring TextOf(HWND window) {
    // Across processes WM_GETTEXT is copied by the system; a hung owner must not hang the test.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length)) return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             2000, &copied))
        return {};
    text.resize(copied);
    return text;
}

BOOL CALLBACK FindShown(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<Search*>(param);
    wchar_t kind[64] = L"";
    GetClassNameW(window, kind, 64);
    if (IsWindowVisible(window) && TextOf(window) == search->title && (!search->kind || wcscmp(kind, search->kind) == 0)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

void Print(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    wchar_t kind[64] = L"";
    GetClassNameW(control, kind, 64);
    std::wstring line = kind;
    line += L'\t';
    for (const wchar_t c : TextOf(control)) line += c == L'\r' || c == L'\n' ? L' ' : c;
    line += L'\n';
    Print(line);
    return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2 && argc != 3) {
        Print(L"usage: window_text TITLE [CLASS]\n");
        return 2;
    }
    Search search{argv[1], argc == 3 ? argv[2] : nullptr};
    EnumWindows(FindShown, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    EnumChildWindows(search.found, PrintControl, 0);
    return 0;
}
