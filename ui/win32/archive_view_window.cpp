/*
 * Opens one window per archive around the core's ViewScreen, with the view commands as push
 * buttons along the top and a canvas below them. Mouse and key messages become calls on screen_,
 * and each returned Reaction says whether to capture the mouse, release it or repaint. Painting
 * asks screen_ for its Scene and draws it with PaintScene, which also draws PNG pictures into a
 * memory bitmap and printed pages in units of 1/96 inch. GdiFonts makes the two fonts at a given
 * dots per inch and measures texts for the core, so that layout and drawing use the same fonts.
 * The window object is created in Open, passed as the window's creation parameter, reached through
 * HandToObject and deleted at WM_NCDESTROY.
 */
#include "archive_view_window.h"
#include "units_dialog.h"

#include <commdlg.h>
#include <objbase.h>
#include <wincodec.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>
#include <variant>
#include <vector>

#include "presenter/messages.h"
#include "report/report.h"
#include "text/utf16.h"
#include "view/view_style.h"
#include "window_support.h"

namespace flowarc::win32 {
namespace {

constexpr const wchar_t* ViewClass = L"FlowarcArchiveView";
// A name of any length the system takes.
constexpr DWORD DialogNameLength = 32 * 1024;
// Button k gets the control id FirstCommandId + k, and PressButton subtracts it again to find the
// command.
constexpr int FirstCommandId = 1;
// Pixels at 96 dots per inch.
constexpr int ButtonHeight = 26;
// Added to each button's measured text width in Layout, and scaled by the DPI there like the other
// layout constants.
constexpr int ButtonPadding = 24;

// A GDI object deleted at the end of its scope.
class Gdi {
public:
    // Takes over the handle; a null handle is allowed and is then never deleted.
    explicit Gdi(HGDIOBJ object) : object_(object) {}
    // Copying is deleted so that each handle is deleted exactly once.
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
    ~Gdi() {
        if (object_) DeleteObject(object_);
    }
    HGDIOBJ get() const { return object_; }

private:
    HGDIOBJ object_;
};

COLORREF Colour(Rgb c) { return RGB(c.r, c.g, c.b); }
// Floor places line ends, ring centres and text, while Round gives fill edges, radii and pen
// widths; for example Floor(-0.5) is -1, and Round(2.5) is 3 because lround rounds halves away
// from zero.
int Floor(double v) { return static_cast<int>(std::floor(v)); }
int Round(double v) { return static_cast<int>(std::lround(v)); }

HPEN Pen(const LineItem& line, bool onScreen) {
    // The scene's stroke maps to a GDI pen style, and anything not dashed or dotted is drawn
    // solid.
    const DWORD style = line.stroke == Stroke::Dashed ? PS_DASH : line.stroke == Stroke::Dotted ? PS_DOT : PS_SOLID;
    // A cosmetic CreatePen pen is one device pixel wide, and GDI draws its dashes and dots only at
    // that width, so it serves only thin lines on the screen; a width of 0.5, for example, still
    // draws one pixel.
    if (onScreen && line.width <= 1) return CreatePen(static_cast<int>(style), 1, Colour(line.colour));
    // On a page the pen is as wide as the scene says in its units, and dashed all the same.
    LOGBRUSH brush{BS_SOLID, Colour(line.colour), 0};
    // A geometric pen keeps dashes at any width, and flat end caps stop each segment at its end
    // points instead of running past them by half the width; a width of 2.4 on a page becomes 2
    // units.
    return ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | style, static_cast<DWORD>(Round(line.width)), &brush, 0,
                        nullptr);
}

// A file dialog's list of kinds: each one's name and pattern, then the end.
std::wstring Filters(std::span<const FileFilter> filters) {
    // The entries are joined as name, NUL, pattern, NUL, and a final NUL ends the list; one entry
    // "PNG" and "*.png" gives L"PNG\0*.png\0\0".
    std::wstring list;
    for (const FileFilter& f : filters) list += Wide(f.text) + L'\0' + Wide(f.pattern) + L'\0';
    return list + L'\0';
}

// The name chosen in the save dialog titled title, offered first, of these
// kinds, and which kind (from 1); nothing when cancelled. The working folder
// stays: it is the whole process's, and the main window's conversions may be
// naming files relative to it.
struct SaveChoice {
    std::string name;
    // The dialog's nFilterIndex after it closes, counting from 1 in the order of the kinds passed
    // in.
    DWORD kind;
};
std::optional<SaveChoice> ChooseSaveName(HWND owner, const std::wstring& title, const std::string& offered,
                                         std::span<const FileFilter> kinds) {
    // The buffer starts as all NULs, and at most DialogNameLength - 1 characters of the offered
    // name are copied, so the name always stays NUL-terminated; a longer offered name is cut
    // short.
    std::vector<wchar_t> name(DialogNameLength, L'\0');
    Wide(offered).copy(name.data(), DialogNameLength - 1);
    const std::wstring filter = Filters(kinds);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    // The first kind is preselected.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DialogNameLength;
    dialog.lpstrTitle = title.c_str();
    // OFN_OVERWRITEPROMPT has the dialog ask before an existing file is chosen. No default
    // extension is set, so the name comes back exactly as the user left it.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING |
                   OFN_NOCHANGEDIR;
    // A cancel and a dialog failure both give nothing.
    if (!GetSaveFileNameW(&dialog)) return std::nullopt;
    return SaveChoice{Utf8(name.data()), dialog.nFilterIndex};
}

}  // namespace

