/*
 * Builds the program's main window: a photograph, three nested panels that show a run's progress
 * (status text, file name, percentage bar and which archive of several), and a status line, all
 * placed from 96-dpi coordinates scaled to the screen's dpi. Menu commands, dropped files and
 * files from the command line go to presenter_; the other public methods set labels, the bar's
 * width, the menu's states and the message boxes. Every panel is a child window of one class, and
 * its procedure paints from the Panel struct stored at its creation. A run uses this thread, so
 * HandlePendingEvents keeps messages flowing during it, and opening files is posted so that it
 * starts from the message loop.
 */
#include "main_window.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <stdexcept>

#include "view/archive_view.h"
#include "archive_view_window.h"
#include "presenter/messages.h"
#include "photograph.h"
#include "presenter/units_dialog.h"
#include "resource.h"
#include "units_dialog.h"
#include "window_support.h"

namespace flowarc::win32 {
namespace {

constexpr const wchar_t* WindowClass = L"FlowarcMainWindow";
constexpr const wchar_t* PanelClass = L"FlowarcPanel";
// Posted to convert openedFiles_.
constexpr UINT WM_OPEN_ARCHIVE_FILE = WM_APP + 1;

// The stored layout, in pixels at 96 dots per inch.
constexpr POINT FormPosition{345, 206};
// FormSize is scaled at creation, while FormPosition is used as raw screen pixels.
constexpr SIZE FormSize{741, 473};
// Rectangles are written as left, top, left + width, top + height, in the parent's client
// coordinates: Panel2 lies inside Panel1, and Panel3 inside Panel2.
constexpr RECT Image1{8, 16, 8 + 705, 16 + 385};
constexpr RECT Panel1{96, 88, 96 + 529, 88 + 217};
constexpr RECT Panel2{56, 152, 56 + 417, 152 + 33};
constexpr RECT Panel3{0, 0, 161, 33};
// Label points are relative to their panel; Label3 sits on Panel2.
constexpr POINT Label1{48, 24};
constexpr POINT Label2{48, 56};
constexpr POINT Label3{184, 8};
// Below Label2, as far as it is below Label1: which archive of a run of several.
constexpr POINT Label4{48, 88};
// Font heights in pixels at 96 dpi, scaled and made negative to match the character height.
constexpr int LabelFontPixels = 19;
// Below the photograph, in the stored client: what the last run wrote.
constexpr RECT StatusLine{8, 16 + 385 + 12, 8 + 705, 16 + 385 + 12 + 26};
constexpr int StatusFontPixels = 13;
// One arrow click scrolls by this many client pixels, unscaled.
constexpr int ScrollLine = 8;

std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // When the name is cut short, the result equals the buffer's size, so the buffer doubles,
        // 260 then 520 and so on, until it fits. A failure returns 0 and gives an empty path.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Puts the dialog a third of the way down its owner's monitor, centred
// across it, as the original program's dialogs stood.
UINT_PTR CALLBACK PlaceDialog(HWND child, UINT message, WPARAM, LPARAM lParam) {
    // The hook gets the messages of the child of an Explorer-style dialog, so the dialog itself is
    // the parent; it is moved once, at CDN_INITDONE, and returning 0 leaves the default handling
    // in place.
    if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_INITDONE) return 0;
    HWND dialog = GetParent(child);
    HWND owner = GetWindow(dialog, GW_OWNER);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT frame;
    if (!GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowRect(dialog, &frame)) {
        return 0;
    }
    const RECT& area = monitor.rcWork;
    // With a work area 1920 wide and a dialog 600 wide, x = 660; with a height of 1040 and a
    // dialog 420 tall, y = 620 / 3 = 206.
    const int x = area.left + ((area.right - area.left) - (frame.right - frame.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (frame.bottom - frame.top)) / 3;
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// Room for the names of several archives: the folder and a few thousand names.
constexpr DWORD ChosenNamesLength = 64 * 1024;

bool IsAbsolute(const std::wstring& path) {
    // A drive letter with a colon, or a leading slash or backslash, which also covers UNC names,
    // counts as absolute.
    return (path.size() >= 2 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

// The dialog's answer: one path, its name at nameOffset; or, for several
// names, their folder, then the names from nameOffset on, each ended by a NUL
// and the list by another. A name typed with its folder stands as typed.
std::vector<std::wstring> ChosenFiles(const wchar_t* answer, std::size_t nameOffset) {
    // An empty answer gives no files.
    const std::wstring first(answer);
    if (first.empty()) return {};
    // For one file, nameOffset points inside the first string. For several, the first string is
    // the folder and the names start after its NUL: "C:\a\0x.bin\0y.bin\0\0" with offset 5 gives
    // C:\a\x.bin and C:\a\y.bin.
    if (nameOffset <= first.size()) return {first};
    // A folder that already ends in a separator, such as C:\, gets no second one.
    const bool separated = first.back() == L'\\' || first.back() == L'/';
    std::vector<std::wstring> files;
    for (const wchar_t* name = answer + nameOffset; *name != L'\0'; name += std::wcslen(name) + 1) {
        const std::wstring file(name);
        files.push_back(IsAbsolute(file) ? file : first + (separated ? L"" : L"\\") + file);
    }
    return files;
}

std::vector<std::string> Utf8Paths(const std::vector<std::wstring>& paths) {
    std::vector<std::string> utf8;
    utf8.reserve(paths.size());
    for (const std::wstring& path : paths) utf8.push_back(Utf8(path));
    return utf8;
}

// Only the item's text is changed; byPosition picks whether item is a position or a command id.
// The menu keeps its own copy of the string, so the local may go.
void SetMenuText(HMENU menu, UINT item, BOOL byPosition, const char* utf8) {
    std::wstring text = Wide(utf8);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    SetMenuItemInfoW(menu, item, byPosition, &info);
}

}  // namespace

void ShowExceptionBox(HWND owner, const std::string& message) {
    // The caption comes from the executable's path, so the box works with a null owner, even
    // before any window exists.
    const std::wstring caption = Wide(ApplicationTitle(Utf8(ExecutablePath())));
    MessageBoxW(owner, Wide(ExceptionBoxText(message)).c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
    HDC screen = GetDC(nullptr);
    // The dpi is read first, because every Scaled call below depends on it.
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    photograph_ = LoadPhotograph(instance);
    icon_ = LoadWindowIcon(instance, GetSystemMetrics(SM_CXICON));
    smallIcon_ = LoadWindowIcon(instance, GetSystemMetrics(SM_CXSMICON));
    labelFont_ = CreateFontW(-Scaled(LabelFontPixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                             L"MS Sans Serif");
    statusFont_ = CreateFontW(-Scaled(StatusFontPixels), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                              L"MS Sans Serif");

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon_;
    windowClass.hIconSm = smallIcon_;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // A system colour index plus one is how a class asks for that colour's brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = WindowClass;
    // The return values are ignored, so a class that is already registered doesn't stop creation.
    RegisterClassExW(&windowClass);
    WNDCLASSEXW panelClass = windowClass;
    panelClass.lpfnWndProc = PanelProc;
    panelClass.hIcon = nullptr;
    panelClass.hIconSm = nullptr;
    // No background brush: PanelProc paints the whole panel and skips erasing.
    panelClass.hbrBackground = nullptr;
    panelClass.lpszClassName = PanelClass;
    RegisterClassExW(&panelClass);

    menu_ = LoadMenuW(instance, MAKEINTRESOURCEW(IDR_MAINMENU));
    // Position 0 is the top-level menu; the command items are renamed by id, the same
    // IDM_FIRST_COMMAND + k that Handle decodes.
    SetMenuText(menu_, 0, TRUE, MenuFile);
    for (std::size_t k = 0; k < std::size(MainMenuCommands); ++k) {
        SetMenuText(menu_, IDM_FIRST_COMMAND + static_cast<UINT>(k), FALSE, MainMenuCommands[k].text);
    }

    // this is passed as the creation parameter, which is how Handle receives messages during
    // creation.
    window_ = CreateWindowExW(0, WindowClass, L"Form1", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FormPosition.x,
                              FormPosition.y, Scaled(FormSize.cx), Scaled(FormSize.cy), nullptr, menu_, instance, this);
    if (!window_) throw std::runtime_error("CreateWindowExW failed");

    // The panels are set up after the main window exists, since they are its children. MakePanel
    // scales the raw 96-dpi rectangles itself, and Panel1 starts hidden.
    panel1_.font = panel2_.font = labelFont_;
    panel1_.labels[0] = {Scaled(Label1.x), Scaled(Label1.y), L"Label1"};
    panel1_.labels[1] = {Scaled(Label2.x), Scaled(Label2.y), L"Label2"};
    panel1_.labels[2] = {Scaled(Label4.x), Scaled(Label4.y), L""};
    panel1_.labelCount = 3;
    panel2_.lowered = true;
    panel2_.labels[0] = {Scaled(Label3.x), Scaled(Label3.y), L"Label3"};
    panel2_.labelCount = 1;
    // The innermost panel is the progress bar; its width is set later by SetBarWidth.
    panel3_.colour = COLOR_GRADIENTACTIVECAPTION;
    MakePanel(panel1_, window_, Panel1.left, Panel1.top, Panel1.right - Panel1.left, Panel1.bottom - Panel1.top,
              false);
    MakePanel(panel2_, panel1_.window, Panel2.left, Panel2.top, Panel2.right - Panel2.left,
              Panel2.bottom - Panel2.top, true);
    MakePanel(panel3_, panel2_.window, Panel3.left, Panel3.top, Panel3.right - Panel3.left,
              Panel3.bottom - Panel3.top, true);
    // Flat means no bevel, and a long path is shortened with an ellipsis to fit.
    status_.flat = true;
    status_.font = statusFont_;
    status_.labels[0] = {0, 0, L""};
    status_.labelCount = 1;
    MakePanel(status_, window_, StatusLine.left, StatusLine.top, StatusLine.right - StatusLine.left,
              StatusLine.bottom - StatusLine.top, true);

    // Dropped files then arrive as WM_DROPFILES.
    DragAcceptFiles(window_, TRUE);

    // What the original did on creating the form: the caption.
    SetWindowTextW(window_, Wide(WindowCaption).c_str());
}

MainWindow::~MainWindow() {
    // The window goes before the fonts and the photograph that it and its panels draw with;
    // IsWindow covers a window already destroyed after WM_CLOSE or Close.
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (photograph_) DeleteObject(photograph_);
    if (labelFont_) DeleteObject(labelFont_);
    if (statusFont_) DeleteObject(statusFont_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

// MulDiv rounds, so 741 at 120 dpi gives 926.
int MainWindow::Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

HWND MainWindow::MakePanel(Panel& panel, HWND parent, int left, int top, int width, int height, bool visible) {
    // The Panel's address is the creation parameter, which PanelProc stores at WM_NCCREATE; the
    // Panel must therefore live as long as its window.
    panel.window = CreateWindowExW(0, PanelClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS |
                                                           (visible ? WS_VISIBLE : 0),
                                   Scaled(left), Scaled(top), Scaled(width), Scaled(height), parent, nullptr,
                                   instance_, &panel);
    return panel.window;
}

void MainWindow::SetPanelText(Panel& panel, int index, const std::wstring& text) {
    panel.labels[index].text = text;
    // Only the label changes, and the panel repaints without erase, since painting fills it whole.
    InvalidateRect(panel.window, nullptr, FALSE);
}

LRESULT CALLBACK MainWindow::PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
    }
    // Messages that come before WM_NCCREATE find no panel and go to DefWindowProcW.
    auto* panel = reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Painting fills the whole panel, so erasing is skipped to avoid a flash.
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT || !panel) return DefWindowProcW(window, message, wParam, lParam);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT r;
    GetClientRect(window, &r);
    FillRect(dc, &r, GetSysColorBrush(panel->colour));
    // A panel with no area, or a flat one, gets no bevel.
    if (r.right > 0 && r.bottom > 0 && !panel->flat) {
        // One-pixel bevel: light above and left, dark below and right when raised.
        HBRUSH light = GetSysColorBrush(panel->lowered ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
        HBRUSH dark = GetSysColorBrush(panel->lowered ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
        const RECT top{0, 0, r.right, 1}, left{0, 0, 1, r.bottom};
        const RECT bottom{0, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, 0, r.right, r.bottom};
        FillRect(dc, &top, light);
        FillRect(dc, &left, light);
        FillRect(dc, &bottom, dark);
        FillRect(dc, &right, dark);
    }
    if (panel->labelCount > 0) {
        HGDIOBJ oldFont = SelectObject(dc, panel->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < panel->labelCount; ++i) {
            const Label& label = panel->labels[i];
            // Each label runs from its point to the panel's bottom-right corner.
            RECT at{label.x, label.y, r.right, r.bottom};
            // A path is shown as it is: "&" is no mnemonic prefix here.
            DrawTextW(dc, label.text.c_str(), static_cast<int>(label.text.size()), &at,
                      DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX |
                          (panel->flat ? DT_PATH_ELLIPSIS : DT_NOCLIP));
        }
        SelectObject(dc, oldFont);
    }
    EndPaint(window, &paint);
    return 0;
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandToObject(window, message, wParam, lParam, &MainWindow::window_, &MainWindow::Handle);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            // The difference is unsigned, so an id below IDM_FIRST_COMMAND wraps to a huge value
            // and fails the same bound as an id above the range.
            const UINT k = LOWORD(wParam) - IDM_FIRST_COMMAND;
            // A high word of 0 marks a menu command, not an accelerator or a control's
            // notification.
            if (HIWORD(wParam) == 0 && k < std::size(MainMenuCommands)) presenter_.Run(MainMenuCommands[k].command);
            return 0;
        }
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(wParam);
            if (presenter_.TakesDrops()) {
                // An index of 0xFFFFFFFF asks only for the count of files.
                std::vector<std::wstring> paths(DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0));
                for (UINT i = 0; i < paths.size(); ++i) {
                    // The length excludes the NUL, so the string is sized to the name, and the
                    // size + 1 passed below lets the call write its NUL into the string's own
                    // terminator.
                    paths[i].resize(DragQueryFileW(drop, i, nullptr, 0));
                    DragQueryFileW(drop, i, paths[i].data(), static_cast<UINT>(paths[i].size() + 1));
                }
                if (!paths.empty()) OpenArchiveFiles(std::move(paths));
            }
            // The drop is finished even when the presenter takes no drops.
            DragFinish(drop);
            return 0;
        }
        case WM_OPEN_ARCHIVE_FILE: {
            // The list is moved out and the member cleared, since a moved-from vector is
            // unspecified; files posted again during the run then fill a fresh list.
            const std::vector<std::wstring> files = std::move(openedFiles_);
            openedFiles_.clear();
            presenter_.OpenArchives(Utf8Paths(files));
            return 0;
        }
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SIZE:
            // Scroll bars depend on the client size, so each resize recomputes them.
            UpdateScrollBars();
            return 0;
        case WM_HSCROLL:
            Scroll(SB_HORZ, LOWORD(wParam));
            return 0;
        case WM_VSCROLL:
            Scroll(SB_VERT, LOWORD(wParam));
            return 0;
        case WM_CLOSE:
            // During an export the close waits until the table is complete.
            if (presenter_.RequestClose()) DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            // This ends the GetMessageW loop in wWinMain.
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void MainWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    BITMAP size{};
    // Without a photograph, or if it can't be queried, only the background is drawn.
    if (photograph_ && GetObjectW(photograph_, sizeof size, &size)) {
        // Unscaled from the image area's top-left, clipped to the area.
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, photograph_);
        // The bitmap is drawn unscaled and cut to the scaled image area; a bitmap 900 wide at 96
        // dpi shows its first 705 columns.
        const int width = std::min<int>(size.bmWidth, Scaled(Image1.right - Image1.left));
        const int height = std::min<int>(size.bmHeight, Scaled(Image1.bottom - Image1.top));
        // Scroll offsets shift the photograph up and left.
        BitBlt(dc, Scaled(Image1.left) - scrollX_, Scaled(Image1.top) - scrollY_, width, height, source, 0, 0,
               SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    EndPaint(window_, &paint);
}

// Scroll bars appear when the window is smaller than its image area.
void MainWindow::UpdateScrollBars() {
    RECT client;
    GetClientRect(window_, &client);
    // SB_HORZ is 0 and SB_VERT is 1, and these arrays are indexed by the bar constant.
    const int extent[2] = {Scaled(Image1.right), Scaled(Image1.bottom)};
    const int page[2] = {client.right, client.bottom};
    int* position[2] = {&scrollX_, &scrollY_};
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // The range is 0 to extent - 1 with a page the size of the client, so the system caps the
        // position at extent - client.
        info.nMax = extent[bar] - 1;
        info.nPage = static_cast<UINT>(page[bar] > 0 ? page[bar] : 0);
        info.nPos = *position[bar];
        SetScrollInfo(window_, bar, &info, TRUE);
        info.fMask = SIF_POS;
        // The position read back may have been capped: with a scroll of 100 and the client grown
        // to 700 against an extent of 713, it becomes 13, so the content moves 87 pixels right or
        // down.
        GetScrollInfo(window_, bar, &info);
        if (info.nPos != *position[bar]) {
            const int delta = *position[bar] - info.nPos;
            *position[bar] = info.nPos;
            // SW_SCROLLCHILDREN moves the panels along with the photograph.
            ScrollWindowEx(window_, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr,
                           nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        }
    }
}

void MainWindow::Scroll(int bar, WORD request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_, bar, &info);
    int target = info.nPos;
    switch (request) {
        // Arrow clicks step ScrollLine pixels, page clicks a client's width or height.
        case SB_LINEUP: target -= ScrollLine; break;
        case SB_LINEDOWN: target += ScrollLine; break;
        case SB_PAGEUP: target -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: target += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        // Both dragging and dropping the thumb follow nTrackPos, so the content moves during the
        // drag.
        case SB_THUMBPOSITION: target = info.nTrackPos; break;
        case SB_TOP: target = info.nMin; break;
        // The system caps nMax to the last position at which the whole page fits.
        case SB_BOTTOM: target = info.nMax; break;
        // Other requests, such as SB_ENDSCROLL, change nothing.
        default: return;
    }
    info.fMask = SIF_POS;
    info.nPos = target;
    SetScrollInfo(window_, bar, &info, TRUE);
    // The position is read back after the system has capped it, and only that actual move scrolls
    // the window.
    GetScrollInfo(window_, bar, &info);
    int& position = bar == SB_HORZ ? scrollX_ : scrollY_;
    // A positive delta means the position fell, so the content moves right or down.
    const int delta = position - info.nPos;
    if (delta == 0) return;
    position = info.nPos;
    ScrollWindowEx(window_, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr,
                   nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
}

std::vector<std::string> MainWindow::ChooseArchives(const std::string& title, const std::string& offered) {
    // Whatever its length.
    std::vector<wchar_t> names(ChosenNamesLength, L'\0');
    // The offered name is copied with room kept for the NUL; a longer one is cut short.
    Wide(offered).copy(names.data(), ChosenNamesLength - 1);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = ChosenNamesLength;
    // Titled after its command: "Открыть" would not tell the three apart.
    const std::wstring caption = Wide(title);
    dialog.lpstrTitle = caption.c_str();
    // No filter, no initial folder, no default extension; neither
    // the files nor their folder need exist. The working folder stays: it is
    // the whole process's, and a conversion may be naming files relative to it.
    dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ALLOWMULTISELECT |
                   OFN_NOCHANGEDIR;
    // OFN_ENABLEHOOK is what makes the dialog call PlaceDialog.
    dialog.lpfnHook = PlaceDialog;
    // A cancel, or a selection too long for the buffer, returns no paths.
    if (!GetOpenFileNameW(&dialog)) return {};
    const std::vector<std::wstring> files = ChosenFiles(names.data(), dialog.nFileOffset);
    return Utf8Paths(files);
}

void MainWindow::ShowWarning(const std::string& text) {
    MessageBoxW(window_, Wide(text).c_str(), Wide(WarningCaption).c_str(), MB_OK | MB_ICONWARNING);
}

void MainWindow::ShowReport(const std::string& text, bool warning) {
    MessageBoxW(window_, Wide(text).c_str(), Wide(WindowCaption).c_str(),
                MB_OK | (warning ? MB_ICONWARNING : MB_ICONINFORMATION));
}

// Panel2 and Panel3 are children of Panel1, so they are shown and hidden with it.
void MainWindow::SetPanelVisible(bool visible) { ShowWindow(panel1_.window, visible ? SW_SHOW : SW_HIDE); }

void MainWindow::SetLabel(PanelLabel label, const std::string& text) {
    switch (label) {
        // Status and file name are Panel1's first two rows, the run's archive count its third row,
        // and the percentage is Panel2's only label.
        case PanelLabel::Status: SetPanelText(panel1_, 0, Wide(text)); break;
        case PanelLabel::FileName: SetPanelText(panel1_, 1, Wide(text)); break;
        case PanelLabel::Percent: SetPanelText(panel2_, 0, Wide(text)); break;
        case PanelLabel::ArchiveOfRun: SetPanelText(panel1_, 2, Wide(text)); break;
    }
}

void MainWindow::SetStatus(const std::string& text) { SetPanelText(status_, 0, Wide(text)); }

int MainWindow::TroughWidth() const {
    RECT trough;
    GetClientRect(panel2_.window, &trough);
    // Panel3 is Panel2's child, so this client width is the widest the bar can show; anything
    // beyond it is clipped.
    return trough.right;
}

void MainWindow::SetBarWidth(int width) {
    RECT bar;
    GetClientRect(panel3_.window, &bar);
    // Only the width changes; the bar keeps its place and height.
    SetWindowPos(panel3_.window, nullptr, 0, 0, width, bar.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The run has no thread of its own: the window repaints and takes input here.
void MainWindow::HandlePendingEvents() {
    // The loop empties the queue and returns without waiting, so the run's work goes on at once.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A WM_QUIT taken here would never reach the GetMessageW loop in wWinMain, so it becomes a
        // close request instead.
        if (message.message == WM_QUIT) {
            // Ends the program once the run is over.
            presenter_.RequestClose();
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void MainWindow::CommandsChanged() {
    for (std::size_t k = 0; k < std::size(MainMenuCommands); ++k) {
        // Items are found by command id, the same ones the constructor renamed.
        EnableMenuItem(menu_, IDM_FIRST_COMMAND + static_cast<UINT>(k),
                       MF_BYCOMMAND | (presenter_.CommandEnabled(MainMenuCommands[k].command) ? MF_ENABLED : MF_GRAYED));
    }
}

void MainWindow::ShowUnitsDialog() { RunUnitsDialog(window_); }

void MainWindow::ShowArchiveView(const std::string& archivePath) {
    // Each call opens another view window, owned by this one; it frees itself when closed.
    ArchiveViewWindow::Open(instance_, window_, archivePath);
}

// Unlike WM_CLOSE, this doesn't ask the presenter first; WM_DESTROY then ends the message loop.
void MainWindow::Close() { DestroyWindow(window_); }

void MainWindow::OpenArchiveFiles(std::vector<std::wstring> paths) {
    // A list not yet taken by WM_OPEN_ARCHIVE_FILE is replaced; the post lets the caller, such as
    // wWinMain before its loop or the drop handler, return before the conversion begins.
    openedFiles_ = std::move(paths);
    PostMessageW(window_, WM_OPEN_ARCHIVE_FILE, 0, 0);
}

}  // namespace flowarc::win32
