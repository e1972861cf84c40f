/*
 * Tests of the text table export. BufferedStream must keep its first error and write in aligned
 * blocks. The two header lines and the frame lines must have exact bytes, including the CR added
 * by the stream's LF translation. The six-digit routine is checked over its whole range, along
 * with the file names an export takes. Expected frame lines come from the reference
 * FrameLineInFile. The CP1251 header is turned into UTF-8 for comparison with MultiByteToWideChar
 * on Windows and iconv elsewhere.
 */
#include "output/text_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <random>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif
#include <vector>

#include "run/conversion_run.h"
#include "text/digits.h"
#include "output_reference.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::MakeArchive;
using test::TableLines;
using reference::FrameLineInFile;
using reference::InFile;

#ifdef _WIN32
std::string Cp1251ToUtf8(const std::string& in) {
    const int inSize = static_cast<int>(in.size());
    // Each CP1251 byte becomes one UTF-16 unit and at most three UTF-8 bytes, so buffers of the
    // input's size and of four times it are enough; both are cut to the length written.
    std::wstring wide(in.size(), L'\0');
    wide.resize(static_cast<std::size_t>(MultiByteToWideChar(1251, 0, in.data(), inSize, wide.data(), inSize)));
    std::string out(in.size() * 4, '\0');
    out.resize(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                            out.data(), static_cast<int>(out.size()), nullptr,
                                                            nullptr)));
    return out;
}
#else
std::string Cp1251ToUtf8(const std::string& in) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string out(in.size() * 4, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data();
    std::size_t dstLeft = out.size();
    EXPECT_NE(iconv(cd, &src, &srcLeft, &dst, &dstLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    // dstLeft is the space iconv left unused, so the output is trimmed by it.
    out.resize(out.size() - dstLeft);
    return out;
}
#endif

TEST(BufferedStream, KeepsTheFirstErrorAndStopsWriting) {
    // The sink takes no bytes, so the first write fails; that write is forced by a 128 KiB Put
    // larger than the buffer. The later Put and the 5000 frame lines never reach the sink, as the
    // single write shows, and Close returns that first error.
    test::FullDiskSink sink(0);
    BufferedStream stream(sink);
    stream.Put(std::string(1 << 17, 'x'));  // more than the buffer: forces a write
    EXPECT_TRUE(stream.Failed());
    stream.Put(std::string(1 << 17, 'y'));
    for (std::uint32_t i = 0; i < 5000; ++i) WriteFrameLine(stream, i, FrameRecord{});
    const auto error = stream.Close();
    ASSERT_TRUE(error);
    EXPECT_EQ(ReasonText(*error), "на диске нет места");
    EXPECT_EQ(sink.writes, 1);
}

TEST(BufferedStream, WritesWholeAlignedBlocksButTheLast) {
    // The header lines, then the frame lines: the file grows by one size of
    // whole 4 KiB blocks until the last write.
    class SizesSink final : public TableSink {
    public:
        std::optional<FileError> Write(const char* data, std::size_t size) override {
            bytes.append(data, size);
            sizes.push_back(size);
            return std::nullopt;
        }
        std::string bytes;
        std::vector<std::size_t> sizes;
    } sink;
    std::string expected = std::string(TableHeaderLine1) + std::string(TableHeaderLine2);
    {
        TextTableWriter writer(sink);
        writer.Begin(ArchiveImage(), 0);
        for (std::uint32_t i = 0; i < 20'000; ++i) {
            FrameRecord r;
            // The cast gives Sec the value i modulo 256, and the flow steps by 0.37, so the lines
            // vary in length.
            r.Sec = static_cast<std::uint8_t>(i);
            r.flow = static_cast<float>(i) * 0.37f;
            writer.WriteFrame(i, r);
            expected += FrameLineInFile(i, r);
        }
        // Finish returns an error only on failure; the writer's scope ends before the sizes are
        // examined.
        ASSERT_FALSE(writer.Finish());
    }
    ASSERT_GT(sink.sizes.size(), 3u);
    // Every write but the last must be the same size and a multiple of 4096.
    for (std::size_t n = 0; n + 1 < sink.sizes.size(); ++n) {
        EXPECT_EQ(sink.sizes[n], sink.sizes[0]) << n;
        EXPECT_EQ(sink.sizes[n] % 4096, 0u) << n;
    }
    // EXPECT_TRUE, rather than EXPECT_EQ, keeps a failure from printing two strings of about a
    // megabyte each.
    EXPECT_TRUE(sink.bytes == expected);
}

TEST(TableHeader, BytesInTheFile) {
    // Line 1 as its text stream is handed it: 138 bytes, 139 in the file.
    const std::string_view handed1 =
        "Frame \t Year \t Month \t Day \t Hour \t Min \t Sec \t izm_flow_v \t izm_flow_v_err_hi \t "
        "izm_flow_v_err_lo \t izm_flow_v_state \t izm_flow_v_unit \r\n";
    ASSERT_EQ(handed1.size(), 138u);
    EXPECT_EQ(TableHeaderLine1, InFile(handed1));
    const std::string file = std::string(TableHeaderLine1) + std::string(TableHeaderLine2);
    ASSERT_EQ(file.size(), 139u + 124u);
    EXPECT_EQ(file.substr(0, 139),
              "Frame \t Year \t Month \t Day \t Hour \t Min \t Sec \t izm_flow_v \t izm_flow_v_err_hi \t "
              "izm_flow_v_err_lo \t izm_flow_v_state \t izm_flow_v_unit \r\r\n");
    // Bytes 135 to 138 and bytes 259 to 262 are each line's space, CR, CR and LF.
    EXPECT_EQ(file.substr(135, 4), "\x20\x0D\x0D\x0A");
    EXPECT_EQ(file.substr(259, 4), "\x20\x0D\x0D\x0A");
    EXPECT_EQ(Cp1251ToUtf8(file.substr(139)),
              "Кадр \t Год \t Месяц \t День \t Час \t Минута \t Секунда \t Расход объемный \t Ошибкак старш. \t "
              "Ошибка младш. \t Статус \t Единицы \r\r\n");
}

TEST(FrameLine, DocumentedExampleIs56Bytes) {
    FrameRecord r;
    r.Year = 2020;
    r.Month = 9;
    r.Day = 25;
    r.Hour = 12;
    r.Min = 7;
    r.Sec = 13;
    r.flow = 1.5f;
    r.errorLow = 0x1A;
    r.state = 0xABCD;
    r.unit = 3;
    const std::string line = FrameLineInFile(0, r);
    // Fields are separated by tab and space. The flow has six decimals, errors and state are
    // lowercase hex, and unit is decimal. Counting 2+6+3+4+4+3+4+10+3+4+6+2+2+3 gives the 56
    // bytes.
    EXPECT_EQ(line, "0\t 2020\t 9\t 25\t 12\t 7\t 13\t 1.500000\t 0\t 1a\t abcd\t 3  \r\n\r");
    EXPECT_EQ(line.size(), 56u);
}

TEST(FrameLine, AllZeroFrameIs46Bytes) {
    const std::string line = FrameLineInFile(1, FrameRecord{});
    EXPECT_EQ(line, "1\t 0\t 0\t 0\t 0\t 0\t 0\t 0.000000\t 0\t 0\t 0\t 0  \r\n\r");
    EXPECT_EQ(line.size(), 46u);
}

TEST(FrameLine, FieldsAtTheirWidestAndHexWithoutPadding) {
    FrameRecord r;
    r.Year = 65535;
    r.Month = 255;
    r.Day = 13;
    r.Hour = 99;
    r.Min = 0;
    r.Sec = 255;
    // Sign bit set, exponent all ones and mantissa zero make negative infinity, which the line
    // prints as -INF.
    r.flow = std::bit_cast<float>(0xFF800000u);
    r.errorHigh = 0xFFFF;
    // 0x000A prints as a single a, because hex fields have no leading zeros.
    r.errorLow = 0x000A;
    r.state = 0x8001;
    r.unit = 65535;
    EXPECT_EQ(FrameLineInFile(4294967295u, r),
              "4294967295\t 65535\t 255\t 13\t 99\t 0\t 255\t -INF\t ffff\t a\t 8001\t 65535  \r\n\r");
}

TEST(Digits, SixDigitsOfEveryValueBelowAMillion) {
    // The digits come from fixed-point multiplications whose error must never
    // reach a digit: every value, against plain division.
    for (std::uint32_t v = 0; v < 1'000'000; ++v) {
        char got[6];
        digits::SixDigits(got, v);
        char expected[6];
        // The expected digits fill from the right, with one division by 10 for each digit.
        for (std::uint32_t n = 0, rest = v; n < 6; ++n, rest /= 10) expected[5 - n] = static_cast<char>('0' + rest % 10);
        ASSERT_EQ(std::string_view(got, 6), std::string_view(expected, 6)) << v;
    }
}

TEST(FrameLine, IntegerFieldsAtEveryLength) {
    // Either side of every change of length, decimal and hexadecimal, against
    // the line template itself.
    std::vector<std::uint32_t> values = {0, 4294967295u};
    // Takes values either side of each power of 10 up to 10^9; p is 64-bit, so 10^9 * 10 stays
    // exact and ends the loop.
    for (std::uint64_t p = 10; p <= 1000000000; p *= 10) values.insert(values.end(), {std::uint32_t(p - 1), std::uint32_t(p)});
    // Takes values either side of 16, 256, 4096 and 65536 for the hex fields.
    for (std::uint32_t p = 16; p <= 65536; p *= 16) values.insert(values.end(), {p - 1, p});
    for (const std::uint32_t v : values) {
        // Values are narrowed to each field's width, so 65536 gives 0 in the 16-bit fields and 256
        // gives 0 in the 8-bit ones.
        const auto v16 = static_cast<std::uint16_t>(v > 65535 ? v % 65536 : v);
        const auto v8 = static_cast<std::uint8_t>(v > 255 ? v % 256 : v);
        FrameRecord r;
        r.Year = v16;
        r.Month = r.Day = r.Hour = r.Min = r.Sec = v8;
        r.flow = 1.5f;
        r.errorHigh = r.errorLow = r.state = r.unit = v16;
        char expected[FrameLineMaxLength];
        std::snprintf(expected, sizeof expected, "%u\t %u\t %u\t %u\t %u\t %u\t %u\t 1.500000\t %x\t %x\t %x\t %u  \r\n\r", v,
                      unsigned{v16}, unsigned{v8}, unsigned{v8}, unsigned{v8}, unsigned{v8}, unsigned{v8}, unsigned{v16},
                      unsigned{v16}, unsigned{v16}, unsigned{v16});
        EXPECT_EQ(FrameLineInFile(v, r), expected) << v;
    }
}

TEST(FrameLine, KeptTextsAndTheDirectPathGiveTheTemplatesBytes) {
    // An export keeps the texts of fields that repeat from frame to frame and
    // writes past the stream's LF translation. Fields that stay or change in
    // every mix, numbers that count on or jump, lines at every place in the
    // buffer: the bytes must be the translated template's, line by line.
    std::mt19937 random(7);
    // Returns the top n bits of a 32-bit draw, a value below 2^n.
    auto bits = [&](int n) { return static_cast<std::uint32_t>(random()) >> (32 - n); };
    MemoryTableSink kept, direct;
    std::string translated;
    {
        TextTableWriter writer(kept);
        BufferedStream directStream(direct);
        FrameRecord r;
        std::uint32_t i = 0;
        for (std::uint32_t n = 0; n < 40'000; ++n) {
            if (bits(2) == 0) {
                // Shifting right by 0 to 15 bits spreads the values over every length of the
                // field.
                r.Year = static_cast<std::uint16_t>(bits(16) >> bits(4));
                r.Month = static_cast<std::uint8_t>(bits(8));
                r.Day = static_cast<std::uint8_t>(bits(8));
            }
            if (bits(2) == 0) r.Hour = static_cast<std::uint8_t>(bits(8));
            if (bits(2) == 0) r.Min = static_cast<std::uint8_t>(bits(8));
            r.Sec = static_cast<std::uint8_t>(bits(8));
            // Every exponent, NaNs and infinities included.
            r.flow = std::bit_cast<float>(bits(32));
            if (bits(2) == 0) {
                r.errorHigh = static_cast<std::uint16_t>(bits(16) >> bits(4));
                r.errorLow = static_cast<std::uint16_t>(bits(16) >> bits(4));
            }
            if (bits(2) == 0) r.state = static_cast<std::uint16_t>(bits(16) >> bits(4));
            if (bits(2) == 0) r.unit = static_cast<std::uint16_t>(bits(16) >> bits(4));
            // Mostly the next number, past every carry; now and then a jump.
            i = bits(4) == 0 ? bits(32) >> bits(5) : i + 1;
            writer.WriteFrame(i, r);
            WriteFrameLine(directStream, i, r);
            translated += FrameLineInFile(i, r);
        }
        EXPECT_FALSE(writer.Finish());
        EXPECT_FALSE(directStream.Close());
    }
    // The output is over 1 MiB, so the buffer fills and flushes many times.
    ASSERT_GT(translated.size(), std::size_t{1} << 20);  // many times the buffer
    for (const std::string* bytes : {&kept.bytes, &direct.bytes}) {
        // On a mismatch, the code backs up to the last line end before it and shows 120 bytes from
        // that line, not megabytes of text.
        const auto differ = std::mismatch(bytes->begin(), bytes->end(), translated.begin(), translated.end());
        const auto at = static_cast<std::size_t>(differ.first - bytes->begin());
        const std::size_t end = translated.rfind("\r\n\r", at);
        const std::size_t line = end == std::string::npos ? 0 : end;
        EXPECT_EQ(bytes->substr(line, 120), translated.substr(line, 120)) << (bytes == &kept.bytes ? "kept" : "direct");
    }
}

TEST(TextPath, ChangeFileExtRule) {
    const struct {
        const char* archive;
        const char* text;
    } cases[] = {
        {"a.bin", "a.txt"},
        {"a", "a.txt"},
        {"a.", "a.txt"},
        {"a.b.c", "a.b.txt"},
        {"C:\\my.dir\\arch", "C:\\my.dir\\arch.txt"},
        {"C:\\logs\\.arc", "C:\\logs\\.txt"},
        {"C:\\logs\\arch.TXT", "C:\\logs\\arch.txt"},
        {"D:\\logs\\arch.bin", "D:\\logs\\arch.txt"},
        {"C:arch", "C:arch.txt"},
        {"/data/logs.2020/arch", "/data/logs.2020/arch.txt"},
        {"/data/logs.2020/arch.bin", "/data/logs.2020/arch.txt"},
        {"/data/arch.txt", "/data/arch.txt"},
        {"архив.дата/журнал", "архив.дата/журнал.txt"},
        {"", ".txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextPathFor(c.archive), c.text) << c.archive;
}

TEST(OutputPath, InAnOutputFolderNamedAsBesideTheArchive) {
#ifdef _WIN32
    const char* const out = "E:\\out";
    const char* const sep = "\\";
#else
    const char* const out = "/out";
    const char* const sep = "/";
#endif
    const struct {
        std::string folder, archive, path;
    } cases[] = {
        {"", "/data/arch.bin", "/data/arch.csv"},
        {out, "/data/arch.bin", std::string(out) + sep + "arch.csv"},
        {std::string(out) + sep, "D:\\logs\\arch", std::string(out) + sep + "arch.csv"},
        {out, "C:arch.x", std::string(out) + sep + "arch.csv"},
        {out, "журнал.дата", std::string(out) + sep + "журнал.csv"},
        {"папка", "a/.hidden", std::string("папка") + sep + ".csv"},
    };
    // An empty folder keeps the output beside the archive. Otherwise the archive's name without
    // its extension goes into the folder after the platform's separator, not doubled when the
    // folder already ends with one. The archive's own folder is cut off at \, / or a drive's
    // colon.
    for (const auto& c : cases) EXPECT_EQ(OutputPathIn(c.folder, c.archive, ".csv"), c.path) << c.folder << " " << c.archive;
}

TEST(Table, WholeExportOfASmallArchive) {
    test::FrameBytes f;
    f.year = 2020;
    f.month = 9;
    f.day = 25;
    f.hour = 12;
    f.min = 7;
    f.sec = 13;
    f.flowBits = std::bit_cast<std::uint32_t>(1.5f);
    f.errorLow = 0x1A;
    f.state = 0xABCD;
    f.unit = 3;
    ArchiveImage image;
    const std::string archive = MakeArchive(24, {f, f});
    image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()});
    MemoryTableSink sink;
    TextTableWriter writer(sink);
    test::RecordingView view;
    WriteOutput(image, 24, writer, view);
    ASSERT_FALSE(writer.Finish());

    const auto lines = TableLines(sink.bytes);
    // The export writes FrameCount frame lines whatever the archive holds. Frames past its two are
    // zero lines, and the last is numbered 131070, with frames counted from 0.
    ASSERT_EQ(lines.size(), 2u + FrameCount);
    EXPECT_EQ(lines[2], "0\t 2020\t 9\t 25\t 12\t 7\t 13\t 1.500000\t 0\t 1a\t abcd\t 3  \r\n\r");
    EXPECT_EQ(lines[3], "1\t 2020\t 9\t 25\t 12\t 7\t 13\t 1.500000\t 0\t 1a\t abcd\t 3  \r\n\r");
    EXPECT_EQ(lines[4], "2\t 0\t 0\t 0\t 0\t 0\t 0\t 0.000000\t 0\t 0\t 0\t 0  \r\n\r");
    EXPECT_EQ(lines.back(), "131070\t 0\t 0\t 0\t 0\t 0\t 0\t 0.000000\t 0\t 0\t 0\t 0  \r\n\r");
    // The table ends with the last frame line's CR LF CR and nothing after it.
    EXPECT_EQ(sink.bytes.substr(sink.bytes.size() - 3), "\r\n\r");
}

}  // namespace
}  // namespace flowarc