// Both fonts are sized in pixels at 96 dots per inch, scaled to dpi, and given a negative height
// so that the character height, not the cell, is matched; a size of 12 at 144 dpi gives MulDiv(12,
// 144, 96) = 18, and a fractional size is truncated first, so 12.5 counts as 12. A memory DC
// compatible with the screen then measures each font once.
GdiFonts::GdiFonts(int dpi) {
    const auto font = [&](double pixels, int weight) {
        return CreateFontW(-MulDiv(static_cast<int>(pixels), dpi, 96), 0, 0, 0, weight, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH | FF_SWISS, style::WindowsFont);
    };
    text_ = font(style::TextPixels, FW_NORMAL);
    title_ = font(style::TitlePixels, FW_BOLD);
    // The DC lives as long as the object, because Width selects fonts into it on each call.
    dc_ = CreateCompatibleDC(nullptr);
    for (const FontRole role : {FontRole::Text, FontRole::Title}) {
        HGDIOBJ old = SelectObject(dc_, Font(role));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc_, &metrics);
        // Index 0 holds the text font's height and index 1 the title font's.
        lineHeight_[role == FontRole::Title] = metrics.tmHeight;
        WORD glyph = 0;
        // With GGI_MARK_NONEXISTING_GLYPHS a missing glyph comes back as 0xFFFF, and a failing
        // call counts as missing too. If either font lacks the thin space, Drawn replaces it for
        // both fonts.
        if (GetGlyphIndicesW(dc_, L"\u2009", 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) != 1 || glyph == 0xFFFF) {
            thinSpace_ = false;
        }
        // The old font goes back, so neither font stays selected when the destructor deletes it.
        SelectObject(dc_, old);
    }
}

std::wstring GdiFonts::Drawn(std::string_view utf8) const {
    std::wstring text = Wide(std::string(utf8));
    // Where the font lacks the thin space, each U+2009 becomes U+00A0 of the same role, so the
    // widths the core measures and the texts that are drawn stay alike.
    if (!thinSpace_) std::replace(text.begin(), text.end(), L'\u2009', L'\u00A0');
    return text;
}

GdiFonts::~GdiFonts() {
    // The DC goes first; since the constructor and Width always reselect the old font, neither
    // font is in use when it is deleted.
    if (dc_) DeleteDC(dc_);
    if (text_) DeleteObject(text_);
    if (title_) DeleteObject(title_);
}

double GdiFonts::Width(std::string_view utf8, FontRole role) const {
    // The string is measured in its drawn form, so a substituted no-break space is measured as it
    // will be drawn.
    const std::wstring text = Drawn(utf8);
    // Measuring happens on the fonts' own DC, not on the target, so the result is in pixels at the
    // dpi the fonts were made for, whatever device draws them later.
    HGDIOBJ old = SelectObject(dc_, Font(role));
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc_, old);
    return size.cx;
}

// These are the tmHeight values the constructor measured, not measured again on each call.
double GdiFonts::LineHeight(FontRole role) const { return lineHeight_[role == FontRole::Title]; }

