// The frame rows deflated into the sheet's temporary file: the same XML as
// libxlsxwriter's own cell calls write for the same cells, and a refused
// write reported.

#include <gtest/gtest.h>

#include <xlsxwriter.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "output/xlsx_frame_rows.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::TempDir;

struct Case {
    FrameRecord frame;
    // What the cell calls get: the date-time cell's day number or text (or
    // neither: no cell), the flow's text when it is not a number.
    std::optional<double> serial;
    const char* timeText;
    const char* flowText;
    const char* words[3];
};

FrameRecord Frame(std::uint16_t year, std::uint8_t month, std::uint8_t day, std::uint8_t hour, std::uint8_t min,
                  std::uint8_t sec, float flow, std::uint16_t hi = 0, std::uint16_t lo = 0, std::uint16_t state = 0,
                  std::uint16_t unit = 3) {
    return FrameRecord{hour, min, sec, day, month, year, flow, hi, lo, state, unit};
}

float Bits(std::uint32_t b) { return std::bit_cast<float>(b); }

const Case Cases[] = {
    {Frame(2024, 3, 14, 9, 0, 0, 12.345678f), 45'365.375, nullptr, nullptr, {"0x0000", "0x0000", "0x0000"}},
    {Frame(2024, 3, 14, 9, 30, 15, 0.0f, 0x01E5, 0, 0x8001), 45'365.0 + 34'215.0 / 86'400, nullptr, nullptr,
     {"0x01e5", "0x0000", "0x8001"}},
    {Frame(1970, 1, 1, 12, 0, 0, -0.0f, 0, 0x0E10, 0xFFFF, 65'535), 25'569.5, nullptr, nullptr,
     {"0x0000", "0x0e10", "0xffff"}},
    {Frame(1900, 1, 1, 0, 0, 0, Bits(0x7FC00000), 0, 0, 0, 0), 1.0, nullptr, "+NAN", {"0x0000", "0x0000", "0x0000"}},
    {Frame(1899, 12, 31, 23, 0, 0, Bits(0xFFFFFFFF)), std::nullopt, "31.12.1899 23:00:00", "-NAN",
     {"0x0000", "0x0000", "0x0000"}},
    {Frame(2024, 2, 30, 12, 0, 0, std::numeric_limits<float>::infinity()), std::nullopt, nullptr, "+INF",
     {"0x0000", "0x0000", "0x0000"}},
    {Frame(2023, 2, 29, 25, 0, 0, -std::numeric_limits<float>::infinity(), 0, 1), std::nullopt, nullptr, "-INF",
     {"0x0000", "0x0001", "0x0000"}},
    {Frame(9999, 12, 31, 23, 59, 59, 1e20f), 2'958'465.0 + 86'399.0 / 86'400, nullptr, nullptr,
     {"0x0000", "0x0000", "0x0000"}},
    {Frame(2024, 3, 14, 9, 59, 59, Bits(1)), 45'365.0 + 35'999.0 / 86'400, nullptr, nullptr,
     {"0x0000", "0x0000", "0x0000"}},
    {Frame(2020, 9, 25, 12, 7, 13, -3.5e-7f, 0xABCD, 0x1234, 0x0100, 10), 44'099.0 + 43'633.0 / 86'400, nullptr,
     nullptr, {"0xabcd", "0x1234", "0x0100"}},
};

// Rows whose numbers change length, up to the last frame an archive holds.
const std::uint32_t FrameNumbers[] = {0,    1,    8,     9,     10,     98,     99,     998,   999,
                                      9998, 9999, 10000, 99998, 99999, 100000, 131069, 131070};

const char* const Header[XlsxFrameRows::Columns] = {"Кадр", "Дата и время", "Расход", "Ст.", "Мл.", "Статус", "Ед."};

// The sheet's temporary file so far, left positioned at its end.
std::string FileOf(lxw_worksheet* sheet) {
    std::FILE* file = sheet->optimize_tmpfile;
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char block[4096];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) bytes.append(block, n);
    std::fseek(file, 0, SEEK_END);
    return bytes;
}

// Raw deflate, as the rows' file holds it.
std::string Inflated(const std::string& deflated) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    stream.avail_in = static_cast<uInt>(deflated.size());
    std::string xml;
    char block[4096];
    int status = Z_OK;
    while (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0)) {
        stream.next_out = reinterpret_cast<Bytef*>(block);
        stream.avail_out = sizeof block;
        status = inflate(&stream, Z_NO_FLUSH);
        xml.append(block, sizeof block - stream.avail_out);
    }
    EXPECT_EQ(stream.avail_in, 0u) << "status " << status;
    inflateEnd(&stream);
    return xml;
}

std::vector<std::string> Rows(const std::string& xml) {
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = xml.find("</row>", at)) != std::string::npos; at = end + 6) {
        rows.push_back(xml.substr(at, end + 6 - at));
    }
    return rows;
}

