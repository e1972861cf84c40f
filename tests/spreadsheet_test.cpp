// The spreadsheet outputs in the core: the CSV's texts and rows, Excel's day
// numbers, the staged file that replaces an output only when complete, and
// both outputs under a comma-decimal locale. The workbook's cells are read
// back by openpyxl in spreadsheet_check.py.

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

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "run/conversion_run.h"
#include "output/csv_writer.h"
#include "output_reference.h"
#include "presenter/messages.h"
#include "text/spreadsheet_text.h"
#include "platform/staged_file.h"
#include "test_support.h"
#include "output/xlsx_writer.h"

namespace flowarc {
namespace {

namespace fs = std::filesystem;
using test::FrameBytes;
using test::FullDiskSink;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TempDir;
using test::WriteFileBytes;

// Formats one float into a stack buffer of the largest CSV length and keeps only the characters
// CsvFlowText reports writing.
std::string Csv(float v) {
    char text[CsvFlowTextMaxLength];
    return std::string(text, CsvFlowText(text, v));
}

// Pins the exact text for zeros of both signs, short fractions, the smallest and largest
// magnitudes, both infinities and NaNs of either sign; each case holds a bit pattern so the float
// is exact and carries no decimal rounding of its own.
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
        // The trace names the failing case, since the loop otherwise shows only its values.
        EXPECT_EQ(Csv(std::bit_cast<float>(c.bits)), c.text);
    }
}

// Round-trip rather than exact text: whatever digits CsvFlowText chooses, std::from_chars must
// give back the very same bits, and no comma may appear, so the column never splits.
TEST(CsvFlowText, EveryFiniteFloatReadsBackAsItself) {
    // A sample across every exponent: bit patterns stepped by a prime.
    std::uint64_t checked = 0;
    // Stepping by 4099 over 2^32 patterns visits about 1,047,809 of them and, being odd, lands on
    // every exponent and both signs; the 64-bit counter lets b pass 0xFFFFFFFF without wrapping.
    for (std::uint64_t b = 0; b <= 0xFFFFFFFFu; b += 4099) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(b));
        // Infinities and NaNs have fixed texts, tested above; only finite values must read back
        // bit for bit.
        if (!std::isfinite(v)) continue;
        const std::string text = Csv(v);
        float back = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(ec, std::errc()) << text;
        ASSERT_EQ(end, text.data() + text.size()) << text;
        // Comparing bits, not floats, tells -0 from 0 and fails on any digit lost in the last
        // place.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), b) << text;
        ASSERT_EQ(text.find(','), std::string::npos);
        ++checked;
    }
    // About 1/256 of the sampled patterns are inf or NaN and skipped, so roughly 1,043,700 remain;
    // the bound proves the loop really ran over the whole range.
    EXPECT_GT(checked, 1'000'000u);
}

// The word is always padded to four lower-case digits, so 0x1E5 becomes 0x01e5 and every column
// has one width.
TEST(WordText, FourHexDigitsAfter0x) {
    const struct {
        std::uint16_t word;
        const char* text;
    } cases[] = {{0, "0x0000"}, {0x1E5, "0x01e5"}, {0xE10, "0x0e10"}, {0x8001, "0x8001"}, {0xFFFF, "0xffff"}};
    for (const auto& c : cases) {
        char text[WordTextLength];
        EXPECT_EQ(std::string(text, WordText(text, c.word)), c.text);
    }
}

// Serials count days from 1900-01-01 as 1 and keep a day 60 for a 29 February 1900, so dates
// before March 1900 sit one lower than a plain day count.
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
    // Worked case: 1'710'406'800 / 86'400 = 19'796.375 days after 1970, plus 25'569 gives
    // 45'365.375; 1900-02-28 is 25'569 - 25'509 = 60, less the phantom day, 59; anything before
    // day 1 has no serial.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(ExcelSerial(c.seconds), c.serial);
    }
}