void PaintScene(HDC dc, const Scene& scene, const GdiFonts& fonts, bool onScreen) {
    // Each edge is rounded on its own, so boxes that touch share an edge without a gap or an
    // overlap; left 10.4 with width 10.4 covers 10 to 21, and a box starting at 20.8 starts at 21
    // too. The stock DC brush takes its colour from SetDCBrushColor, so no brush has to be created
    // per box.
    const auto fill = [&](double left, double top, double width, double height, COLORREF colour) {
        const RECT r{Round(left), Round(top), Round(left + width), Round(top + height)};
        SetDCBrushColor(dc, colour);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    };
    // The ground covers the scene's whole size first, and later items are drawn over earlier ones
    // in the order of scene.items.
    fill(0, 0, scene.width, scene.height, Colour(scene.ground));
    // Transparent mode keeps TextOutW from filling a box behind the text.
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, fonts.Font(FontRole::Text));
    // The null brush makes Ellipse draw only the ring's outline.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // These two vectors are cleared and reused for every line item to avoid allocating again.
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    for (const SceneItem& item : scene.items) {
        if (const auto* f = std::get_if<FillItem>(&item)) {
            for (const Box& b : f->boxes) fill(b.left, b.top, b.width, b.height, Colour(f->colour));
        } else if (const auto* line = std::get_if<LineItem>(&item)) {
            points.clear();
            counts.clear();
            for (const Segment& s : line->segments) {
                POINT from{Floor(s.x0), Floor(s.y0)}, to{Floor(s.x1), Floor(s.y1)};
                // LineTo leaves out its end: on the screen one pixel further takes it in.
                if (onScreen && from.x == to.x) to.y += to.y >= from.y ? 1 : -1;
                if (onScreen && from.y == to.y) to.x += to.x >= from.x ? 1 : -1;
                points.push_back(from);
                points.push_back(to);
                counts.push_back(2);
            }
            // Each line item gets its own pen; the old pen is reselected before the Gdi guard
            // deletes it at the end of the block, because a selected pen must not be deleted.
            Gdi pen(Pen(*line, onScreen));
            HGDIOBJ old = SelectObject(dc, pen.get());
            // Every segment of the item is drawn in one call, as a run of two-point polylines.
            if (!counts.empty()) PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
            SelectObject(dc, old);
        } else if (const auto* ring = std::get_if<RingItem>(&item)) {
            // A ring is always outlined with a solid pen one unit wide, whatever the device.
            Gdi pen(CreatePen(PS_SOLID, 1, Colour(ring->colour)));
            HGDIOBJ old = SelectObject(dc, pen.get());
            const int x = Floor(ring->x), y = Floor(ring->y), r = Round(ring->radius);
            // Ellipse leaves out its right and bottom edges, so the +1 makes the ring span x - r
            // to x + r inclusive; x = 10 and r = 3 give the box 7 to 14, whose pixels run from 7
            // to 13.
            Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
            SelectObject(dc, old);
        } else if (const auto* text = std::get_if<TextItem>(&item)) {
            const std::wstring wide = fonts.Drawn(text->text);
            // The text's own font stays selected after the item, and the font from before painting
            // is restored at the end.
            SelectObject(dc, fonts.Font(text->font));
            SetTextColor(dc, Colour(text->colour));
            // The point given is the top-left of the text, by the DC's default text alignment.
            TextOutW(dc, Floor(text->x), Floor(text->top), wide.c_str(), static_cast<int>(wide.size()));
        }
    }
    // The DC gets its original brush and font back before the caller blits or deletes it, and
    // before the fonts could be freed.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
}

