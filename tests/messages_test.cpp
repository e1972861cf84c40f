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

}  // namespace
}  // namespace flowarc
