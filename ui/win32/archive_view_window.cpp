#include "archive_view_window.h"

#include <commdlg.h>
#include <objbase.h>
#include <wincodec.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "main_window.h"
#include "window_support.h"
#include "platform/staged_file.h"

namespace flowarc::win32 {
namespace {

constexpr const wchar_t* ViewClass = L"FlowarcArchiveView";
constexpr int IdReset = 1;
constexpr int IdSave = 2;

// Pixels at 96 dots per inch.
constexpr int Pad = 8;
constexpr int ButtonHeight = 26;
constexpr int SideWidth = 270;
constexpr int PadRight = 18;
constexpr int TickLength = 4;
constexpr double SmallestSelection = 3;

// The Qt window's colours; the error shading is opaque here, as GDI without
// msimg32 has no blending: the grid and the line are drawn over it.
constexpr COLORREF Ground = RGB(255, 255, 255);
constexpr COLORREF FrameColour = RGB(160, 160, 160);
constexpr COLORREF GridColour = RGB(232, 232, 232);
constexpr COLORREF LineColour = RGB(0, 84, 166);
constexpr COLORREF ErrorColour = RGB(248, 196, 196);
constexpr COLORREF GapColour = RGB(242, 242, 242);
constexpr COLORREF UnitColour = RGB(200, 110, 0);
constexpr COLORREF SelectionColour = RGB(204, 228, 247);
constexpr COLORREF HoverColour = RGB(90, 90, 90);

// A GDI object deleted at the end of its scope.
class Gdi {
public:
    explicit Gdi(HGDIOBJ object) : object_(object) {}
    Gdi(const Gdi&) = delete;
    Gdi& operator=(const Gdi&) = delete;
    ~Gdi() {
        if (object_) DeleteObject(object_);
    }
    HGDIOBJ get() const { return object_; }

private:
    HGDIOBJ object_;
};

int Round(double v) { return static_cast<int>(std::lround(v)); }

void Fill(HDC dc, const RECT& r, COLORREF colour) {
    SetDCBrushColor(dc, colour);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

int TextWidth(HDC dc, const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void Text(HDC dc, int x, int y, const std::wstring& text) {
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

void VerticalLine(HDC dc, int x, int top, int bottom) {
    MoveToEx(dc, x, top, nullptr);
    LineTo(dc, x, bottom);
}

std::wstring Lines(const std::vector<std::string>& lines) {
    std::wstring text;
    for (const std::string& line : lines) text += Wide(line) + L"\r\n";
    return text;
}

}  // namespace

void ArchiveViewWindow::Open(HINSTANCE instance, HWND owner, const std::string& archivePath) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = reinterpret_cast<HICON>(GetClassLongPtrW(owner, GCLP_HICON));
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
        windowClass.lpszClassName = ViewClass;
        registered = RegisterClassExW(&windowClass) != 0;
    }
    auto* view = new ArchiveViewWindow(instance, archivePath);
    // The window frees the object once it is destroyed, from here on.
    const HWND window = CreateWindowExW(0, ViewClass, Wide(view->view_.Title()).c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                        view->Scaled(1200), view->Scaled(640), owner, nullptr, instance, view);
    if (!window) {
        delete view;
        throw std::runtime_error("CreateWindowExW failed for the archive view");
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
}

ArchiveViewWindow::ArchiveViewWindow(HINSTANCE instance, const std::string& archivePath) : instance_(instance) {
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    font_ = CreateFontW(-Scaled(12), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    HGDIOBJ old = SelectObject(screen, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(screen, &metrics);
    lineHeight_ = metrics.tmHeight;
    ascent_ = metrics.tmAscent;
    digitWidth_ = TextWidth(screen, L"0");
    leftMargin_ = TextWidth(screen, L"-00000.000") + 2 * TickLength + 4;
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    view_.Open(archivePath);
}

ArchiveViewWindow::~ArchiveViewWindow() {
    if (font_) DeleteObject(font_);
}

LRESULT CALLBACK ArchiveViewWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return HandToObject(window, message, wParam, lParam, &ArchiveViewWindow::window_, &ArchiveViewWindow::Handle);
}

LRESULT ArchiveViewWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCDESTROY: {
            // The window is gone and no longer names this object.
            HWND window = window_;
            delete this;
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_CREATE: {
            const auto button = [&](const char* text, int id) {
                HWND b = CreateWindowExW(0, L"BUTTON", Wide(text).c_str(), WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0,
                                         0, 10, 10, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         instance_, nullptr);
                SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
                EnableWindow(b, view_.Plottable());
                return b;
            };
            resetButton_ = button(ResetViewCommand, IdReset);
            saveButton_ = button(SaveImageCommand, IdSave);
            return 0;
        }
        case WM_SIZE:
            Layout();
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_COMMAND:
            if (LOWORD(wParam) == IdReset) Changed(view_.Reset());
            if (LOWORD(wParam) == IdSave) ChooseAndSaveImage();
            SetFocus(window_);
            return 0;
        case WM_MOUSEWHEEL: {
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window_, &at);
            const RECT area = PlotArea(PlotBox());
            const double notches = GET_WHEEL_DELTA_WPARAM(wParam) / static_cast<double>(WHEEL_DELTA);
            Changed(view_.ZoomAt(at.x - area.left, area.right - area.left, notches));
            return 0;
        }
        case WM_LBUTTONDOWN: {
            if (!view_.Plottable()) return 0;
            SetFocus(window_);
            SetCapture(window_);
            drag_ = wParam & (MK_SHIFT | MK_CONTROL) ? Drag::Select : Drag::Pan;
            dragFrom_ = dragAt_ = GET_X_LPARAM(lParam) - PlotArea(PlotBox()).left;
            HoverAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        }
        case WM_MOUSEMOVE: {
            if (!tracking_) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                tracking_ = TrackMouseEvent(&track) != 0;
            }
            const RECT area = PlotArea(PlotBox());
            const double x = GET_X_LPARAM(lParam) - area.left;
            if (drag_ == Drag::Pan) {
                const double dx = x - dragAt_;
                dragAt_ = x;
                Changed(view_.PanBy(dx, area.right - area.left));
            } else if (drag_ == Drag::Select) {
                dragAt_ = std::clamp(x, 0.0, static_cast<double>(area.right - area.left));
                InvalidateRect(window_, nullptr, FALSE);
            }
            HoverAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        }
        case WM_LBUTTONUP: {
            if (drag_ == Drag::None) return 0;
            const Drag drag = drag_;
            drag_ = Drag::None;
            ReleaseCapture();
            const RECT area = PlotArea(PlotBox());
            if (drag == Drag::Select && std::abs(dragAt_ - dragFrom_) >= SmallestSelection) {
                Changed(view_.Select(dragFrom_, dragAt_, area.right - area.left));
            }
            InvalidateRect(window_, nullptr, FALSE);
            HoverAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        }
        case WM_CAPTURECHANGED:
            if (drag_ != Drag::None) {
                drag_ = Drag::None;
                InvalidateRect(window_, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONDBLCLK:
            Changed(view_.Reset());
            return 0;
        case WM_MOUSELEAVE:
            tracking_ = false;
            if (hovered_) {
                hovered_.reset();
                InvalidateRect(window_, nullptr, FALSE);
            }
            return 0;
        case WM_KEYDOWN: {
            const RECT area = PlotArea(PlotBox());
            const int width = area.right - area.left;
            switch (wParam) {
                case VK_HOME:
                case VK_ESCAPE: Changed(view_.Reset()); break;
                case VK_ADD:
                case VK_OEM_PLUS: Changed(view_.ZoomAt(width / 2.0, width, 1)); break;
                case VK_SUBTRACT:
                case VK_OEM_MINUS: Changed(view_.ZoomAt(width / 2.0, width, -1)); break;
                case VK_LEFT: Changed(view_.PanBy(width / 10.0, width)); break;
                case VK_RIGHT: Changed(view_.PanBy(-width / 10.0, width)); break;
                default: break;
            }
            return 0;
        }
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void ArchiveViewWindow::Layout() {
    const int resetWidth = Scaled(110), saveWidth = Scaled(190);
    MoveWindow(resetButton_, Scaled(Pad), Scaled(Pad), resetWidth, Scaled(ButtonHeight), TRUE);
    MoveWindow(saveButton_, Scaled(Pad) * 2 + resetWidth, Scaled(Pad), saveWidth, Scaled(ButtonHeight), TRUE);
}

RECT ArchiveViewWindow::PlotBox() const {
    RECT client;
    GetClientRect(window_, &client);
    const int top = Scaled(Pad + ButtonHeight + Pad);
    const int right = std::max<int>(client.right - Scaled(SideWidth), Scaled(200));
    const int bottom = std::max<int>(client.bottom - lineHeight_ - Scaled(2 * Pad), top + Scaled(120));
    return RECT{Scaled(Pad), top, right, bottom};
}

RECT ArchiveViewWindow::PlotArea(const RECT& box) const {
    const int top = box.top + lineHeight_ + 10;
    const int bottom = box.bottom - (lineHeight_ + TickLength + 8);
    const int left = box.left + leftMargin_;
    const int right = std::max<int>(left + 1, box.right - PadRight);
    return RECT{left, top, right, std::max(bottom, top + 2)};
}

void ArchiveViewWindow::Changed(bool changed) {
    if (!changed) return;
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(window_, &at);
    hovered_.reset();
    HoverAt(at.x, at.y);
    InvalidateRect(window_, nullptr, FALSE);
}

void ArchiveViewWindow::HoverAt(int x, int y) {
    std::optional<std::size_t> hovered;
    const RECT area = PlotArea(PlotBox());
    const POINT at{x, y};
    if (drag_ == Drag::None && PtInRect(&area, at)) hovered = view_.FrameAt(x - area.left, area.right - area.left);
    if (hovered == hovered_) return;
    hovered_ = hovered;
    InvalidateRect(window_, nullptr, FALSE);
}

void ArchiveViewWindow::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    // Drawn whole off the screen first: no flicker while dragging.
    HDC buffer = CreateCompatibleDC(dc);
    Gdi bitmap(CreateCompatibleBitmap(dc, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1)));
    HGDIOBJ old = SelectObject(buffer, bitmap.get());
    FillRect(buffer, &client, GetSysColorBrush(COLOR_BTNFACE));
    PaintPlot(buffer, PlotBox());
    PaintSide(buffer, client);
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteDC(buffer);
    EndPaint(window_, &paint);
}

void ArchiveViewWindow::PaintSide(HDC dc, const RECT& client) {
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const RECT box = PlotBox();
    std::vector<std::string> lines = view_.RangeSummary();
    if (!view_.Notes().empty()) {
        lines.emplace_back();
        lines.insert(lines.end(), view_.Notes().begin(), view_.Notes().end());
    }
    const std::wstring summary = Lines(lines);
    RECT side{box.right + Scaled(Pad), box.top, client.right - Scaled(Pad), client.bottom - Scaled(Pad)};
    DrawTextW(dc, summary.c_str(), static_cast<int>(summary.size()), &side, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
    if (hovered_) {
        const std::wstring hover = Wide(view_.FrameText(*hovered_));
        RECT line{box.left, box.bottom + Scaled(Pad) / 2, box.right, client.bottom};
        DrawTextW(dc, hover.c_str(), static_cast<int>(hover.size()), &line, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, oldFont);
}

void ArchiveViewWindow::PaintPlot(HDC dc, const RECT& box) {
    Fill(dc, box, Ground);
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    if (!view_.Plottable()) {
        const std::wstring text = Wide(*view_.Problem());
        RECT inner{box.left + 24, box.top + 24, box.right - 24, box.bottom - 24};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        return;
    }
    const LabelMetrics metrics{static_cast<double>(digitWidth_), static_cast<double>(lineHeight_)};
    RECT area = PlotArea(box);
    PlotModel m = view_.Plot(area.right - area.left, area.bottom - area.top, metrics);
    // The flow labels decide the left margin; it only grows, so the plot
    // does not jump about as one pans.
    int widest = 0;
    for (const AxisTick& tick : m.flowTicks) widest = std::max(widest, TextWidth(dc, Wide(tick.label)));
    if (widest + 2 * TickLength + 4 > leftMargin_) {
        leftMargin_ = widest + 2 * TickLength + 4;
        area = PlotArea(box);
        m = view_.Plot(area.right - area.left, area.bottom - area.top, metrics);
    }
    const auto X = [&](double x) { return area.left + Round(x); };
    const auto Y = [&](double flow) { return area.top + Round(m.Y(flow)); };

    const int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    for (const PixelSpan& gap : m.gaps) Fill(dc, RECT{X(gap.from), area.top, X(gap.to), area.bottom}, GapColour);
    for (const PixelSpan& error : m.errors) {
        Fill(dc, RECT{X(error.from), area.top, std::max(X(error.to), X(error.from) + 1), area.bottom}, ErrorColour);
    }
    if (drag_ == Drag::Select) {
        const double from = std::min(dragFrom_, dragAt_), to = std::max(dragFrom_, dragAt_);
        Fill(dc, RECT{X(from), area.top, X(to), area.bottom}, SelectionColour);
    }
    {
        Gdi grid(CreatePen(PS_SOLID, 1, GridColour));
        HGDIOBJ oldPen = SelectObject(dc, grid.get());
        for (const AxisTick& tick : m.timeTicks) VerticalLine(dc, X(tick.at), area.top, area.bottom);
        for (const AxisTick& tick : m.flowTicks) {
            MoveToEx(dc, area.left, area.top + Round(tick.at), nullptr);
            LineTo(dc, area.right, area.top + Round(tick.at));
        }
        SelectObject(dc, oldPen);
    }

    // The line: each column's span from minimum to maximum, joined to the
    // column before from its last flow to this one's first, in one call.
    std::vector<POINT> points;
    std::vector<DWORD> counts;
    points.reserve(4 * m.columns.size());
    counts.reserve(2 * m.columns.size());
    POINT last{0, 0};
    for (std::size_t c = 0; c < m.columns.size(); ++c) {
        const PlotColumn& column = m.columns[c];
        if (!column.has) continue;
        const int x = area.left + static_cast<int>(c);
        if (column.joins) {
            points.push_back(last);
            points.push_back({x, Y(column.first)});
            counts.push_back(2);
        }
        // LineTo leaves out its end: one pixel further takes it in.
        points.push_back({x, Y(column.max)});
        points.push_back({x, Y(column.min) + 1});
        counts.push_back(2);
        last = {x, Y(column.last)};
    }
    {
        Gdi pen(CreatePen(PS_SOLID, 1, LineColour));
        HGDIOBJ oldPen = SelectObject(dc, pen.get());
        if (!counts.empty()) PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
        SelectObject(dc, oldPen);
    }
    {
        Gdi pen(CreatePen(PS_DASH, 1, UnitColour));
        HGDIOBJ oldPen = SelectObject(dc, pen.get());
        SetTextColor(dc, UnitColour);
        for (const UnitMark& mark : m.unitMarks) {
            VerticalLine(dc, X(mark.x), area.top, area.bottom);
            Text(dc, X(mark.x) + 4, area.top + 2, Wide("код единицы " + std::to_string(mark.unit)));
        }
        SetTextColor(dc, RGB(0, 0, 0));
        SelectObject(dc, oldPen);
    }
    if (hovered_) {
        const ArchiveTimeline& timeline = view_.Timeline();
        const int x = X(m.X(static_cast<double>(timeline.Times()[*hovered_])));
        Gdi pen(CreatePen(PS_DOT, 1, HoverColour));
        HGDIOBJ oldPen = SelectObject(dc, pen.get());
        VerticalLine(dc, x, area.top, area.bottom);
        const float flow = timeline.Flows()[*hovered_];
        if (std::isfinite(flow)) {
            HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
            const int y = Y(flow);
            Ellipse(dc, x - 3, y - 3, x + 4, y + 4);
            SelectObject(dc, oldBrush);
        }
        SelectObject(dc, oldPen);
    }
    RestoreDC(dc, saved);

    SetDCBrushColor(dc, FrameColour);
    FrameRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    Gdi axisPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
    HGDIOBJ oldPen = SelectObject(dc, axisPen.get());
    const int labelTop = area.bottom + TickLength + 2;
    for (const AxisTick& tick : m.timeTicks) {
        const std::wstring label = Wide(tick.label);
        const int width = TextWidth(dc, label);
        const int x = std::clamp<int>(X(tick.at) - width / 2, box.left, box.right - width);
        VerticalLine(dc, X(tick.at), area.bottom, area.bottom + TickLength);
        Text(dc, x, labelTop, label);
    }
    for (const AxisTick& tick : m.flowTicks) {
        const std::wstring label = Wide(tick.label);
        const int y = area.top + Round(tick.at);
        MoveToEx(dc, area.left - TickLength, y, nullptr);
        LineTo(dc, area.left, y);
        Text(dc, area.left - TickLength - 3 - TextWidth(dc, label), y - ascent_ / 2 - 1, label);
    }
    Text(dc, area.left, box.top + 4, Wide(m.flowLabel));
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
}

std::optional<std::string> ArchiveViewWindow::SaveImage(const std::string& path) {
    const auto failed = [&](const std::string& reason) { return ImageSaveFailedText(path, reason); };
    const RECT box = PlotBox();
    const int width = box.right - box.left, height = box.bottom - box.top;
    void* bits = nullptr;
    Gdi bitmap(TopDownBitmap(width, height, &bits));
    if (!bitmap.get()) return failed("не хватило памяти для изображения");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap.get());
    PaintPlot(dc, RECT{0, 0, width, height});
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);

    // WIC writes the staged file by its name.
    StagedFile file;
    std::optional<FileError> error = file.Create(path);
    if (!error) error = file.CloseHandle();
    if (error) return failed(error->reason);
    bool encoded = false;
    {
        Com<IWICImagingFactory> factory;
        Com<IWICStream> stream;
        Com<IWICBitmapEncoder> encoder;
        Com<IWICBitmapFrameEncode> frame;
        Com<IPropertyBag2> properties;
        Com<IWICBitmap> source;
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory))) ||
            FAILED(factory->CreateStream(&stream))) {
            return failed("кодировщик PNG системы недоступен");
        }
        if (FAILED(stream->InitializeFromFilename(Wide(file.OpenPath()).c_str(), GENERIC_WRITE))) {
            return failed("файл не создаётся в этой папке");
        }
        encoded = SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                  SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) &&
                  SUCCEEDED(encoder->CreateNewFrame(&frame, &properties)) &&
                  SUCCEEDED(frame->Initialize(properties.get())) &&
                  SUCCEEDED(factory->CreateBitmapFromMemory(static_cast<UINT>(width), static_cast<UINT>(height),
                                                            GUID_WICPixelFormat32bppBGR, static_cast<UINT>(width) * 4,
                                                            static_cast<UINT>(width) * 4 * static_cast<UINT>(height),
                                                            static_cast<BYTE*>(bits), &source)) &&
                  SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
                  SUCCEEDED(frame->WriteSource(source.get(), nullptr)) && SUCCEEDED(frame->Commit()) &&
                  SUCCEEDED(encoder->Commit());
    }
    // Not encoded, the staged file goes with its object.
    if (!encoded) return failed("изображение не удалось закодировать в PNG и записать");
    if (auto closed = file.Close()) return failed(closed->reason);
    return std::nullopt;
}

void ArchiveViewWindow::ChooseAndSaveImage() {
    wchar_t name[MAX_PATH] = {};
    Wide(DefaultImagePath(view_.ArchivePath())).copy(name, MAX_PATH - 1);
    const std::wstring filter = Wide("Изображение PNG (*.png)") + L'\0' + L"*.png" + L'\0' + L'\0';
    const std::wstring title = Wide(SaveImageCommand);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"png";
    // The working folder stays, as for the main window's dialog.
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING |
                   OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog)) return;
    if (const auto error = SaveImage(Utf8(name))) {
        MessageBoxW(window_, Wide(*error).c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
    }
}

}  // namespace flowarc::win32
