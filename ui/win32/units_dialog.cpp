/*
 * Runs a modal dialog in which the user edits the unit of each code met and the hour the day
 * starts, then saves them to the user's units file. RunUnitsDialog builds a UnitsDialog model from
 * the saved settings and passes a DialogState to an empty in-memory template. DialogProc stores
 * that state at WM_INITDIALOG, and Lay creates every control in 96-dpi pixels, scaled to the
 * window's DPI, then sizes and centres the dialog. On OK, Save copies each edit into the model and
 * asks it to save: a reported problem appears in red and keeps the dialog open; otherwise the
 * settings are kept and the dialog ends.
 */
#include "units_dialog.h"

#include <string>
#include <vector>

#include "text/utf16.h"
#include "presenter/units_dialog.h"
#include "window_support.h"
#include "view/view_texts.h"

namespace flowarc::win32 {
namespace {

// The unit edit of row k gets FirstUnitId + k, so Save can find the edit for each row by its
// index; labels that are never looked up get -1.
constexpr int DayStartId = 900, ProblemId = 901, FirstUnitId = 1000;
// Dialog units are not pixels: the controls are laid out in pixels at 96
// dots per inch, scaled.
constexpr int RowHeight = 26, CodeWidth = 90, UnitWidth = 200, Margin = 12, ButtonWidth = 100;

// An empty path, or a file that does not read, gives default settings; a file with no day start
// gives hour 0.
VolumeSettings SavedSettings(const std::string& path) {
    VolumeSettings settings;
    if (path.empty()) return settings;
    if (const UnitsFileRead read = ReadUnitsFile(path); read.file) {
        settings.units = read.file->units;
        settings.dayStartHour = read.file->dayStartHour.value_or(0);
    }
    return settings;
}

std::string TextOf(HWND control) {
    // One extra character leaves room for the terminator, and the resize keeps only the characters
    // actually copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

struct DialogState {
    std::string path;
    UnitsDialog model;
    std::optional<VolumeSettings> saved;
    HFONT font = nullptr;
};

// For example, 90 pixels at 144 dpi become 135.
int Scaled(HWND window, int pixels) { return MulDiv(pixels, static_cast<int>(GetDpiForWindow(window)), 96); }

HWND Control(HWND dialog, const wchar_t* cls, const std::string& text, DWORD style, int id, int x, int y, int width,
             int height, HFONT font) {
    HWND control = CreateWindowExW(cls == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, cls, Wide(text).c_str(),
                                   WS_CHILD | WS_VISIBLE | style, Scaled(dialog, x), Scaled(dialog, y),
                                   Scaled(dialog, width), Scaled(dialog, height), dialog,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

void Lay(HWND dialog, DialogState& state) {
    SetWindowTextW(dialog, Wide(UnitsDialogTitle).c_str());
    state.font = CreateFontW(-Scaled(dialog, 15), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    // 90 + 200 + 2×12 + 8 = 322 pixels at 96 dpi, the code column, the gap and the unit column
    // between the margins.
    const int width = CodeWidth + UnitWidth + 2 * Margin + 8;
    int y = Margin;
    Control(dialog, L"STATIC", UnitsCodeColumn, 0, -1, Margin, y, CodeWidth, 20, state.font);
    Control(dialog, L"STATIC", UnitsUnitColumn, 0, -1, Margin + CodeWidth + 8, y, UnitWidth, 20, state.font);
    y += RowHeight;
    const std::vector<UnitsRow>& rows = state.model.Rows();
    for (std::size_t k = 0; k < rows.size(); ++k, y += RowHeight) {
        // The code label sits 3 pixels lower so its 20-pixel height lines up with the 22-pixel
        // edit beside it.
        Control(dialog, L"STATIC", std::to_string(rows[k].code), 0, -1, Margin, y + 3, CodeWidth, 20, state.font);
        Control(dialog, L"EDIT", rows[k].unit, WS_TABSTOP | ES_AUTOHSCROLL, FirstUnitId + static_cast<int>(k),
                Margin + CodeWidth + 8, y, UnitWidth, 22, state.font);
    }
    Control(dialog, L"STATIC", UnitsHintText, 0, -1, Margin, y, width - 2 * Margin, 20, state.font);
    y += RowHeight;
    Control(dialog, L"STATIC", UnitsDayStartLabel, 0, -1, Margin, y + 3, CodeWidth + 80, 20, state.font);
    Control(dialog, L"EDIT", state.model.DayStart(), WS_TABSTOP | ES_AUTOHSCROLL, DayStartId,
            Margin + CodeWidth + 88, y, UnitWidth - 80, 22, state.font);
    y += RowHeight + 4;
    Control(dialog, L"STATIC", "", 0, ProblemId, Margin, y, width - 2 * Margin, 40, state.font);
    y += 46;
    Control(dialog, L"BUTTON", UnitsSaveButton, WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK,
            width - Margin - 2 * ButtonWidth - 8, y, ButtonWidth, 26, state.font);
    Control(dialog, L"BUTTON", UnitsCancelButton, WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, width - Margin - ButtonWidth,
            y, ButtonWidth, 26, state.font);
    y += 26 + Margin;
    // The content size becomes the outer size, caption and frame included, before it is centred
    // over the owner, or over the desktop when there is none.
    RECT box{0, 0, Scaled(dialog, width), Scaled(dialog, y)};
    AdjustWindowRectEx(&box, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    RECT owner{};
    GetWindowRect(GetParent(dialog) ? GetParent(dialog) : GetDesktopWindow(), &owner);
    const int w = box.right - box.left, h = box.bottom - box.top;
    SetWindowPos(dialog, nullptr, owner.left + (owner.right - owner.left - w) / 2,
                 owner.top + (owner.bottom - owner.top - h) / 2, w, h, SWP_NOZORDER);
    // Because WM_INITDIALOG returns FALSE, the dialog keeps this focus instead of choosing its
    // own.
    if (!rows.empty()) SetFocus(GetDlgItem(dialog, FirstUnitId));
}

// Every edit is read into the model before Save is called, so the model checks the whole set at
// once.
void Save(HWND dialog, DialogState& state) {
    for (std::size_t k = 0; k < state.model.Rows().size(); ++k) {
        state.model.SetUnit(k, TextOf(GetDlgItem(dialog, FirstUnitId + static_cast<int>(k))));
    }
    state.model.SetDayStart(TextOf(GetDlgItem(dialog, DayStartId)));
    if (auto problem = state.model.Save(state.path)) {
        SetWindowTextW(GetDlgItem(dialog, ProblemId), Wide(*problem).c_str());
        return;
    }
    state.saved = state.model.Settings();
    EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // The state is null for the messages that arrive before WM_INITDIALOG, which is why OK checks
    // it.
    auto* state = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    try {
        switch (message) {
            case WM_INITDIALOG:
                SetWindowLongPtrW(dialog, DWLP_USER, lParam);
                Lay(dialog, *reinterpret_cast<DialogState*>(lParam));
                return FALSE;
            case WM_CTLCOLORSTATIC:
                // Only the problem label gets dark red text on the button-face brush; other
                // statics keep the default colours.
                if (reinterpret_cast<HWND>(lParam) == GetDlgItem(dialog, ProblemId)) {
                    SetTextColor(reinterpret_cast<HDC>(wParam), RGB(0xB0, 0, 0));
                    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
                    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
                }
                return FALSE;
            case WM_COMMAND:
                if (LOWORD(wParam) == IDOK && state) Save(dialog, *state);
                if (LOWORD(wParam) == IDCANCEL) EndDialog(dialog, IDCANCEL);
                return TRUE;
            default: return FALSE;
        }
    } catch (const std::exception& e) {
        ShowExceptionBox(dialog, e.what());
    }
    return TRUE;
}

}  // namespace

std::optional<VolumeSettings> RunUnitsDialog(HWND owner) {
    // A template of no controls: they are made at WM_INITDIALOG, a row a code.
    struct alignas(DWORD) Template {
        DLGTEMPLATE dialog;
        WORD menu = 0, windowClass = 0, title = 0;
    } blank{};
    blank.dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    // These sizes, in dialog units, last only until Lay resizes the window in pixels.
    blank.dialog.cx = 200;
    blank.dialog.cy = 100;
    DialogState state{UserUnitsPath(), UnitsDialog(CodesMet(), SavedSettings(UserUnitsPath())), std::nullopt, nullptr};
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), &blank.dialog, owner, DialogProc,
                            reinterpret_cast<LPARAM>(&state));
    // The font is deleted only after the dialog, and so every control using it, has been
    // destroyed.
    if (state.font) DeleteObject(state.font);
    return state.saved;
}

}  // namespace flowarc::win32
