// libFuzzer target: the output path rule on any string. The result ends with
// the extension, differs from the input unless the input already ends with
// it, and keeps the input's folder: nothing before the last separator
// changes, so an output never lands outside the archive's folder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "output/output.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& in, const std::string& out) {
    std::fprintf(stderr, "path rule broken: %s: \"%s\" gave \"%s\"\n", what, in.c_str(), out.c_str());
    std::abort();
}

bool EndsWith(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Up to and with the last '/', '\' or ':'.
std::string_view Folder(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\:");
    return at == std::string_view::npos ? std::string_view() : path.substr(0, at + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return -1;
    static constexpr std::string_view Extensions[] = {".txt", ".xlsx", ".csv"};
    const std::string_view extension = Extensions[data[0] % 3];
    const std::string in(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string out = flowarc::OutputPathFor(in, extension);
    if (!EndsWith(out, extension)) Fail("no extension", in, out);
    if (out == in && !EndsWith(in, extension)) Fail("unchanged", in, out);
    if (out != in && EndsWith(in, extension)) Fail("changed though it had the extension", in, out);
    if (Folder(out) != Folder(in)) Fail("another folder", in, out);
    // Only the last name's extension is replaced: the rest of the name stays.
    const std::string_view name = std::string_view(in).substr(Folder(in).size());
    const std::string_view outName = std::string_view(out).substr(Folder(out).size());
    if (outName.substr(0, outName.size() - extension.size()) != name.substr(0, name.find_last_of('.')))
        Fail("the name changed", in, out);
    return 0;
}
