// Excel's day numbers. The workbook's cells are read back by openpyxl in
// spreadsheet_check.py.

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
#include "test_support.h"
#include "output/xlsx_writer.h"

namespace flowarc {
namespace {


// Checks that ExcelSerial turns Unix seconds into Excel's day numbers, fractions of a day
// included, and that Excel's nonexistent 29 February 1900 is kept: 1900-02-28 is day 59 and
// 1900-03-01 is day 61. Before March 1900 the plain offset comes out one higher than the expected
// serial: 1900-01-01 is 25,569 − 25,567 = 2 days from 1970, but expects 1. A time before day 1
// gives no serial.
TEST(ExcelSerial, DayNumbersWithExcels1900LeapDay) {
    constexpr std::int64_t Day = 86'400;
    const struct {
        std::int64_t seconds;
        std::optional<double> serial;
    } cases[] = {
        {0, 25'569.0},                                    // 1970-01-01
        {Day / 2, 25'569.5},                              // noon
        {1'710'406'800, 45'365.375},                      // 2024-03-14 09:00
        {-25'508 * Day, 61.0},                            // 1900-03-01, after the phantom 29 February
        {-25'509 * Day, 59.0},                            // 1900-02-28
        {-25'567 * Day, 1.0},                             // 1900-01-01, day 1
        {-25'567 * Day - 3600, std::nullopt},             // 1899-12-31 23:00
        {253'402'300'799, 2'958'465.0 + 86'399.0 / Day},  // 9999-12-31 23:59:59
    };
    for (const auto& c : cases) {
        // Puts each case's seconds in a failure message, so a failing row can be told apart.
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ExcelSerial(c.seconds), c.serial);
    }
}

}  // namespace
}  // namespace flowarc
