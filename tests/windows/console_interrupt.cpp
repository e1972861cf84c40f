// console_interrupt [--end] FOLDER PROGRAM ARG...: runs
// PROGRAM with its arguments on a console made for the two of them, with this
// program's standard handles; once FOLDER holds a staged output's folder
// (".flowarc-*") with more than its own file in it, which a workbook's
// library puts there, presses Ctrl+C on that console as a user would, letting
// it pass by itself, or with --end ends PROGRAM at once as the Task Manager
// does (exit code 137); waits for PROGRAM and exits with its exit code.
// Exits with 125, saying why on standard error, when it cannot: no console,
// PROGRAM not started, no such folder seen before PROGRAM ended, or PROGRAM
// still running a minute after.
//
// The event goes to every process on the console (wine 8 delivers no
// Ctrl+Break, nor Ctrl+C to a process group of its own): a console of its
// own keeps it from the caller's.

#include <windows.h>

#include <cstdio>
#include <string>

#include "quoted.h"

namespace {

using flowarc::test::Quoted;

int Fail(const char* what) {
    std::fprintf(stderr, "console_interrupt: %s (error %lu)\n", what, GetLastError());
    return 125;
}

BOOL WINAPI LetPass(DWORD) { return TRUE; }

// A staged output's folder in folder holds more than one entry.
bool StagedWithLibraryFiles(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    const HANDLE staged = FindFirstFileW((folder + L"\\.flowarc-*").c_str(), &found);
    if (staged == INVALID_HANDLE_VALUE) return false;
    bool more = false;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
        int entries = 0;
        WIN32_FIND_DATAW inner;
        const HANDLE in = FindFirstFileW((folder + L"\\" + found.cFileName + L"\\*").c_str(), &inner);
        if (in == INVALID_HANDLE_VALUE) continue;
        do {
            if (inner.cFileName != std::wstring(L".") && inner.cFileName != std::wstring(L"..")) ++entries;
        } while (FindNextFileW(in, &inner));
        FindClose(in);
        more = entries > 1;
    } while (!more && FindNextFileW(staged, &found));
    FindClose(staged);
    return more;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const bool end = argc > 1 && std::wstring(argv[1]) == L"--end";
    if (end) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: console_interrupt [--end] FOLDER PROGRAM ARG...\n", stderr);
        return 125;
    }
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE),
                 err = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole()) return Fail("no console could be made");
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    SetStdHandle(STD_ERROR_HANDLE, err);
    // The program takes Ctrl+C as it would from a shell, whatever this one
    // was started with.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(LetPass, TRUE);

    std::wstring commandLine = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i) commandLine += L" " + Quoted(argv[i]);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(argv[2], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        return Fail("the program did not start");
    }
    const ULONGLONG deadline = GetTickCount64() + 120'000;
    while (!StagedWithLibraryFiles(argv[1])) {
        if (WaitForSingleObject(pi.hProcess, 2) == WAIT_OBJECT_0) return Fail("the program ended with nothing staged");
        if (GetTickCount64() > deadline) {
            TerminateProcess(pi.hProcess, 125);
            return Fail("nothing staged within two minutes");
        }
    }
    if (end) {
        if (!TerminateProcess(pi.hProcess, 137)) return Fail("the program could not be ended");
    } else if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        TerminateProcess(pi.hProcess, 125);
        return Fail("Ctrl+C could not be sent");
    }
    if (WaitForSingleObject(pi.hProcess, 60'000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 125);
        return Fail("the program did not end");
    }
    DWORD code = 125;
    GetExitCodeProcess(pi.hProcess, &code);
    return static_cast<int>(code);
}