// One frame at 2024-03-14 09:00 with the given second and flow; minute, the high error word and
// state stay at FrameBytes' defaults, which the expected rows show as 0x0000.
FrameBytes Reading(std::uint8_t sec, float flow, std::uint16_t errLo = 0) {
    FrameBytes f;
    f.year = 2024;
    f.month = 3;
    f.day = 14;
    f.hour = 9;
    f.sec = sec;
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.errLo = errLo;
    f.unit = 3;
    return f;
}

// Three frames a second apart: a fraction, a negative value with a non-zero low error word, and a
// whole number, which the CSV writes without a decimal point.
std::string ArchiveBytes() { return MakeArchive(24, {Reading(0, 1.5f), Reading(1, -0.25f, 0x1E5), Reading(2, 7.0f)}); }

// Views the string's bytes in place for ConvertArchiveBytes; the span is valid only while the
// string lives.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Converts in memory with a fresh converter and sink, so each call's CSV depends on the archive
// alone; a run that reports any failure fails the calling test too.
std::string CoreCsv(const std::string& archive) {
    ArchiveConverter converter;
    MemoryTableSink sink;
    CsvWriter writer(sink);
    RecordingView view;
    converter.ConvertArchiveBytes(Bytes(archive), writer, view, "mem.csv", OutputFormat::Csv);
    EXPECT_TRUE(view.failures.empty());
    return sink.bytes;
}

// Rows end in CR LF, and each row's first field is the frame number.
TEST(CsvWriter, HeaderAndOneRowPerFrameHeld) {
    const std::string expected = std::string(CsvHeader) +
                                 "0,2024-03-14 09:00:00,1.5,0x0000,0x0000,0x0000,3\r\n"
                                 "1,2024-03-14 09:00:01,-0.25,0x0000,0x01e5,0x0000,3\r\n"
                                 "2,2024-03-14 09:00:02,7,0x0000,0x0000,0x0000,3\r\n";
    EXPECT_EQ(CoreCsv(ArchiveBytes()), expected);
    // A frame whose last byte is missing is no row.
    std::string cut = ArchiveBytes();
    // Dropping one byte leaves the last frame incomplete, so the expected text is cut just before
    // row 2.
    cut.pop_back();
    EXPECT_EQ(CoreCsv(cut), expected.substr(0, expected.rfind("2,2024")));
}

