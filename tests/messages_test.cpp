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

}  // namespace
}  // namespace flowarc