void ArchiveViewWindow::Open(HINSTANCE instance, HWND owner, const std::string& archivePath) {
    // The class is registered once per process; if registration fails, the flag stays false and
    // the next Open tries again.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive at all; the redraw styles repaint
        // the whole window on each resize, since the layout depends on the size.
        windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        // The view borrows the class icon of the owner's window class.
        windowClass.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
        // With no class cursor, the system doesn't restore the arrow on each mouse move and
        // overwrite the shape ShowCursorShape chose.
        windowClass.hCursor = nullptr;  // set at WM_SETCURSOR, as the core says
        windowClass.lpszClassName = ViewClass;
        registered = RegisterClassExW(&windowClass) != 0;
    }
    // The object lives on the heap because it outlives Open; the constructor already opens the
    // archive, so the title is known before the window exists.
    auto* view = new ArchiveViewWindow(instance, archivePath);
    // Within the work area of the owner's monitor, frame and all, in the
    // core's pixels at 96 dots per inch and back.
    int left = CW_USEDEFAULT, top = CW_USEDEFAULT, width = view->Scaled(1280), height = view->Scaled(680);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor)) {
        RECT frame{0, 0, 0, 0};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        // This is dpi / 96 as Scaled computes it, for example 1200 / 960 = 1.25 at 120 dpi; the
        // work area and the frame are divided by it so that ViewWindowBox works in 96-dpi units,
        // and its box is multiplied back with truncation.
        const double scale = view->Scaled(960) / 960.0;
        const RECT& w = monitor.rcWork;
        const Box box = ViewWindowBox(
            {w.left / scale, w.top / scale, (w.right - w.left) / scale, (w.bottom - w.top) / scale},
            (frame.right - frame.left) / scale, (frame.bottom - frame.top) / scale);
        left = static_cast<int>(box.left * scale);
        top = static_cast<int>(box.top * scale);
        // Width and height are capped so that the right and bottom edges stay inside the work
        // area.
        width = std::min(static_cast<int>(box.width * scale), static_cast<int>(w.right - left));
        height = std::min(static_cast<int>(box.height * scale), static_cast<int>(w.bottom - top));
    }
    // The window frees the object once it is destroyed, from here on.
    const HWND window = CreateWindowExW(0, ViewClass, Wide(view->screen_.View().Title()).c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, left, top, width, height, owner,
                                        nullptr, instance, view);
    if (!window) {
        delete view;
        throw std::runtime_error("CreateWindowExW failed for the archive view");
    }
    // UpdateWindow sends the first WM_PAINT at once instead of waiting for the message loop.
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

namespace {

int ScreenDpi() {
    // The screen DC's vertical dots per inch serve for both axes.
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}  // namespace

// The initialisers run in the header's declaration order, dpi_ then fonts_ then screen_, which
// this code needs: fonts_ is built from dpi_, and screen_ takes fonts_ and a scale of dpi_ / 96,
// 1.5 at 144 dpi.
ArchiveViewWindow::ArchiveViewWindow(HINSTANCE instance, const std::string& archivePath)
    : instance_(instance), dpi_(ScreenDpi()), fonts_(dpi_), screen_(fonts_, dpi_ / 96.0) {
    screen_.UseUserDecimalSeparator();
    screen_.Open(archivePath);
}

LRESULT CALLBACK ArchiveViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The static procedure hands each message to Handle on the object created with the window.
    return HandToObject(window, message, wParam, lParam, &ArchiveViewWindow::window_, &ArchiveViewWindow::Handle);
}

// An 8-pixel margin, the button height and a 4-pixel gap, all at 96 dpi: 38 at 96 dpi, and
// MulDiv(38, 144, 96) = 57 at 144 dpi.
int ArchiveViewWindow::CanvasTop() const { return Scaled(8 + ButtonHeight + 4); }

LRESULT ArchiveViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // Mouse messages are settled first; for a mouse message, the switch below is never reached.
    if (const std::optional<Reaction> reaction = MouseReaction(message, wParam, lParam)) {
        React(*reaction);
        return 0;
    }
    switch (message) {
        case WM_NCDESTROY: {
            // The window is gone and no longer names this object.
            HWND window = window_;
            delete this;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_CREATE:
            MakeButtons();
            return 0;
        case WM_SIZE:
            Layout();
            return 0;
        // Paint covers the whole client area with the bar and the blitted canvas, so skipping the
        // erase loses nothing and avoids a flash.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_SETCURSOR:
            // Over the frame, the borders or the caption, the system picks the sizing and arrow
            // cursors.
            if (LOWORD(lParam) != HTCLIENT) return DefWindowProcW(window_, message, wParam, lParam);
            ShowCursorShape();
            return TRUE;
        case WM_COMMAND:
            // The low word of wParam is the id of the button that sent the message.
            PressButton(LOWORD(wParam));
            return 0;
        case WM_KEYDOWN:
            // Keys reach this window only while it has the focus, which is why clicks and buttons
            // give it back.
            PressKey(wParam);
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

std::optional<Reaction> ArchiveViewWindow::MouseReaction(UINT message, WPARAM wParam, LPARAM lParam) {
    // In the canvas's pixels, below the buttons.
    const double x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam) - CanvasTop();
    switch (message) {
        case WM_MOUSEWHEEL: {
            // The wheel's point is the screen's.
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window_, &at);
            // The delta counts in wheel notches: 120 gives 1.0, -240 gives -2.0, and a
            // fine-grained wheel's 30 gives 0.25.
            return screen_.Wheel(at.x, at.y - CanvasTop(), GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA));
        }
        case WM_LBUTTONDOWN:
            // Clicking the canvas takes the focus back from a button, so that keys reach PressKey
            // again.
            SetFocus(window_);
            // Shift and Ctrl are read from wParam as they were when the button went down.
            return screen_.Press(x, y, {(wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0});
        case WM_MOUSEMOVE:
            // Windows says the pointer left only to a window that asked.
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                // TME_LEAVE is a one-shot request: after WM_MOUSELEAVE it has to be made again,
                // which is why that case clears tracking_.
                tracking_ = TrackMouseEvent(&track) != 0;
            }
            return screen_.Move(x, y);
        case WM_LBUTTONUP: return screen_.Release(x, y);
        // This also arrives when React itself releases the capture, so the screen learns of every
        // end of a capture.
        case WM_CAPTURECHANGED: return screen_.CaptureLost();
        case WM_LBUTTONDBLCLK: return screen_.DoubleClick(x, y);
        case WM_MOUSELEAVE:
            tracking_ = false;
            return screen_.Leave();
        // Nothing lets Handle go on to its own switch.
        default: return std::nullopt;
    }
}