// Splits the file after its header into rows without their CR LF.
std::vector<std::string> CsvRows(const std::string& csv) {
    std::vector<std::string> rows;
    // Assumes every row ends in CR LF, as CsvWriter writes them; each pass takes one row and skips
    // its two line-end bytes.
    for (std::size_t at = CsvHeader.size(); at < csv.size();) {
        const std::size_t end = csv.find("\r\n", at);
        rows.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

// Like Reading, but with every time field set and a default flow bit pattern, which row 0 below
// shows as 1.5.
FrameBytes At(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t min,
              std::uint8_t sec, std::uint32_t flowBits = 0x3FC00000, std::uint16_t errLo = 0) {
    FrameBytes f;
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.min = min;
    f.sec = sec;
    f.flowBits = flowBits;
    f.errLo = errLo;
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
    // Row 2 has no 29 February, row 3 has second 60, row 5 has hour 24 and row 9 year 0: each
    // leaves the time field empty, and the next valid time must be written in full rather than
    // taken from the kept texts.
    const std::vector<std::string> rows = CsvRows(CoreCsv(MakeArchive(24, frames)));
    ASSERT_EQ(rows.size(), frames.size());
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(rows[i], expected[i]);
    // The 992 padded frames check only the number column, whose width grows at 10, 100 and 1000.
    for (std::size_t i = std::size(expected); i < rows.size(); ++i) {
        ASSERT_EQ(rows[i], std::to_string(i) + ",2024-03-14 09:00:00,1.5,0x0000,0x0000,0x0000,3");
    }
}

// Kept texts against rows from scratch over a walk in which the date, the
// hour, the minute and second, their validity, the flow, the words and the
// frame number change in every combination, and frame numbers jump, repeat
// and carry.
TEST(CsvRowTexts, RowsEqualRowsFromScratch) {
    // FrameRecord is filled in its field order, seconds first and year last; the list holds valid
    // dates and ones invalid by day, month and year, up to year 10000.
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

    // A fixed seed keeps the walk the same from run to run, so a failing step number can be
    // reproduced.
    std::uint32_t noise = 2024;
    const auto pick = [&noise](std::size_t n) {
        // A linear congruential step modulo 2^32; the upper bits are taken because the low bits of
        // such a generator repeat with short periods.
        noise = noise * 1664525u + 1013904223u;
        return (noise >> 16) % n;
    };
    CsvRowTexts texts;
    FrameRecord r = dates[0];
    std::uint32_t i = 0;
    // CsvRowTexts keeps state between calls, so one object is reused for all 50'000 steps: a stale
    // kept text would show as a difference from the row built from scratch.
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
        if (pick(2)) r.izm_flow_v = flows[pick(std::size(flows))];
        if (pick(4) == 0) r.izm_flow_v_err_hi = words[pick(std::size(words))];
        if (pick(4) == 0) r.izm_flow_v_err_lo = words[pick(std::size(words))];
        if (pick(4) == 0) r.izm_flow_v_state = words[pick(std::size(words))];
        if (pick(4) == 0) r.izm_flow_v_unit = words[pick(std::size(words))];
        // One time in eight the number jumps, including to 4'294'967'294, where the next ++i
        // reaches the largest 32-bit value; one time in eight it repeats, and otherwise it counts
        // up, carrying through 9, 99 and 999.
        switch (pick(8)) {
            case 0: i = numbers[pick(std::size(numbers))]; break;
            case 1: break;  // the same number again
            default: ++i;
        }
        char kept[CsvRowMaxLength];
        char scratch[CsvRowMaxLength];
        // Both formatters return the end of what they wrote, so the length is the distance from
        // the buffer's start.
        const std::string_view row(kept, static_cast<std::size_t>(texts.Row(kept, i, r) - kept));
        const std::string_view alone(scratch, static_cast<std::size_t>(reference::FormatCsvRow(scratch, i, r) - scratch));
        ASSERT_EQ(row, alone) << "step " << step;
    }
}

// The failure text names the format, the output path and the reason; the expected string holds the
// Russian wording the user sees.
TEST(CsvWriter, FailedWriteIsReportedWithTheCsvWording) {
    // Twenty thousand rows of about fifty bytes come to about a megabyte, far beyond the 100'000
    // given to the sink, so the write must fail partway.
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

// Sorted so comparisons do not depend on the order in which the directory is listed.
std::vector<std::string> Names(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(test::Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

// While the file is open only the temporary entry holds the new bytes; Close swaps it in, so a
// reader of the output sees old or new content, never half.
TEST(StagedFile, ReplacesThePreviousFileOnlyWhenClosed) {
    TempDir dir;
    const std::string path = dir / "arch.csv";
    WriteFileBytes(path, "previous");
    {
        StagedFile file;
        // Create, Write and Close return an error only on failure, so ASSERT_FALSE means success.
        ASSERT_FALSE(file.Create(path));
#ifdef _WIN32
        EXPECT_EQ(fs::path(test::PathOf(file.TempPath())).parent_path(), dir.path());
#else
        // In a folder of its own beside the output, which only its owner may enter.
        const fs::path folder = fs::path(test::PathOf(file.TempPath())).parent_path();
        EXPECT_EQ(folder.parent_path(), dir.path());
        // owner_all alone means no group or other access to the folder that holds the temporary
        // file.
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
#endif
        ASSERT_FALSE(file.Write("new ", 4));
        ASSERT_FALSE(file.Write("content", 7));
        EXPECT_EQ(ReadFileBytes(path), "previous") << "replaced before it was complete";
        // Two entries while writing: the old output and the temporary entry beside it.
        EXPECT_EQ(Names(dir).size(), 2u);
        ASSERT_FALSE(file.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), "new content");
    // After Close the temporary entry is gone and only the output remains.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"arch.csv"});
}

// Going out of scope without Close, and Discard, both remove the temporary file and keep the old
// output.
TEST(StagedFile, AbandonedOrDiscardedLeavesThePreviousFileAndNoTemporaryFile) {
    TempDir dir;
    const std::string path = dir / "arch.xlsx";
    WriteFileBytes(path, "previous");
    {
        StagedFile abandoned;
        ASSERT_FALSE(abandoned.Create(path));
        ASSERT_FALSE(abandoned.Write("half", 4));
    }
    StagedFile discarded;
    ASSERT_FALSE(discarded.Create(path));
    ASSERT_FALSE(discarded.Write("half", 4));
    discarded.Discard();
    EXPECT_EQ(ReadFileBytes(path), "previous");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"arch.xlsx"});
}

// Create refuses before anything is written, and its error carries the reason the user will see.
TEST(StagedFile, WhatCannotBeReplacedIsRefusedWithTheReason) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.csv");
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir / "folder.csv", "это папка, а не файл"},
        {dir / "missing/arch.csv", "нет такого файла или папки"},
#ifndef _WIN32
        {"/dev/null", "это не обычный файл (канал, устройство или сокет)"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        StagedFile file;
        const auto error = file.Create(c.path);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->reason, c.reason);
    }
    // A refused Create leaves nothing behind in the folder.
    EXPECT_EQ(Names(dir), std::vector<std::string>{"folder.csv"});
}

