// libFuzzer target: a name as the terminal is shown it (EscapedForTerminal),
// on any bytes. Read back against the input, the shown text must be the
// input itself, character by character, except that every byte outside
// UTF-8 and every character Unicode's own database (Debian's unicode-data,
// UnicodeData.txt) files as a control (Cc), a format (Cf) or a line or
// paragraph separator (Zl, Zp) is there as its escape, byte by byte: so
// nothing that moves the cursor, reorders or hides text reaches the
// terminal, and nothing else is changed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>

#include "presenter/messages.h"

#ifndef FLOWARC_UNICODE_DATA
#define FLOWARC_UNICODE_DATA "/usr/share/unicode/UnicodeData.txt"
#endif

namespace {

std::unordered_set<char32_t> hidden;

[[noreturn]] void Fail(const char* what, const std::string& in, const std::string& out) {
    std::fprintf(stderr, "names broken: %s: \"%s\" shown as \"%s\"\n", what, in.c_str(), out.c_str());
    std::abort();
}

// The code points of those categories, ranges ("<..., First>", "<..., Last>") included.
void LoadDatabase() {
    std::ifstream data(FLOWARC_UNICODE_DATA);
    if (!data) {
        std::fprintf(stderr, "no %s (Debian's unicode-data)\n", FLOWARC_UNICODE_DATA);
        std::exit(1);
    }
    std::string line;
    char32_t first = 0;
    while (std::getline(data, line)) {
        std::istringstream fields(line);
        std::string code, name, category;
        std::getline(fields, code, ';');
        std::getline(fields, name, ';');
        std::getline(fields, category, ';');
        const auto c = static_cast<char32_t>(std::stoul(code, nullptr, 16));
        if (name.ends_with(", First>")) {
            first = c;
            continue;
        }
        const char32_t from = name.ends_with(", Last>") ? first : c;
        if (category == "Cc" || category == "Cf" || category == "Zl" || category == "Zp") {
            for (char32_t k = from; k <= c; ++k) hidden.insert(k);
        }
    }
}

// The length of the well-formed UTF-8 sequence at s[i] and its code point
// (the Unicode standard's table 3-7); 0 when there is none.
std::size_t Decode(std::string_view s, std::size_t i, char32_t& c) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    if (b(0) < 0x80) {
        c = b(0);
        return 1;
    } else if (b(0) >= 0xC2 && b(0) <= 0xDF) {
        n = 2;
        c = b(0) & 0x1F;
    } else if (b(0) >= 0xE0 && b(0) <= 0xEF) {
        n = 3;
        c = b(0) & 0x0F;
        if (b(0) == 0xE0) low = 0xA0;
        if (b(0) == 0xED) high = 0x9F;
    } else if (b(0) >= 0xF0 && b(0) <= 0xF4) {
        n = 4;
        c = b(0) & 0x07;
        if (b(0) == 0xF0) low = 0x90;
        if (b(0) == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if (b(k) < (k == 1 ? low : 0x80) || b(k) > (k == 1 ? high : 0xBF)) return 0;
        c = (c << 6) | (b(k) & 0x3F);
    }
    return n;
}

// A byte's escape as `ls -b` writes it.
std::string Escape(unsigned char c) {
    static constexpr const char* Letters[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
    if (c >= 7 && c <= 13) return Letters[c - 7];
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    return octal;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    LoadDatabase();
    if (!hidden.count(0x202E) || !hidden.count(0x1B) || hidden.count(U'я')) {
        std::fprintf(stderr, "%s does not read as Unicode's database\n", FLOWARC_UNICODE_DATA);
        std::exit(1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string out = flowarc::EscapedForTerminal(in);
    std::size_t o = 0;
    const auto expect = [&](std::string_view bytes, const char* what) {
        if (out.compare(o, bytes.size(), bytes) != 0) Fail(what, in, out);
        o += bytes.size();
    };
    for (std::size_t i = 0; i < in.size();) {
        char32_t c = 0;
        const std::size_t n = Decode(in, i, c);
        if (n == 0) {
            expect(Escape(static_cast<unsigned char>(in[i])), "a byte outside UTF-8 not escaped");
            i += 1;
        } else if (hidden.count(c)) {
            for (std::size_t k = 0; k < n; ++k) {
                expect(Escape(static_cast<unsigned char>(in[i + k])), "a control or format character not escaped");
            }
            i += n;
        } else {
            expect(std::string_view(in).substr(i, n), "a printable character changed");
            i += n;
        }
    }
    if (o != out.size()) Fail("more shown than the name holds", in, out);
    return 0;
}