void ArchiveViewWindow::MakeButtons() {
    for (std::size_t k = 0; k < std::size(ViewCommands); ++k) {
        // The 10 by 10 size is only a placeholder; Layout places and sizes the buttons at WM_SIZE.
        buttons_[k] = CreateWindowExW(0, L"BUTTON", Wide(ViewCommands[k].text).c_str(),
                                      WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 10, 10, window_,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstCommandId + k)), instance_,
                                      nullptr);
        // FALSE means no redraw, since the button isn't placed yet.
        SendMessageW(buttons_[k], WM_SETFONT, reinterpret_cast<WPARAM>(fonts_.Font(FontRole::Text)), FALSE);
    }
    EnableCommands();
}

void ArchiveViewWindow::ShowCursorShape() {
    // A shape not listed here leaves the cursor as it was.
    switch (screen_.Cursor()) {
        case ViewCursor::Arrow: SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */)); break;
        case ViewCursor::Grabbing: SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32646) /* IDC_SIZEALL */)); break;
        case ViewCursor::Selecting: SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32644) /* IDC_SIZEWE */)); break;
    }
}

void ArchiveViewWindow::PressButton(int id) {
    const int k = id - FirstCommandId;
    // Ids outside the buttons' range run nothing, but the focus still moves.
    if (k >= 0 && k < static_cast<int>(std::size(ViewCommands))) Run(ViewCommands[k].command);
    // The keys go to the canvas again.
    SetFocus(window_);
}

void ArchiveViewWindow::PressKey(WPARAM key) {
    // Virtual key codes for letters equal their upper-case ASCII codes, whatever the keyboard
    // layout or the Shift state.
    if (key >= 'A' && key <= 'Z') {
        // GetKeyState is negative while a key is down, judged at the time of this message.
        const Modifiers modifiers{GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0};
        const auto command = ShortcutCommand(static_cast<char>(key), modifiers);
        // A shortcut whose command is disabled does nothing, just like a greyed button.
        if (command && screen_.CommandEnabled(*command)) Run(*command);
        // Letters never reach the view keys below.
        return;
    }
    std::optional<ViewKey> viewKey;
    switch (key) {
        case VK_HOME: viewKey = ViewKey::Home; break;
        case VK_ESCAPE: viewKey = ViewKey::Escape; break;
        case VK_ADD:
        // The keypad plus and the main row's plus key both mean Plus; minus works the same way.
        case VK_OEM_PLUS: viewKey = ViewKey::Plus; break;
        case VK_SUBTRACT:
        case VK_OEM_MINUS: viewKey = ViewKey::Minus; break;
        case VK_LEFT: viewKey = ViewKey::Left; break;
        case VK_RIGHT: viewKey = ViewKey::Right; break;
        default: break;
    }
    // Keys with no mapping do nothing.
    if (viewKey) React(screen_.Key(*viewKey));
}

