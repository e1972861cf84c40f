#pragma once

// One argument of a Windows command line, for the tests that start programs.

#include <string>

namespace flowarc::test {

// Quoted as CommandLineToArgvW and the C runtime split it again.
inline std::wstring Quoted(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace flowarc::test