#ifndef _WIN32
// The rename replaces a link at the output's path, whatever it points to;
// the file or folder it pointed to is left as it was.
TEST(StagedFile, LinkAtTheOutputPathIsReplacedNotWrittenThrough) {
    // The links are relative, so they point into the same TempDir.
    const struct {
        const char* name;
        void (*make)(const TempDir& dir);  // dir/target, if anything
    } cases[] = {
        {"to a file", [](const TempDir& dir) { WriteFileBytes(dir / "target", "someone else's"); }},
        {"to a folder", [](const TempDir& dir) { fs::create_directory(dir.path() / "target"); }},
        {"dangling", [](const TempDir&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        // Taken before the link is made, so the check after Close can show the target kept its
        // type: regular file, directory, or not found.
        const fs::file_type before = fs::symlink_status(dir.path() / "target").type();
        fs::create_symlink("target", dir.path() / "arch.csv");
        StagedFile file;
        ASSERT_FALSE(file.Create(dir / "arch.csv"));
        ASSERT_FALSE(file.Write("new", 3));
        ASSERT_FALSE(file.Close());
        // symlink_status does not follow links, so regular here means the link itself was replaced
        // by the new file.
        EXPECT_EQ(fs::symlink_status(dir.path() / "arch.csv").type(), fs::file_type::regular);
        EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), "new");
        EXPECT_EQ(fs::symlink_status(dir.path() / "target").type(), before);
        if (before == fs::file_type::regular) {
            EXPECT_EQ(ReadFileBytes(dir / "target"), "someone else's");
        }
    }
}

