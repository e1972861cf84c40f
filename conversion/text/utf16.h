#pragma once

// UTF-8 and UTF-16, for the Windows wide-character API. Built for Windows
// only (utf16.cpp).

#include <string>

namespace flowarc {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

}  // namespace flowarc
