#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "view/archive_view.h"

namespace flowarc::win32 {

// A window of its own for one archive, drawn with GDI from the core's
// PlotModel: the plot with its axes, the frame under the pointer, the summary
// of the range shown, and the picture saved as PNG through WIC. Owned by the
// main window; it frees itself once destroyed.
class ArchiveViewWindow {
public:
    // Opens the window beside the owner.
    static void Open(HINSTANCE instance, HWND owner, const std::string& archivePath);

    ArchiveViewWindow(const ArchiveViewWindow&) = delete;
    ArchiveViewWindow& operator=(const ArchiveViewWindow&) = delete;

private:
    ArchiveViewWindow(HINSTANCE instance, const std::string& archivePath);
    ~ArchiveViewWindow();

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Layout();
    RECT PlotBox() const;
    RECT PlotArea(const RECT& box) const;
    void Paint();
    // The plot with its axes in the box, on any device context.
    void PaintPlot(HDC dc, const RECT& box);
    void PaintSide(HDC dc, const RECT& client);
    void Changed(bool changed);
    void HoverAt(int x, int y);
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    void ChooseAndSaveImage();
    // Nothing when saved, else why not.
    std::optional<std::string> SaveImage(const std::string& path);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND resetButton_ = nullptr, saveButton_ = nullptr;
    HFONT font_ = nullptr;
    int dpi_ = 96;
    ArchiveView view_;
    std::optional<std::size_t> hovered_;
    enum class Drag { None, Pan, Select } drag_ = Drag::None;
    double dragFrom_ = 0, dragAt_ = 0;
    bool tracking_ = false;
    int leftMargin_ = 0;
    int digitWidth_ = 7, lineHeight_ = 14, ascent_ = 11;
};

}  // namespace flowarc::win32
