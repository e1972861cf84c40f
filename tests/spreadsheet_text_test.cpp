// The spreadsheet outputs' texts: the shortest flow text and the words.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "presenter/messages.h"
#include "text/spreadsheet_text.h"
#include "test_support.h"

namespace flowarc {
namespace {


// CsvFlowText writes into the buffer and returns how many characters it wrote, so the string is
// built from that count and needs no terminator.
std::string Csv(float v) {
    char text[CsvFlowTextMaxLength];
    return std::string(text, CsvFlowText(text, v));
}

// The cases cover both zeros, the smallest subnormal (bits 1 read as 1e-45), the largest finite
// float, both infinities, and NaNs of either sign or payload, which all read as nan.
TEST(CsvFlowText, ShortestTextOfEachKindOfValue) {
    const struct {
        std::uint32_t bits;
        const char* text;
    } cases[] = {
        {0x00000000, "0"},     {0x80000000, "-0"},          {0x3FC00000, "1.5"},
        {0x3DCCCCCD, "0.1"},   {0x414587E6, "12.345678"},   {0xC1460000, "-12.375"},
        {0x00000001, "1e-45"}, {0x7F7FFFFF, "3.4028235e+38"}, {0x60AD78EC, "1e+20"},
        {0x7F800000, "inf"},   {0xFF800000, "-inf"},        {0x7FC00000, "nan"},
        {0xFFFFFFFF, "nan"},   {0x7F800001, "nan"},  // a signalling NaN reads as nan too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Csv(std::bit_cast<float>(c.bits)), c.text);
    }
}

TEST(CsvFlowText, EveryFiniteFloatReadsBackAsItself) {
    // A sample across every exponent: bit patterns stepped by a prime.
    std::uint64_t checked = 0;
    // Stepping by 4099 over 2^32 patterns visits 1,047,809 values; dropping about 1/256 of them as
    // inf or NaN still leaves over the one million the final check demands.
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        if (!std::isfinite(v)) continue;
        const std::string text = Csv(v);
        float back = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc()) << text;
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // The bits must match exactly, not just compare equal, so -0 must come back as -0 and not
        // as 0.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), b) << text;
        // A comma would split the value across two CSV fields.
        ASSERT_EQ(text.find(','), std::string::npos);
        ++checked;
    }
    EXPECT_GT(checked, 1'000'000u);
}

TEST(WordText, FourHexDigitsAfter0x) {
    const struct {
        std::uint16_t word;
        const char* text;
    } cases[] = {{0, "0x0000"}, {0x1E5, "0x01e5"}, {0xE10, "0x0e10"}, {0x8001, "0x8001"}, {0xFFFF, "0xffff"}};
    for (const auto& c : cases) {
        char text[WordTextLength];
        // Digits are lowercase and zero-padded to four, so 0x1E5 reads 0x01e5.
        EXPECT_EQ(std::string(text, WordText(text, c.word)), c.text);
    }
}

}  // namespace
}  // namespace flowarc
