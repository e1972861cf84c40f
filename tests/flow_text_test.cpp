/*
 * Checks FlowText and FormatFlowValue against fixed expected texts and against an independent
 * integer reference. A parameterised suite runs each FlowCases row through FlowText. Two sweeps
 * compare FlowText with SixDecimals: one over every exponent field below 10^19, one over exact
 * sixth-decimal ties. A last test bounds the length of the longest texts by FlowTextMaxLength.
 */
#include "text/flow_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace flowarc {
namespace {

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

struct FlowCase {
    const char* name;
    std::uint32_t bits;
    const char* text;
};

// Every row of the table's documented flow texts, plus the class edges.
const FlowCase FlowCases[] = {
    {"zero", 0x00000000, "0.000000"},
    {"negative zero", 0x80000000, "-0.000000"},
    {"1.5", std::bit_cast<std::uint32_t>(1.5f), "1.500000"},
    {"0.1", std::bit_cast<std::uint32_t>(0.1f), "0.100000"},
    {"123.456", std::bit_cast<std::uint32_t>(123.456f), "123.456001"},
    {"0.0078125 tie rounds to even", std::bit_cast<std::uint32_t>(0.0078125f), "0.007812"},
    {"1.0234375 tie rounds to even", std::bit_cast<std::uint32_t>(1.0234375f), "1.023438"},
    {"4e-7", std::bit_cast<std::uint32_t>(4e-7f), "0.000000"},
    {"-4e-7 keeps its sign", std::bit_cast<std::uint32_t>(-4e-7f), "-0.000000"},
    {"6e-7", std::bit_cast<std::uint32_t>(6e-7f), "0.000001"},
    {"1e19", std::bit_cast<std::uint32_t>(1e19f), "9999999980506447872.000000"},
    {"1e20", std::bit_cast<std::uint32_t>(1e20f), "100000002004087734270.000000"},
    {"1e30", std::bit_cast<std::uint32_t>(1e30f), "1000000015047466219900000000000.000000"},
    {"1e35", std::bit_cast<std::uint32_t>(1e35f), "100000004091847875960000000000000000.0000"},
    {"largest finite", 0x7F7FFFFF, "340282346638528859800000000000000000000.0"},
    {"negative largest finite", 0xFF7FFFFF, "-340282346638528859800000000000000000000.0"},
    {"+infinity", 0x7F800000, "+INF"},
    {"-infinity", 0xFF800000, "-INF"},
    {"quiet NaN", 0x7FC00000, "+NAN"},
    {"negative quiet NaN", 0xFFC00000, "-NAN"},
    {"all ones is a negative NaN", 0xFFFFFFFF, "-NAN"},
    {"signalling NaN", 0x7F800001, "+NAN"},
    {"highest signalling NaN", 0x7FBFFFFF, "+NAN"},
    {"negative signalling NaN", 0xFF800001, "-NAN"},
    {"smallest subnormal", 0x00000001, "0.000000"},
    {"negative subnormal", 0x80000001, "-0.000000"},
    {"one", 0x3F800000, "1.000000"},
    {"half a millionth is a tie to even zero", std::bit_cast<std::uint32_t>(5e-7f), "0.000000"},
    {"a million", std::bit_cast<std::uint32_t>(1e6f), "1000000.000000"},
    {"typical flow", std::bit_cast<std::uint32_t>(42.17f), "42.169998"},
    {"negative flow", std::bit_cast<std::uint32_t>(-0.35f), "-0.350000"},
    // 19 significant digits from 2^64 / 10 in extended precision.
    {"2^64", 0x5F800000, "18446744073709551620.000000"},
    // 2^100 / 10^12 rounds to a tie at ...401.5 in extended precision, then to even.
    {"2^100", 0x71800000, "1267650600228229402000000000000.000000"},
};

class FlowTextCases : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTextCases, MatchesTheTable) {
    const FlowCase& c = GetParam();
    // Several rows share a text, such as the NaNs, so the hex bits tell a failing row apart.
    EXPECT_EQ(FlowText(FromBits(c.bits)), c.text) << c.name << " (0x" << std::hex << c.bits << ")";
}

