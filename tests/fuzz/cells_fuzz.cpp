// libFuzzer target: the spreadsheet cells of a frame made of any 20 bytes.
// The CSV row is read back field by field, as a script would read it, and
// every field must give back the frame's bytes: the float to its bits (a NaN
// as "nan"), the timestamp to the frame's calendar fields (empty when they are
// no real date and time), the words from their "0x" text. The workbook's day
// number of a valid time is turned back into the date and time too. The row
// through texts kept from the inputs before must be the same.

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_summary.h"
#include "output/csv_writer.h"
#include "output_reference.h"
#include "output/xlsx_writer.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view row) {
    std::fprintf(stderr, "cells broken: %s in \"%.*s\"\n", what, static_cast<int>(row.size()), row.data());
    std::abort();
}

std::uint32_t Word(const std::uint8_t* f, int at) { return static_cast<std::uint32_t>(f[at] | (f[at + 1] << 8)); }

std::uint64_t Unsigned(std::string_view text, int base, std::string_view row) {
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, base);
    if (error != std::errc() || end != text.data() + text.size()) Fail("not a number", row);
    return n;
}

// Days since 1 March of year 0 of a Gregorian date, for the day number's check.
std::int64_t DayOf(std::int64_t y, std::int64_t m, std::int64_t d) {
    if (m <= 2) --y;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    return era * 146'097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return -1;
    std::uint32_t frame;
    std::memcpy(&frame, data, 4);
    const std::uint8_t* f = data + 4;
    static flowarc::ArchiveImage image;
    std::uint8_t archive[41] = {};
    archive[2] = 20;
    std::memcpy(archive + 21, f, 20);
    image.LoadArchiveBytes(archive);
    const flowarc::FrameRecord record = image.DecodeFrame(0, 20);

    char buffer[flowarc::CsvRowMaxLength];
    const char* const end = flowarc::reference::FormatCsvRow(buffer, frame, record);
    const std::string_view row(buffer, static_cast<std::size_t>(end - buffer));
    if (row.size() < 2 || row.substr(row.size() - 2) != "\r\n") Fail("no CR LF", row);
    // The export's texts, kept from the inputs before, give the same row.
    static flowarc::CsvRowTexts texts;
    char keptBuffer[flowarc::CsvRowMaxLength];
    const char* const keptEnd = texts.Row(keptBuffer, frame, record);
    if (std::string_view(keptBuffer, static_cast<std::size_t>(keptEnd - keptBuffer)) != row) Fail("kept texts", row);
    std::vector<std::string_view> fields;
    for (std::string_view rest = row.substr(0, row.size() - 2);;) {
        const std::size_t comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (fields.size() != 7) Fail("not seven fields", row);
    if (row.find('"') != std::string_view::npos) Fail("a quote", row);

    if (Unsigned(fields[0], 10, row) != frame) Fail("frame number", row);

    const bool valid = flowarc::FrameTime(record).has_value();
    if (!valid) {
        if (!fields[1].empty()) Fail("a timestamp for no real time", row);
    } else {
        const std::string_view t = fields[1];
        if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
            Fail("timestamp shape", row);
        if (Unsigned(t.substr(0, 4), 10, row) != Word(f, 6) || Unsigned(t.substr(5, 2), 10, row) != f[4] ||
            Unsigned(t.substr(8, 2), 10, row) != f[3] || Unsigned(t.substr(11, 2), 10, row) != f[0] ||
            Unsigned(t.substr(14, 2), 10, row) != f[1] || Unsigned(t.substr(17, 2), 10, row) != f[2])
            Fail("timestamp fields", row);
    }

    std::uint32_t bits;
    std::memcpy(&bits, f + 8, 4);
    const float flow = std::bit_cast<float>(bits);
    const std::string_view text = fields[2];
    if (std::isnan(flow)) {
        if (text != "nan") Fail("NaN text", row);
    } else if (std::isinf(flow)) {
        if (text != (flow < 0 ? "-inf" : "inf")) Fail("infinity text", row);
    } else {
        float back = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), back);
        if (error != std::errc() || stop != text.data() + text.size() || std::bit_cast<std::uint32_t>(back) != bits)
            Fail("flow does not read back", row);
    }
    for (int k = 0; k < 3; ++k) {
        const std::string_view word = fields[static_cast<std::size_t>(3 + k)];
        if (word.size() != 6 || word.substr(0, 2) != "0x") Fail("word shape", row);
        if (Unsigned(word.substr(2), 16, row) != Word(f, 12 + 2 * k)) Fail("word value", row);
    }
    if (Unsigned(fields[6], 10, row) != Word(f, 18)) Fail("unit", row);

    // The workbook's day number: days since 1899-12-30 (one fewer before
    // March 1900, as Excel counts a 29 February 1900) and the time as the
    // fraction.
    if (valid) {
        const auto serial = flowarc::ExcelSerial(*flowarc::FrameTime(record));
        if (Word(f, 6) < 1900) {
            if (serial) Fail("a day number before 1900", row);
        } else {
            if (!serial) Fail("no day number", row);
            std::int64_t day = DayOf(Word(f, 6), f[4], f[3]) - DayOf(1899, 12, 30);
            if (day < 61) --day;
            const double seconds = (*serial - static_cast<double>(day)) * 86'400.0;
            const double want = f[0] * 3600.0 + f[1] * 60.0 + f[2];
            if (*serial < static_cast<double>(day) || std::fabs(seconds - want) > 0.01) Fail("day number", row);
        }
    }
    return 0;
}
