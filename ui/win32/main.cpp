// flowarc: the window that converts flow meter archives to text tables, on Win32.

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

#include "main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // The photograph's decoder is a COM object.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        flowarc::win32::MainWindow window(instance);
        ShowWindow(window.Handle(), show);
        UpdateWindow(window.Handle());
        // "Open with", or files dropped on the program's icon.
        int argc = 0;
        if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc)) {
            if (argc > 1) window.OpenArchiveFiles(std::vector<std::wstring>(argv + 1, argv + argc));
            LocalFree(argv);
        }
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } catch (const std::exception& e) {
        flowarc::win32::ShowExceptionBox(nullptr, e.what());
    } catch (...) {
        flowarc::win32::ShowExceptionBox(nullptr, std::string());
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return 0;
}
