#include "presenter/messages.h"

#include <gtest/gtest.h>

namespace flowarc {
namespace {

TEST(Messages, ApplicationTitleFromTheExecutableName) {
    const struct {
        const char* exe;
        const char* title;
    } cases[] = {
        {"/usr/bin/flowarc", "flowarc"},
        {"C:\\Program Files\\FlowArc\\FLOWARC.EXE", "Flowarc"},
        {"C:\\tools\\Razbor.Arhiva.exe", "Razbor"},
        {"./build/ui/FlowArc", "Flowarc"},
        {"flowarc", "flowarc"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitle(c.exe), c.title) << c.exe;
}

TEST(Messages, ExceptionBoxAddsAPeriodOnlyAfterBytesAboveIt) {
    const struct {
        std::string message, text;
    } cases[] = {
        {"Invalid floating point operation", "Invalid floating point operation."},
        {"Done.", "Done."},
        {"", ""},
        {"Ends in a dash -", "Ends in a dash -"},  // '-' sorts below '.'
        {"Ошибка", "Ошибка."},                     // UTF-8 bytes are above '.'
        {"Code 9", "Code 9."},
    };
    for (const auto& c : cases) EXPECT_EQ(ExceptionBoxText(c.message), c.text) << c.message;
}

TEST(Messages, EscapedForTerminalEscapesControlsAndStrayBytesOnly) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"/data/arch.bin", "/data/arch.bin"},
        {"журнал расхода №2.bin", "журнал расхода №2.bin"},
        {"C:\\Архив\\a b.bin", "C:\\Архив\\a b.bin"},  // backslashes and spaces as they are
        {"a\nb.bin", "a\\nb.bin"},
        {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"\033[31mred", "\\033[31mred"},
        {std::string("nul\0x", 5), "nul\\000x"},
        {"del\x7f", "del\\177"},
        {"\xc2\x9b" "2J", "\\302\\2332J"},     // C1 CSI
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},      // U+00A0 is printable
        {"\xc0\xf0\xf5\xe8\xe2", "\\300\\360\\365\\350\\342"},  // "Архив" in Windows-1251
        {"\xe0\x80\x80", "\\340\\200\\200"},   // overlong
        {"\xed\xa0\x80", "\\355\\240\\200"},   // a surrogate
        {"end\xd0", "end\\320"},               // cut short
        {"\xf0\x9f\x99\x82", "\xf0\x9f\x99\x82"},
    };
    for (const auto& c : cases) EXPECT_EQ(EscapedForTerminal(c.text), c.shown) << c.shown;
}

// Characters that show as nothing or reorder what follows, so that a name
// could read as another, are escaped byte by byte; their printable
// neighbours are not.
TEST(Messages, EscapedForTerminalEscapesInvisibleAndBidirectionalFormats) {
    const auto octal = [](std::string_view utf8) {
        std::string out;
        for (const char b : utf8) {
            const auto c = static_cast<unsigned char>(b);
            out += {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                    static_cast<char>('0' + (c & 7))};
        }
        return out;
    };
    const char* escaped[] = {
        // The bidirectional controls.
        "\u061C", "\u200E", "\u200F", "\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067",
        "\u2068", "\u2069",
        // Invisible formats: zero-width space, non-joiner and joiner, word
        // joiner, invisible operators, byte order mark, soft hyphen, Arabic
        // number sign, Mongolian vowel separator, interlinear annotation, a tag.
        "\u200B", "\u200C", "\u200D", "\u2060", "\u2064", "\u206F", "\uFEFF", "\u00AD", "\u0600", "\u180E",
        "\uFFF9", "\U000E0001", "\U000E0041", "\U0001D173",
        // The line and paragraph separators.
        "\u2028", "\u2029",
    };
    for (const char* c : escaped) {
        SCOPED_TRACE(octal(c));
        EXPECT_EQ(EscapedForTerminal(std::string("a") + c + "b.bin"), "a" + octal(c) + "b.bin");
    }
    const char* shown[] = {
        "\u00A0", "\u00AC", "\u00AE", "\u05FF", "\u0606", "\u061B", "\u200A", "\u2010", "\u2027", "\u202F",
        "\u205F", "\u2070", "\uFEFE", "\uFF00", "\uFFFC", "\U000E0080", "№", "ё",
    };
    for (const char* c : shown) {
        SCOPED_TRACE(octal(c));
        EXPECT_EQ(EscapedForTerminal(std::string("a") + c + "b.bin"), std::string("a") + c + "b.bin");
    }
    // As the terminal would show it: the override is there to be seen.
    EXPECT_EQ(EscapedForTerminal("отчёт\u202Enib.exe"), "отчёт\\342\\200\\256nib.exe");
}

TEST(Messages, ReportOfSeveralArchivesCountsThemAndListsEachFailureWithItsPlural) {
    const auto failures = [](std::size_t n) {
        std::vector<ArchiveFailure> list;
        for (std::size_t k = 1; k <= n; ++k) list.push_back({"/d/" + std::to_string(k) + ".arc", "причина"});
        return list;
    };
    const auto listed = [](std::size_t n) {
        std::string text;
        for (std::size_t k = 1; k <= n; ++k) text += "\n/d/" + std::to_string(k) + ".arc — причина";
        return text;
    };
    const struct {
        std::size_t archives, failed;
        std::string text;
    } cases[] = {
        {2, 0, "Преобразовано архивов: 2 из 2"},
        {12, 1, "Преобразовано архивов: 11 из 12\n\nНе преобразован 1 архив:" + listed(1)},
        {2, 2, "Преобразовано архивов: 0 из 2\n\nНе преобразованы 2 архива:" + listed(2)},
        {9, 4, "Преобразовано архивов: 5 из 9\n\nНе преобразованы 4 архива:" + listed(4)},
        {6, 5, "Преобразовано архивов: 1 из 6\n\nНе преобразованы 5 архивов:" + listed(5)},
        {11, 11, "Преобразовано архивов: 0 из 11\n\nНе преобразованы 11 архивов:" + listed(11)},
        {30, 21, "Преобразовано архивов: 9 из 30\n\nНе преобразован 21 архив:" + listed(21)},
        {30, 22, "Преобразовано архивов: 8 из 30\n\nНе преобразованы 22 архива:" + listed(22)},
    };
    for (const auto& c : cases) EXPECT_EQ(ArchivesReportText(c.archives, failures(c.failed)), c.text) << c.failed;
}

}  // namespace
}  // namespace flowarc
