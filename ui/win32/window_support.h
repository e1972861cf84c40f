#pragma once

// What the Win32 windows share: COM interfaces released at the end of their
// scope, and the window procedure that hands a window's messages to the
// object it belongs to.

#include <windows.h>

#include <exception>
#include <string>

namespace flowarc::win32 {

// The exception box: the message (with its period rule), the application's
// title as caption, the stop icon (main_window.cpp).
void ShowExceptionBox(HWND owner, const std::string& message);

// Releases a COM interface at the end of its scope.
template <typename T>
class Com {
public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p_) p_->Release();
    }
    T** operator&() { return &p_; }
    T* operator->() const { return p_; }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// A 32-bit bitmap whose rows run from the top, as WIC and GDI both take it.
inline HBITMAP TopDownBitmap(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// A window procedure's work for a window created with its object W as the
// creation parameter: the object learns its window at WM_NCCREATE, then
// handles every message; after WM_NCDESTROY the window no longer names it,
// so an object may free itself there. Exceptions must not unwind through the
// system's frames: shown in the exception box, the rest of the handler
// skipped, and the program goes on.
template <typename W>
LRESULT HandToObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam, HWND W::*windowOf,
                     LRESULT (W::*handle)(UINT, WPARAM, LPARAM)) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<W*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->*windowOf = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<W*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    try {
        return (self->*handle)(message, wParam, lParam);
    } catch (const std::exception& e) {
        ShowExceptionBox(window, e.what());
    } catch (...) {
        ShowExceptionBox(window, std::string());
    }
    return 0;
}

}  // namespace flowarc::win32
