// The CSV file: its header, its rows as they are kept from row to row and as
// their fields say, and a failed write.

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
#include "output/csv_writer.h"
#include "output_reference.h"
#include "presenter/messages.h"
#include "csv_fixture.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::FullDiskSink;
using test::MakeArchive;
using test::RecordingView;

using test::csv::ArchiveBytes;
using test::csv::Bytes;
using test::csv::CoreCsv;
using test::csv::Reading;

TEST(CsvWriter, HeaderAndOneRowPerFrameHeld) {
    const std::string expected = std::string(CsvHeader) +
                                 "0,2024-03-14 09:00:00,1.5,0x0000,0x0000,0x0000,3\r\n"
                                 "1,2024-03-14 09:00:01,-0.25,0x0000,0x01e5,0x0000,3\r\n"
                                 "2,2024-03-14 09:00:02,7,0x0000,0x0000,0x0000,3\r\n";
    EXPECT_EQ(CoreCsv(ArchiveBytes()), expected);
    // A frame whose last byte is missing is no row.
    std::string cut = ArchiveBytes();
    cut.pop_back();
    EXPECT_EQ(CoreCsv(cut), expected.substr(0, expected.rfind("2,2024")));
}

// Splits the file after its header into rows without their CR LF.
std::vector<std::string> CsvRows(const std::string& csv) {
    std::vector<std::string> rows;
    for (std::size_t at = CsvHeader.size(); at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        rows.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

FrameBytes At(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t min,
              std::uint8_t sec, std::uint32_t flowBits = 0x3FC00000, std::uint16_t errorLow = 0) {
    FrameBytes f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.min = min;
    f.sec = sec;
    f.flowBits = flowBits;
    f.errorLow = errorLow;
    f.unit = 3;
    return f;
}

// Rows after one another share their texts: what changes from a row to the
// next, or comes back after an invalid time, is written anew.
TEST(CsvWriter, RowsAfterOneAnotherWriteWhatChanged) {
    std::vector<FrameBytes> frames = {
        At(2024, 2, 28, 23, 59, 59),
        At(2024, 2, 29, 0, 0, 0, 0x7FC00000),   // a new date and hour at the row's start; NaN
        At(2023, 2, 29, 0, 0, 0, 0x7F800000),   // no 29 February that year; inf
        At(2024, 2, 29, 0, 0, 60, 0xFF800000),  // the hour of row 1 again, second 60; -inf
        At(2024, 2, 29, 0, 1, 0),               // and valid again
        At(2024, 2, 29, 24, 0, 0),
        At(2024, 2, 29, 0, 59, 59, 0x3FC00000, 0x1E5),
        At(9999, 12, 31, 23, 59, 59, 0x80000000),
        At(1, 1, 1, 0, 0, 0),
        At(0, 1, 1, 0, 0, 0),
    };
    const char* const expected[] = {
        "0,2024-02-28 23:59:59,1.5,0x0000,0x0000,0x0000,3", "1,2024-02-29 00:00:00,nan,0x0000,0x0000,0x0000,3",
        "2,,inf,0x0000,0x0000,0x0000,3",                    "3,,-inf,0x0000,0x0000,0x0000,3",
        "4,2024-02-29 00:01:00,1.5,0x0000,0x0000,0x0000,3", "5,,1.5,0x0000,0x0000,0x0000,3",
        "6,2024-02-29 00:59:59,1.5,0x0000,0x01e5,0x0000,3", "7,9999-12-31 23:59:59,-0,0x0000,0x0000,0x0000,3",
        "8,0001-01-01 00:00:00,1.5,0x0000,0x0000,0x0000,3", "9,,1.5,0x0000,0x0000,0x0000,3",
    };
    // Frame numbers past 9, 99 and 999.
    frames.resize(1'002, At(2024, 3, 14, 9, 0, 0));
    const std::vector<std::string> rows = CsvRows(CoreCsv(MakeArchive(24, frames)));
    ASSERT_EQ(rows.size(), frames.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(rows[i], expected[i]);
    for (std::size_t i = std::size(expected); i < rows.size(); ++i) {
        ASSERT_EQ(rows[i], std::to_string(i) + ",2024-03-14 09:00:00,1.5,0x0000,0x0000,0x0000,3");
    }
}

// Kept texts against rows from scratch over a walk in which the date, the
// hour, the minute and second, their validity, the flow, the words and the
// frame number change in every combination, and frame numbers jump, repeat
// and carry.
TEST(CsvRowTexts, RowsEqualRowsFromScratch) {
    const FrameRecord dates[] = {
        {0, 0, 0, 28, 2, 2024}, {0, 0, 0, 29, 2, 2024}, {0, 0, 0, 29, 2, 2023}, {0, 0, 0, 1, 3, 2024},
        {0, 0, 0, 31, 12, 9999}, {0, 0, 0, 1, 1, 1},    {0, 0, 0, 1, 13, 2024}, {0, 0, 0, 0, 1, 2024},
        {0, 0, 0, 1, 1, 0},      {0, 0, 0, 1, 1, 10000},
    };
    const std::uint8_t hours[] = {0, 9, 23, 24, 255};
    const std::uint8_t minutesAndSeconds[] = {0, 7, 59, 60, 255};
    const float flows[] = {1.5f, 49.533287f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::infinity(), 3.4028235e38f, 1e-45f};
    const std::uint16_t words[] = {0, 1, 0x1E5, 0xFFFF};
    const std::uint32_t numbers[] = {0, 8, 9, 98, 99, 999, 99'999, 999'999'999, 4'294'967'294u};

    std::uint32_t noise = 2024;
    const auto pick = [&noise](std::size_t n) {
        noise = noise * 1664525u + 1013904223u;
        return (noise >> 16) % n;
    };
    CsvRowTexts texts;
    FrameRecord r = dates[0];
    std::uint32_t i = 0;
    for (int step = 0; step < 50'000; ++step) {
        // Each part changes in about one row of two, so every set of parts
        // changes together now and then.
        if (pick(2)) {
            const FrameRecord& d = dates[pick(std::size(dates))];
            r.Year = d.Year;
            r.Month = d.Month;
            r.Day = d.Day;
        }
        if (pick(2)) r.Hour = hours[pick(std::size(hours))];
        if (pick(2)) r.Min = minutesAndSeconds[pick(std::size(minutesAndSeconds))];
        if (pick(2)) r.Sec = minutesAndSeconds[pick(std::size(minutesAndSeconds))];
        if (pick(2)) r.flow = flows[pick(std::size(flows))];
        if (pick(4) == 0) r.errorHigh = words[pick(std::size(words))];
        if (pick(4) == 0) r.errorLow = words[pick(std::size(words))];
        if (pick(4) == 0) r.state = words[pick(std::size(words))];
        if (pick(4) == 0) r.unit = words[pick(std::size(words))];
        switch (pick(8)) {
            case 0: i = numbers[pick(std::size(numbers))]; break;
            case 1: break;  // the same number again
            default: ++i;
        }
        char kept[CsvRowMaxLength];
        char scratch[CsvRowMaxLength];
        const std::string_view row(kept, static_cast<std::size_t>(texts.Row(kept, i, r) - kept));
        const std::string_view alone(scratch, static_cast<std::size_t>(reference::FormatCsvRow(scratch, i, r) - scratch));
        ASSERT_EQ(row, alone) << "step " << step;
    }
}

TEST(CsvWriter, FailedWriteIsReportedWithTheCsvWording) {
    std::string archive = MakeArchive(24, std::vector<FrameBytes>(20'000, Reading(0, 1.5f)));
    ArchiveConverter converter;
    FullDiskSink sink(100'000);
    CsvWriter writer(sink);
    RecordingView view;
    converter.ConvertArchiveBytes(Bytes(archive), writer, view, "/data/arch.csv", OutputFormat::Csv);
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], "Не удалось записать файл CSV \"/data/arch.csv\": на диске нет места");
    // The run stopped at the failure instead of formatting the rest.
    EXPECT_LT(view.ratios.size(), 20'000u);
}

}  // namespace
}  // namespace flowarc
