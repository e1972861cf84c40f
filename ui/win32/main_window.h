#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "text/utf16.h"
#include "presenter/window_presenter.h"
#include "window_support.h"

namespace flowarc::win32 {

using flowarc::Utf8;
using flowarc::Wide;

// The main window: the photograph, the menu command that converts an archive,
// and the progress panel, drawn with GDI for the presenter that runs them.
class MainWindow final : public WindowSurface {
public:
    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }

    // Archives dropped on the window or named on the program's command line,
    // handed to the presenter once the message that brought them has been answered.
    void OpenArchiveFiles(std::vector<std::wstring> paths);

    std::vector<std::string> ChooseArchives(const std::string& title, const std::string& offered) override;
    void SetPanelVisible(bool visible) override;
    void SetLabel(PanelLabel label, const std::string& text) override;
    int TroughWidth() const override;
    void SetBarWidth(int width) override;
    void SetStatus(const std::string& text) override;
    void HandlePendingEvents() override;
    void ShowWarning(const std::string& text) override;
    void ShowReport(const std::string& text, bool warning) override;
    void CommandsChanged() override;
    void ShowUnitsDialog() override;
    void ShowArchiveView(const std::string& archivePath) override;
    void Close() override;

private:

    // A panel with a one-pixel bevel, and the labels it draws itself: a
    // label is no window, so a child panel always covers it where they meet.
    struct Label {
        int x = 0, y = 0;
        std::wstring text;
    };
    struct Panel {
        HWND window = nullptr;
        int colour = COLOR_BTNFACE;
        bool lowered = false;
        // No bevel, and a label too long for it loses the middle of its path.
        bool flat = false;
        HFONT font = nullptr;
        Label labels[3];
        int labelCount = 0;
    };
    HWND MakePanel(Panel& panel, HWND parent, int left, int top, int width, int height, bool visible);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void Paint();
    void UpdateScrollBars();
    void Scroll(int bar, WORD request);
    static void SetPanelText(Panel& panel, int index, const std::wstring& text);
    int Scaled(int pixels) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    Panel panel1_, panel2_, panel3_, status_;
    HFONT labelFont_ = nullptr, statusFont_ = nullptr;
    HBITMAP photograph_ = nullptr;
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    int dpi_ = 96;
    int scrollX_ = 0, scrollY_ = 0;

    WindowPresenter presenter_{*this};
    // Waiting for their posted message to be converted.
    std::vector<std::wstring> openedFiles_;
};

}  // namespace flowarc::win32
