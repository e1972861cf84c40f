// hold_file FILE...: opens each file as Excel holds an open workbook, with no
// sharing, says "held" on standard output, and keeps them until a line or
// the end of standard input; exits with 1 when a file cannot be opened.

#include <windows.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    std::vector<HANDLE> held;
    for (int i = 1; i < argc; ++i) {
        const HANDLE h = CreateFileW(argv[i], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "hold_file: cannot open %ls (error %lu)\n", argv[i], GetLastError());
            return 1;
        }
        held.push_back(h);
    }
    std::puts("held");
    std::fflush(stdout);
    char line[16];
    std::fgets(line, sizeof line, stdin);
    for (const HANDLE h : held) CloseHandle(h);
    return 0;
}