void ArchiveViewWindow::React(const Reaction& reaction) {
    // Capture comes before release, so a reaction asking for both ends with no capture.
    if (reaction.capture) SetCapture(window_);
    // Only this window's own capture is released, never another window's.
    if (reaction.release && GetCapture() == window_) ReleaseCapture();
    if (reaction.repaint) {
        RECT canvas;
        GetClientRect(window_, &canvas);
        // Only the canvas below the button bar is invalidated, without erase, so the buttons don't
        // flicker.
        canvas.top = CanvasTop();
        InvalidateRect(window_, &canvas, FALSE);
        // What the screen shows now may allow other commands.
        EnableCommands();
    }
}

void ArchiveViewWindow::EnableCommands() {
    for (std::size_t k = 0; k < std::size(ViewCommands); ++k) {
        // Buttons not yet created are skipped, in case a reaction comes before WM_CREATE has made
        // them.
        if (buttons_[k]) EnableWindow(buttons_[k], screen_.CommandEnabled(ViewCommands[k].command));
    }
}

void ArchiveViewWindow::Layout() {
    // Buttons are laid out left to right with 8-pixel gaps: text 60 pixels wide at 96 dpi gives a
    // button 84 wide at x = 8, and the next one starts at 100.
    int left = Scaled(8);
    for (std::size_t k = 0; k < std::size(ViewCommands); ++k) {
        const int width = static_cast<int>(fonts_.Width(ViewCommands[k].text, FontRole::Text)) + Scaled(ButtonPadding);
        MoveWindow(buttons_[k], left, Scaled(8), width, Scaled(ButtonHeight), TRUE);
        left += width + Scaled(8);
    }
    RECT client;
    GetClientRect(window_, &client);
    // The screen never gets a zero or negative height, even when the window is shorter than the
    // button bar.
    screen_.Resize(client.right, std::max<int>(client.bottom - CanvasTop(), 1));
    // The whole client area is invalidated, because the buttons have moved too.
    InvalidateRect(window_, nullptr, FALSE);
}

void ArchiveViewWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    const int top = CanvasTop();
    RECT bar{0, 0, client.right, top};
    // The strip behind the buttons is filled here, since WM_ERASEBKGND doesn't erase it.
    FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
    // Drawn whole off the screen first: no flicker while dragging.
    const Scene& scene = screen_.Canvas();
    // At least one pixel each way, so the bitmap is never made with a zero size.
    const int width = std::max<int>(client.right, 1), height = std::max<int>(client.bottom - top, 1);
    HDC buffer = CreateCompatibleDC(dc);
    // The bitmap is made compatible with the window's DC, not the memory DC, because a memory DC
    // starts with a monochrome bitmap and a bitmap compatible with it would be monochrome too.
    Gdi bitmap(CreateCompatibleBitmap(dc, width, height));
    HGDIOBJ old = SelectObject(buffer, bitmap.get());
    PaintScene(buffer, scene, fonts_, true);
    BitBlt(dc, 0, top, width, height, buffer, 0, 0, SRCCOPY);
    // The bitmap is deselected before DeleteDC, and the Gdi guard deletes it only when Paint
    // returns.
    SelectObject(buffer, old);
    DeleteDC(buffer);
    EndPaint(window_, &paint);
}

void ArchiveViewWindow::Run(ViewCommand command) {
    switch (command) {
        // Reset goes through React, so that the canvas repaints and the buttons' states are
        // refreshed; the other commands show dialogs of their own.
        case ViewCommand::Reset: React(screen_.ResetRange()); break;
        case ViewCommand::SaveImage: ChooseAndSaveImage(); break;
        case ViewCommand::Print: ChooseAndPrint(); break;
        case ViewCommand::ExportRange: ChooseAndExportRange(); break;
        case ViewCommand::Units: RunUnitsDialog(window_); break;
    }
}