class Workbook {
public:
    explicit Workbook(const std::string& path) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        book = workbook_new_opt(path.c_str(), &options);
        header = workbook_add_format(book);
        format_set_bold(header);
        dateTime = Format("dd.mm.yyyy hh:mm:ss");
        flow = Format("0.000000");
        text = Format("@");
    }
    ~Workbook() { workbook_close(book); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* Sheet(const char* name) { return workbook_add_worksheet(book, name); }

    lxw_workbook* book;
    lxw_format *header, *dateTime, *flow, *text;

private:
    lxw_format* Format(const char* numberFormat) {
        lxw_format* format = workbook_add_format(book);
        format_set_num_format(format, numberFormat);
        return format;
    }
};

TEST(XlsxFrameRows, SameXmlAndDimensionAsTheLibrarysCellCalls) {
    TempDir dir;
    Workbook book(dir / "rows.xlsx");
    lxw_worksheet* expected = book.Sheet("cell calls");
    lxw_worksheet* actual = book.Sheet("rows");
    for (lxw_col_t c = 0; c < XlsxFrameRows::Columns; ++c) {
        worksheet_write_string(expected, 0, c, Header[c], book.header);
    }
    const auto rows = XlsxFrameRows::Open(actual, Header, book.header, book.dateTime, book.flow, book.text);
    ASSERT_NE(rows, nullptr);
    std::size_t k = 0;
    for (const std::uint32_t i : FrameNumbers) {
        const Case& c = Cases[k++ % std::size(Cases)];
        const lxw_row_t row = i + 1;
        worksheet_write_number(expected, row, 0, i, nullptr);
        if (c.serial) worksheet_write_number(expected, row, 1, *c.serial, book.dateTime);
        if (c.timeText) worksheet_write_string(expected, row, 1, c.timeText, book.text);
        if (c.flowText) {
            worksheet_write_string(expected, row, 2, c.flowText, nullptr);
        } else {
            worksheet_write_number(expected, row, 2, c.frame.flow, book.flow);
        }
        for (lxw_col_t w = 0; w < 3; ++w) worksheet_write_string(expected, row, 3 + w, c.words[w], book.text);
        worksheet_write_number(expected, row, 6, c.frame.unit, nullptr);
        ASSERT_TRUE(rows->Add(i, c.frame));
    }
    lxw_worksheet_write_single_row(expected);
    ASSERT_TRUE(rows->Finish());

    const std::string want = FileOf(expected), got = Inflated(FileOf(actual));
    const std::vector<std::string> wantRows = Rows(want), gotRows = Rows(got);
    ASSERT_EQ(gotRows.size(), std::size(FrameNumbers) + 1);
    ASSERT_EQ(gotRows.size(), wantRows.size());
    for (std::size_t r = 0; r < wantRows.size(); ++r) EXPECT_EQ(gotRows[r], wantRows[r]) << "row " << r;
    EXPECT_EQ(got, want);
    // What the library packs the rows by.
    EXPECT_TRUE(actual->optimize_rows_deflated);
    EXPECT_EQ(actual->optimize_rows_size, want.size());
    EXPECT_EQ(rows->XmlBytes(), want.size());
    EXPECT_EQ(actual->optimize_rows_crc,
              crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(want.data()), static_cast<uInt>(want.size())));
    const auto dimension = [](const lxw_worksheet* s) {
        return std::vector<std::uint32_t>{s->dim_rowmin, s->dim_rowmax, s->dim_colmin, s->dim_colmax};
    };
    EXPECT_EQ(dimension(actual), dimension(expected));
    // The rows written are refused to later cell calls.
    EXPECT_EQ(worksheet_write_number(actual, FrameNumbers[std::size(FrameNumbers) - 1] + 1, 0, 1.0, nullptr),
              LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
}

#ifndef _WIN32
// A file that refuses every byte: the rows fail once they reach it, from a
// row or at the end, with the system's reason.
TEST(XlsxFrameRows, RefusedWriteFailsWithTheSystemsReason) {
    const struct {
        std::uint32_t frames;
        bool addsAll;
    } cases[] = {{0, true}, {3, true}, {20'000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        TempDir dir;
        Workbook book(dir / "full.xlsx");
        lxw_worksheet* sheet = book.Sheet("rows");
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        // Every write reaches the device, none waits in the C library's buffer.
        std::setvbuf(full, nullptr, _IONBF, 0);
        std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = sheet->file = full;
        const auto rows = XlsxFrameRows::Open(sheet, Header, book.header, book.dateTime, book.flow, book.text);
        ASSERT_NE(rows, nullptr);
        bool added = true;
        for (std::uint32_t i = 0; i < c.frames && added; ++i) added = rows->Add(i, Cases[i % std::size(Cases)].frame);
        EXPECT_EQ(added, c.addsAll);
        if (added) {
            EXPECT_FALSE(rows->Finish());
        }
        EXPECT_EQ(errno, ENOSPC);
    }
}
#endif

}  // namespace
}  // namespace flowarc
