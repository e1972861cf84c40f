#include "text/plural.h"

#include <gtest/gtest.h>

#include <limits>

namespace flowarc {
namespace {

TEST(Plural, FormFollowsTheLastTwoDigits) {
    using enum PluralForm;
    const struct {
        std::uint64_t n;
        PluralForm form;
    } cases[] = {
        {0, Many},     {1, One},      {2, Few},       {3, Few},       {4, Few},     {5, Many},
        {9, Many},     {10, Many},    {11, Many},     {12, Many},     {13, Many},   {14, Many},
        {15, Many},    {19, Many},    {20, Many},     {21, One},      {22, Few},    {24, Few},
        {25, Many},    {100, Many},   {101, One},     {102, Few},     {111, Many},  {112, Many},
        {114, Many},   {121, One},    {1001, One},    {1011, Many},   {1012, Many}, {1022, Few},
        {std::numeric_limits<std::uint64_t>::max(), Many},  // ...615
        {18446744073709551601u, One},
    };
    for (const auto& c : cases) EXPECT_EQ(RussianPluralForm(c.n), c.form) << c.n;
}

TEST(Plural, CountedNounWritesTheCountAndTheForm) {
    const struct {
        std::uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0 архивов"},   {1, "1 архив"},       {2, "2 архива"},      {4, "4 архива"},
        {5, "5 архивов"},   {11, "11 архивов"},   {12, "12 архивов"},   {21, "21 архив"},
        {23, "23 архива"},  {111, "111 архивов"}, {1001, "1001 архив"}, {1004, "1004 архива"},
    };
    for (const auto& c : cases) EXPECT_EQ(CountedNoun(c.n, "архив", "архива", "архивов"), c.text) << c.n;
}

}  // namespace
}  // namespace flowarc
