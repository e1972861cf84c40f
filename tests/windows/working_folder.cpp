// working_folder TITLE: prints the working folder of the process whose
// top-level window has this title, as that process's own calls see it (its
// process parameters' CurrentDirectory), for scripts/test-windows to tell
// whether a dialog changed it. Exits with 125, saying why, when it cannot.

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace {

int Fail(const char* what) {
    std::fprintf(stderr, "working_folder: %s (error %lu)\n", what, GetLastError());
    return 125;
}

// Where x64 Windows (and wine) keep them: PEB.ProcessParameters, and in
// RTL_USER_PROCESS_PARAMETERS the CurrentDirectory's DosPath.
constexpr std::size_t ParametersInPeb = 0x20;
constexpr std::size_t CurrentDirectoryInParameters = 0x38;

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: working_folder TITLE\n", stderr);
        return 125;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    if (!window) return Fail("no window of that title");
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (!process) return Fail("the process could not be opened");
    PROCESS_BASIC_INFORMATION basic{};
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, nullptr) != 0) {
        return Fail("no basic information");
    }
    const auto* peb = reinterpret_cast<const unsigned char*>(basic.PebBaseAddress);
    const unsigned char* parameters = nullptr;
    UNICODE_STRING folder{};
    if (!ReadProcessMemory(process, peb + ParametersInPeb, &parameters, sizeof parameters, nullptr) ||
        !ReadProcessMemory(process, parameters + CurrentDirectoryInParameters, &folder, sizeof folder, nullptr)) {
        return Fail("its parameters could not be read");
    }
    std::wstring path(folder.Length / sizeof(wchar_t), L'\0');
    if (!ReadProcessMemory(process, folder.Buffer, path.data(), folder.Length, nullptr)) {
        return Fail("its working folder could not be read");
    }
    CloseHandle(process);
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), utf8.data(), n, nullptr, nullptr);
    std::printf("%s\n", utf8.c_str());
    return 0;
}