std::optional<std::string> ArchiveViewWindow::SaveImage(const ImageTarget& target) {
    // The picture is laid out at its own size, not the window's, and drawn as on the screen.
    const auto [width, height] = screen_.PictureSize();
    const Scene page = screen_.PageNow(width, height);
    void* bits = nullptr;
    Gdi bitmap(TopDownBitmap(width, height, &bits));
    // A bitmap that can't be made gives the failure text at once, before any file is touched.
    if (!bitmap.get()) return ImageSaveFailedText(target.path, PictureNoMemoryReason);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap.get());
    PaintScene(dc, page, fonts_, true);
    // GDI may batch drawing calls, so the flush makes sure every pixel is in memory before WIC
    // reads bits.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);

    // WIC writes the staged file by its name.
    return ViewScreen::SavePicture(target, [&](const std::string& stagedPath) -> std::optional<std::string> {
        Com<IWICImagingFactory> factory;
        Com<IWICStream> stream;
        Com<IWICBitmapEncoder> encoder;
        Com<IWICBitmapFrameEncode> frame;
        Com<IPropertyBag2> properties;
        Com<IWICBitmap> source;
        // If either the factory or its stream can't be created, the PNG encoder counts as missing.
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory))) ||
            FAILED(factory->CreateStream(&stream))) {
            return PngEncoderMissingReason;
        }
        // A file that can't be created at the staged path gets its own reason, apart from encoding
        // failures.
        if (FAILED(stream->InitializeFromFilename(Wide(stagedPath).c_str(), GENERIC_WRITE))) {
            return FileNotCreatedHereReason;
        }
        // The && chain stops at the first failure. The bitmap is read in place as rows of width *
        // 4 bytes from the top, for example 3200 bytes per row and 3200 * height in all for a
        // width of 800, and 32bppBGR ignores the fourth byte that GDI leaves unused. The frame is
        // committed before the encoder, as WIC requires.
        const bool encoded =
            SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
            SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
            SUCCEEDED(encoder->CreateNewFrame(&frame, &properties)) && SUCCEEDED(frame->Initialize(properties.get())) &&
            SUCCEEDED(factory->CreateBitmapFromMemory(static_cast<UINT>(width), static_cast<UINT>(height),
                                                      GUID_WICPixelFormat32bppBGR, static_cast<UINT>(width) * 4,
                                                      static_cast<UINT>(width) * 4 * static_cast<UINT>(height),
                                                      static_cast<BYTE*>(bits), &source)) &&
            SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
            SUCCEEDED(frame->WriteSource(source.get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
            SUCCEEDED(encoder->Commit());
        if (!encoded) return PictureNotWrittenReason;
        return std::nullopt;
    });
}