INSTANTIATE_TEST_SUITE_P(Table, FlowTextCases, ::testing::ValuesIn(FlowCases));

__extension__ typedef unsigned __int128 u128;

// An independent reference: the exact binary value rounded to six decimals,
// ties to even, by integer arithmetic.
std::string SixDecimals(std::uint32_t bits) {
    const bool negative = bits >> 31;
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    const u128 m = field == 0 ? fraction : (fraction | 0x800000u);
    // Subnormals take exponent -126 with no hidden bit, so p is -149 for field 0, while normals
    // take field - 150.
    const int p = (field == 0 ? -126 : field - 127) - 23;
    const u128 scaled = m * 1000000u;
    u128 n;
    if (p >= 0) {
        n = scaled << p;
    } else if (-p >= 100) {
        n = 0;
    } else {
        n = scaled >> -p;
        const u128 rest = scaled - (n << -p);
        const u128 half = u128{1} << (-p - 1);
        if (rest > half || (rest == half && (n & 1))) ++n;
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    // Pads to seven digits so the point always has a digit before it: n = 7812 becomes 0007812 and
    // then 0.007812.
    if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
    digits.insert(digits.size() - 6, ".");
    return (negative ? "-" : "") + digits;
}

// Compares in float against 1e19f, which is 9999999980506447872, so that float itself stays out of
// the sweeps. NaN and the infinities fail the comparison and are skipped.
bool BelowTenToThe19(std::uint32_t bits) { return std::abs(FromBits(bits)) < 1e19f; }

void ExpectSixDecimals(std::uint32_t bits) {
    // A failed ASSERT returns only from this helper, so the calling loop goes on to the next bits.
    ASSERT_EQ(FlowText(FromBits(bits)), SixDecimals(bits)) << "bits 0x" << std::hex << bits;
}

TEST(FlowText, EqualsCorrectlyRoundedSixDecimalsBelowTenToThe19) {
    // A fixed seed keeps the sampled bits the same on every run.
    std::mt19937 random(12345);
    // Every exponent below 10^19, both signs, the mantissa's edges and a
    // random sample between them.
    for (std::uint32_t field = 0; field <= 190; ++field) {
        for (std::uint32_t sign : {0u, 1u}) {
            const std::uint32_t base = (sign << 31) | (field << 23);
            // These are the smallest, next-smallest, middle and two largest fractions; with field
            // 0 they include zero and the subnormal edges.
            for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
                if (BelowTenToThe19(base | fraction)) ExpectSixDecimals(base | fraction);
            }
            for (int n = 0; n < 2000; ++n) {
                const std::uint32_t bits = base | (random() & 0x7FFFFF);
                if (BelowTenToThe19(bits)) ExpectSixDecimals(bits);
            }
        }
    }
}

TEST(FlowText, TiesAtTheSixthDecimalRoundToEven) {
    // k / 2^7 for every k: the halves of a millionth land on exact ties.
    for (std::uint32_t k = 0; k < 1u << 16; ++k) {
        // k below 2^16 keeps k / 128 exact in a float. Each odd k gives k × 7812.5 millionths, an
        // exact tie: k = 131 is 1023437.5, printed as 1.023438.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(k) / 128.0f);
        ExpectSixDecimals(bits);
    }
}

TEST(FlowText, NeverLongerThanItsBuffer) {
    char buffer[FlowTextMaxLength + 8];
    // 0xFF7FFFFF prints as a minus sign, 39 integer digits, a point and one decimal, 42 characters
    // in all.
    for (std::uint32_t bits : {0xFF7FFFFFu, 0xFF000000u, 0xFEFFFFFFu, 0xDF800000u}) {
        const char* end = FormatFlowValue(FromBits(bits), buffer);
        EXPECT_LE(end - buffer, FlowTextMaxLength) << std::hex << bits;
    }
}

}  // namespace
}  // namespace flowarc