// Another user who may write to the output's folder (here it is open to all,
// without the sticky bit) replaces whatever temporary entry appears there
// with a link to a file of ours, before the temporary file is opened again by
// name, as a library that writes by file name does: the link must not be
// followed. Needs root, to act as that other user.
TEST(StagedFile, AnotherUserCannotRedirectTheTemporaryFile) {
    // Only root can switch to another user id in the child process.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    // World-writable without the sticky bit, so the other user may rename or delete entries they
    // do not own.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string victim = dir / "victim", output = dir / "arch.xlsx";
    WriteFileBytes(victim, "ours");
    // The other user may read the victim file but not write it, so it can change only if our own
    // write goes through a link.
    ASSERT_EQ(chmod(victim.c_str(), 0644), 0);
    StagedFile file;
    ASSERT_FALSE(file.Create(output));
    // The handle is closed so the next write opens the temporary file by name, as a library
    // writing by path would.
    ASSERT_FALSE(file.CloseHandle());

    // The child plays the other user; the parent waits for it to finish before writing.
    const pid_t attacker = fork();
    if (attacker == 0) {
        // The group is dropped first, since once the user id is no longer root setgid would be
        // refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            // Only entries whose names start with a dot are touched: the output and the victim
            // file stay as they are.
            if (name.empty() || name[0] != '.') continue;
            const std::string path = entry.path();
            std::error_code ignored;
            if (entry.is_directory(ignored)) {
                // Into the folder; else the folder itself moved away, and one
                // of the attacker's own in its place.
                for (const char* inner : {"part.xlsx", "part", "arch.xlsx"}) {
                    symlink(victim.c_str(), (path + "/" + inner).c_str());
                }
                // A 0700 folder owned by root refuses the links inside, but in an open parent it
                // can still be renamed away and replaced with a folder of the other user's own.
                if (rename(path.c_str(), (path + "-moved").c_str()) == 0 && mkdir(path.c_str(), 0777) == 0) {
                    for (const char* inner : {"part.xlsx", "part", "arch.xlsx"}) {
                        symlink(victim.c_str(), (path + "/" + inner).c_str());
                    }
                }
            } else if (unlink(path.c_str()) == 0) {
                symlink(victim.c_str(), path.c_str());
            }
        }
        _exit(0);
    }
    ASSERT_GT(attacker, 0);
    int status = 0;
    ASSERT_EQ(waitpid(attacker, &status, 0), attacker);
    // Exit status 2 means the user could not be switched, so the test would prove nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not be taken on";

    // Writes by OpenPath, the name StagedFile hands out, as a library would; it must reach our own
    // temporary file, not a planted link.
    std::FILE* byName = std::fopen(file.OpenPath().c_str(), "wb");
    ASSERT_NE(byName, nullptr);
    std::fputs("the workbook", byName);
    ASSERT_EQ(std::fclose(byName), 0);
    EXPECT_FALSE(file.Close());
    // The victim file is unchanged and the output holds what was written through OpenPath.
    EXPECT_EQ(ReadFileBytes(victim), "ours") << "the temporary file was redirected";
    EXPECT_EQ(fs::symlink_status(output).type(), fs::file_type::regular);
    EXPECT_EQ(ReadFileBytes(output), "the workbook");
}
#endif

// Each format gets its own begin, progress and end in the order asked, and each output takes the
// archive's name with its own extension in the same folder.
TEST(ConvertArchive, SeveralFormatsInOrderEachBesideTheArchive) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", ArchiveBytes());
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Xlsx, OutputFormat::Csv, OutputFormat::Table};
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    const std::vector<std::string> calls = {"begin " + (dir / "arch.xlsx"), "progress", "end",
                                            "begin " + (dir / "arch.csv"),  "progress", "end",
                                            "begin " + (dir / "arch.txt"),  "progress", "end"};
    EXPECT_EQ(view.calls, calls);
    EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), CoreCsv(ArchiveBytes()));
    EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    // No temporary file or folder remains after the three outputs.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"arch.bin", "arch.csv", "arch.txt", "arch.xlsx"}));
}

// libxlsxwriter opens files by narrow names: on Windows in the ANSI code page.
TEST(ConvertArchive, WorkbookInAFolderAndUnderANameOutsideAscii) {
    // Both the folder and the archive have Cyrillic names, so the workbook path cannot be given to
    // a narrow-name API unchanged.
    TempDir dir;
    fs::create_directory(test::PathOf(dir / "папка"));
    const std::string archive = dir / "папка/журнал.bin";
    WriteFileBytes(archive, ArchiveBytes());
    const fs::path cwd = fs::current_path();
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Xlsx, OutputFormat::Csv};
    converter.ConvertArchive(archive, view, formats);
    EXPECT_TRUE(view.failures.empty()) << view.failures.front();
    EXPECT_EQ(ReadFileBytes(dir / "папка/журнал.xlsx").substr(0, 2), "PK");
    EXPECT_EQ(ReadFileBytes(dir / "папка/журнал.csv"), CoreCsv(ArchiveBytes()));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(test::PathOf(dir / "папка"))) ++files;
    // The archive and the two outputs, with no temporary entry left.
    EXPECT_EQ(files, 3u);
    // The conversion leaves the working directory as it found it.
    EXPECT_EQ(fs::current_path(), cwd);
}

