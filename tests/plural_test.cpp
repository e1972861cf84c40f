// Russian nouns after a number.

#include "text/plural.h"

#include <gtest/gtest.h>

namespace flowarc {
namespace {

TEST(Plural, TheFormFollowsTheLastTwoDigits) {
    const struct {
        std::uint64_t n;
        const char* frames;  // after the number
        const char* of;      // after "из"
    } cases[] = {
        {0, "0 кадров", "0 кадров"},       {1, "1 кадр", "1 кадра"},        {2, "2 кадра", "2 кадров"},
        {3, "3 кадра", "3 кадров"},        {4, "4 кадра", "4 кадров"},      {5, "5 кадров", "5 кадров"},
        {10, "10 кадров", "10 кадров"},    {11, "11 кадров", "11 кадров"},  {12, "12 кадров", "12 кадров"},
        {14, "14 кадров", "14 кадров"},    {15, "15 кадров", "15 кадров"},  {20, "20 кадров", "20 кадров"},
        {21, "21 кадр", "21 кадра"},       {22, "22 кадра", "22 кадров"},   {24, "24 кадра", "24 кадров"},
        {25, "25 кадров", "25 кадров"},    {100, "100 кадров", "100 кадров"}, {101, "101 кадр", "101 кадра"},
        {102, "102 кадра", "102 кадров"},  {111, "111 кадров", "111 кадров"}, {112, "112 кадров", "112 кадров"},
        {114, "114 кадров", "114 кадров"}, {121, "121 кадр", "121 кадра"},   {1011, "1011 кадров", "1011 кадров"},
        {131'071, "131071 кадр", "131071 кадра"}, {4'294'967'296, "4294967296 кадров", "4294967296 кадров"},
        {18'446'744'073'709'551'615u, "18446744073709551615 кадров", "18446744073709551615 кадров"},
        {18'446'744'073'709'551'601u, "18446744073709551601 кадр", "18446744073709551601 кадра"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Counted(c.n, nouns::Frame), c.frames);
        EXPECT_EQ(Counted(c.n, nouns::FrameOf), c.of);
    }
    EXPECT_EQ(Counted(1, nouns::Byte), "1 байт");
    EXPECT_EQ(Counted(24, nouns::Byte), "24 байта");
    EXPECT_EQ(Counted(255, nouns::Byte), "255 байт");
    EXPECT_EQ(Counted(3, nouns::Archive), "3 архива");
    EXPECT_EQ(Counted(11, nouns::Archive), "11 архивов");
    EXPECT_STREQ(PluralForm(31, nouns::UnitCode), "код единицы");
    EXPECT_STREQ(PluralForm(2, nouns::UnitCode), "кода единицы");
}

}  // namespace
}  // namespace flowarc
