#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "view/view_screen.h"

namespace flowarc::win32 {

// The view's two fonts at the screen's dots per inch, measured as the core
// lays out its texts.
class GdiFonts final : public TextMeasure {
public:
    explicit GdiFonts(int dpi);
    ~GdiFonts() override;
    GdiFonts(const GdiFonts&) = delete;
    GdiFonts& operator=(const GdiFonts&) = delete;

    HFONT Font(FontRole role) const { return role == FontRole::Title ? title_ : text_; }
    double Width(std::string_view utf8, FontRole role) const override;
    double LineHeight(FontRole role) const override;
    // The text as the fonts draw it: the thin space that groups digits
    // becomes a no-break space where the font has no thin space (as wine's
    // substitute for Arial), which would otherwise draw as a box.
    std::wstring Drawn(std::string_view utf8) const;

private:
    bool thinSpace_ = true;
    HFONT text_ = nullptr, title_ = nullptr;
    HDC dc_ = nullptr;
    double lineHeight_[2] = {};
};

// Paints the core's scene with GDI: the screen, a PNG and a printed page
// alike. On a page its units are 1/96 inch, the device's own on the screen.
void PaintScene(HDC dc, const Scene& scene, const GdiFonts& fonts, bool onScreen);

// A window of its own for one archive: the commands, and the canvas with
// the plot, the readout and the summary, all of which the core lays out.
// Owned by the main window; it frees itself once destroyed.
class ArchiveViewWindow {
public:
    // Opens the window beside the owner.
    static void Open(HINSTANCE instance, HWND owner, const std::string& archivePath);

    ArchiveViewWindow(const ArchiveViewWindow&) = delete;
    ArchiveViewWindow& operator=(const ArchiveViewWindow&) = delete;

private:
    ArchiveViewWindow(HINSTANCE instance, const std::string& archivePath);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // What the screen makes of a mouse message; nothing for any other.
    std::optional<Reaction> MouseReaction(UINT message, WPARAM wParam, LPARAM lParam);
    void MakeButtons();
    void ShowCursorShape();
    void PressButton(int id);
    void PressKey(WPARAM key);

    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    // The canvas below the buttons.
    int CanvasTop() const;
    void Layout();
    void Paint();
    void React(const Reaction& reaction);
    void EnableCommands();
    void Run(ViewCommand command);
    void ChooseAndSaveImage();
    void ChooseAndPrint();
    void ChooseAndExportRange();
    // Nothing when saved or printed, else why not.
    std::optional<std::string> SaveImage(const ImageTarget& target);
    std::optional<std::string> Print(HDC printer);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND buttons_[std::size(ViewCommands)] = {};
    int dpi_;
    GdiFonts fonts_;
    ViewScreen screen_;
    bool tracking_ = false;
};

}  // namespace flowarc::win32