// A folder where the workbook should go makes only that output fail; the CSV, not asked for, keeps
// its old content.
TEST(ConvertArchive, OutputsThatCannotBeWrittenAreReportedInTheirOwnWords) {
    TempDir dir;
    WriteFileBytes(dir / "arch.bin", ArchiveBytes());
    WriteFileBytes(dir / "arch.csv", "previous");
    fs::create_directory(dir.path() / "arch.xlsx");
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Xlsx};
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], "Не удалось записать файл Excel \"" + (dir / "arch.xlsx") + "\": это папка, а не файл");
    EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), "previous");

    // An archive named like the output is never written over.
    WriteFileBytes(dir / "named.csv", ArchiveBytes());
    RecordingView refused;
    const OutputFormat csv[] = {OutputFormat::Csv};
    // The archive's own name ends in .csv, so the CSV output path would be the archive itself; the
    // run refuses instead.
    converter.ConvertArchive(dir / "named.csv", refused, csv);
    EXPECT_EQ(refused.failures,
              std::vector<std::string>{"Файл CSV \"" + (dir / "named.csv") +
                                       "\" совпадает с архивным файлом: архив не перезаписан"});
    // The archive bytes are as they were before the refused run.
    EXPECT_EQ(ReadFileBytes(dir / "named.csv"), ArchiveBytes());
}

#ifndef _WIN32
// Under a locale whose decimal point is ',', the outputs are as under "C":
// Qt sets the user's locale when a window starts.
class CommaLocale : public ::testing::Test {
protected:
    // The previous locale is copied into a string, because the pointer setlocale returns may be
    // overwritten by the next call.
    void SetUp() override {
        previous_ = std::setlocale(LC_ALL, nullptr);
        // GTEST_SKIP in SetUp skips the test body when the locale is not installed.
        if (!std::setlocale(LC_ALL, "ru_RU.UTF-8")) GTEST_SKIP() << "no ru_RU.UTF-8 locale (scripts/test makes it)";
        char text[16];
        // Proves the locale really took effect; otherwise the test would compare C with C.
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        // The C library does format with a comma now.
        ASSERT_STREQ(text, "1,5");
    }
    void TearDown() override { std::setlocale(LC_ALL, previous_.c_str()); }

    std::string previous_;
};

TEST_F(CommaLocale, TableCsvAndWorkbookAreTheSameAsUnderC) {
    TempDir dir;
    // 12.345678, a tiny negative and 1e20 bring out a decimal point, a leading zero and an
    // exponent, each of which a comma locale could change.
    const std::string archive = MakeArchive(24, {Reading(0, 12.345678f), Reading(1, -0.000001f), Reading(2, 1e20f)});
    WriteFileBytes(dir / "arch.bin", archive);
    const OutputFormat formats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Xlsx};
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    ASSERT_TRUE(view.failures.empty());
    const std::string table = ReadFileBytes(dir / "arch.txt"), csv = ReadFileBytes(dir / "arch.csv");
    // Renamed so the second run, under "C", writes a new workbook rather than replacing this one.
    fs::rename(test::PathOf(dir / "arch.xlsx"), test::PathOf(dir / "comma.xlsx"));

    std::setlocale(LC_ALL, "C");
    converter.ConvertArchive(dir / "arch.bin", view, formats);
    EXPECT_EQ(table, ReadFileBytes(dir / "arch.txt"));
    EXPECT_EQ(csv, ReadFileBytes(dir / "arch.csv"));
    EXPECT_NE(table.find("12.345678"), std::string::npos);
    // The workbooks are zip files, so they are compared cell by cell by the Python script rather
    // than byte for byte; exit status 0 means equal.
    const std::string compare = std::string(FLOWARC_PYTHON) + " " + FLOWARC_COMPARE_WORKBOOKS + " '" +
                                (dir / "arch.xlsx") + "' '" + (dir / "comma.xlsx") + "' >/dev/null";
    EXPECT_EQ(std::system(compare.c_str()), 0) << compare;
}
#endif

}  // namespace
}  // namespace flowarc