void ArchiveViewWindow::ChooseAndSaveImage() {
    // The order sets the dialog's kinds: 1 is PNG and 2 is PDF.
    const FileFilter kinds[] = {PngFilter, PdfFilter};
    const std::wstring title = Wide(SaveImageCommand);
    const auto choice = ChooseSaveName(window_, title, DefaultImagePath(screen_.View().ArchivePath()), kinds);
    if (!choice) return;
    // The name's own extension says the kind, else the filter chosen; no
    // default extension, which the dialog would add to "view.pdf" under PNG.
    const std::string& chosen = choice->name;
    const ImageTarget target = ImageSaveTarget(chosen, choice->kind == 2, true);
    // When ImageReplaceQuestion has a question, anything but Yes cancels, and No is the default
    // button.
    if (const auto question = ImageReplaceQuestion(chosen, target);
        question && MessageBoxW(window_, Wide(*question).c_str(), title.c_str(),
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) {
        return;
    }
    std::optional<std::string> error;
    // A PDF page is written by SaveViewPage from the screen itself, and a PNG is drawn here;
    // either way, at most one message box shows the error.
    if (target.pdf) {
        if (auto failure = SaveViewPage(screen_, target.path)) error = ImageSaveFailedText(target.path, ReasonText(*failure));
    } else {
        error = SaveImage(target);
    }
    if (error) MessageBoxW(window_, Wide(*error).c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

std::optional<std::string> ArchiveViewWindow::Print(HDC printer) {
    const std::wstring title = Wide(screen_.View().Title());
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = title.c_str();
    // Failures after StartDocW go through AbortDoc so the spooler drops the unfinished job.
    if (StartDocW(printer, &document) <= 0) return PrintFailedText(PrinterRefusedDocumentReason);
    if (StartPage(printer) <= 0) {
        AbortDoc(printer);
        return PrintFailedText(PrinterRefusedPageReason);
    }
    // The page in units of 1/96 inch, as the core lays it out.
    const int dpiX = GetDeviceCaps(printer, LOGPIXELSX), dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    // The printable area in 1/96 inch: 4960 device pixels at 600 dpi give MulDiv(4960, 96, 600) =
    // 794.
    const int width = MulDiv(GetDeviceCaps(printer, HORZRES), 96, dpiX);
    const int height = MulDiv(GetDeviceCaps(printer, VERTRES), 96, dpiY);
    // With a window extent of 96 and a viewport extent of the device's dpi, 96 logical units fill
    // an inch, so the scene's 1/96-inch units land at their true size.
    SetMapMode(printer, MM_ANISOTROPIC);
    SetWindowExtEx(printer, 96, 96, nullptr);
    SetViewportExtEx(printer, dpiX, dpiY, nullptr);
    {
        // Fonts of the page's units: 12 of them tall.
        GdiFonts pageFonts(96);
        // Passing false keeps line ends as the scene gives them, with geometric pens of the
        // scene's widths.
        PaintScene(printer, screen_.PageNow(width, height, &pageFonts), pageFonts, false);
    }
    if (EndPage(printer) <= 0) {
        AbortDoc(printer);
        return PrintFailedText(PageNotPrintedReason);
    }
    // By now the page is printed, so the document isn't aborted.
    if (EndDoc(printer) <= 0) return PrintFailedText(DocumentNotPrintedReason);
    return std::nullopt;
}

void ArchiveViewWindow::ChooseAndPrint() {
    // Landscape unless the user says otherwise.
    HGLOBAL mode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEW));
    if (auto* m = static_cast<DEVMODEW*>(GlobalLock(mode))) {
        m->dmSize = sizeof(DEVMODEW);
        // Only the orientation is marked as set, so the driver keeps its other defaults.
        m->dmFields = DM_ORIENTATION;
        m->dmOrientation = DMORIENT_LANDSCAPE;
        GlobalUnlock(mode);
    }
    PRINTDLGEXW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.hDevMode = mode;
    // PD_RETURNDC gives a DC for the chosen printer and settings; the view is one page, so page
    // ranges, selection and current page are all hidden.
    dialog.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_NOCURRENTPAGE | PD_USEDEVMODECOPIESANDCOLLATE;
    dialog.nStartPage = START_PAGE_GENERAL;
    const HRESULT shown = PrintDlgExW(&dialog);
    std::optional<std::string> error;
    // FAILED means the dialog itself failed; a cancel succeeds with PD_RESULT_CANCEL, and
    // PD_RESULT_APPLY only saves the settings, so neither prints.
    if (FAILED(shown)) {
        error = PrintFailedText(PrintDialogFailedReason);
    } else if (dialog.dwResultAction == PD_RESULT_PRINT && dialog.hDC) {
        error = Print(dialog.hDC);
    }
    // The dialog may hand back a different DEVMODE than the one passed in, so its handles are
    // freed, not mode, on every path.
    if (dialog.hDC) DeleteDC(dialog.hDC);
    if (dialog.hDevMode) GlobalFree(dialog.hDevMode);
    if (dialog.hDevNames) GlobalFree(dialog.hDevNames);
    if (error) MessageBoxW(window_, Wide(*error).c_str(), Wide(PrintCommand).c_str(), MB_OK | MB_ICONWARNING);
}

void ArchiveViewWindow::ChooseAndExportRange() {
    FileFilter kinds[std::size(RangeExportChoices)];
    // The kinds follow RangeExportChoices in order, so the dialog's kind k means entry k - 1.
    for (std::size_t k = 0; k < std::size(RangeExportChoices); ++k) kinds[k] = RangeExportChoices[k].filter;
    const auto choice = ChooseSaveName(window_, Wide(ExportRangeCommand),
                                       screen_.View().DefaultRangeExportPath(OutputFormat::Xlsx), kinds);
    if (!choice) return;
    // The kind is clamped into the list's range before becoming an index; 0 would give index 0.
    const std::size_t kind = std::clamp<std::size_t>(choice->kind, 1, std::size(RangeExportChoices)) - 1;
    const ExportTarget target = RangeExportTarget(choice->name, RangeExportChoices[kind].format);
    // The wait cursor shows while the export runs on this thread, and the old one is put back
    // afterwards.
    HCURSOR old = SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(32514) /* IDC_WAIT */));
    const std::vector<std::string> warnings = screen_.ExportShownRange(target);
    SetCursor(old);
    // The whole window is repainted once the export returns.
    InvalidateRect(window_, nullptr, FALSE);
    for (const std::string& warning : warnings) {
        // Each warning gets a box of its own, in order.
        MessageBoxW(window_, Wide(warning).c_str(), Wide(WarningCaption).c_str(), MB_OK | MB_ICONWARNING);
    }
}

}  // namespace flowarc::win32
