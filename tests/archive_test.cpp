/*
 * Checks ArchiveImage, which loads an archive file or byte span from offset zero, stops at
 * ArchiveLoadLimit and reads every later byte as zero. A failed load returns an ArchiveLoadError
 * whose ReasonText gives the cause, and a load refused because the file changed leaves the image
 * empty. ReadArchiveHeader takes the frame length and kind from the header. DecodeFrame and
 * DecodeFrames read little-endian fields at a frame's offsets, and a byte outside the frame or
 * past the loaded ones reads as zero.
 */
#include "archive/archive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "presenter/messages.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::MakeArchive;
using test::TempDir;
using test::WriteFileBytes;

// The span points into s, so it is valid only while that string lives unchanged.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Bytes numbered 1 to 100 put the first file byte at offset 0 and the last at 99, with a zero just
// past them; a successful load returns no error.
TEST(ArchiveImage, LoadsTheFileFromOffsetZeroAndZerosTheRest) {
    TempDir dir;
    std::string bytes(100, '\0');
    for (int i = 0; i < 100; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(i + 1);
    WriteFileBytes(dir / "a.bin", bytes);
    ArchiveImage image;
    ASSERT_FALSE(image.LoadArchiveFile(dir / "a.bin"));
    EXPECT_EQ(image.LoadedSize(), 100u);
    EXPECT_EQ(image.ByteAt(0), 1);
    EXPECT_EQ(image.ByteAt(99), 100);
    EXPECT_EQ(image.ByteAt(100), 0);
}

// The oversize file loads without error, but only up to the limit, and the image's last byte,
// beyond the limit, reads zero.
TEST(ArchiveImage, FileOverTheLimitLoadsItsFirst33554431Bytes) {
    TempDir dir;
    std::string bytes(ArchiveLoadLimit + 10, '\x5A');
    WriteFileBytes(dir / "big.bin", bytes);
    ArchiveImage image;
    ASSERT_FALSE(image.LoadArchiveFile(dir / "big.bin"));
    EXPECT_EQ(image.LoadedSize(), ArchiveLoadLimit);
    EXPECT_EQ(image.ByteAt(ArchiveLoadLimit - 1), 0x5A);
    EXPECT_EQ(image.ByteAt(ArchiveImageSize - 1), 0);
}

// MakeArchive with no frames gives only the 129-byte header. Frame 0, at offsets 129 to 256, must
// decode to zeros although the first load filled those bytes with 0x77.
TEST(ArchiveImage, ShortArchiveAfterALongOneShowsNoneOfTheLongOne) {
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(std::string(5000, '\x77')));
    image.LoadArchiveBytes(Bytes(MakeArchive(128, {}, 'k')));  // 129 bytes
    EXPECT_EQ(image.ByteAt(128), 0);
    EXPECT_EQ(image.ByteAt(129), 0);
    EXPECT_EQ(image.ByteAt(4999), 0);
    const FrameRecord r = image.DecodeFrame(0, 128);
    EXPECT_EQ(r.Hour, 0);
    EXPECT_EQ(r.unit, 0);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.flow), 0u);
}

// A missing path, a folder and a device each give their own reason, though the image held a valid
// archive beforehand.
TEST(ArchiveImage, FailedLoadReportsTheReasonAndKeepsNothingStale) {
    TempDir dir;
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(MakeArchive(32, {FrameBytes{}}, 'k')));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir / "missing.bin", "нет такого файла или папки"},
        {test::Utf8(dir.path()), "это папка, а не файл"},
#ifdef _WIN32
        {"NUL", "это не обычный файл (канал, устройство или сокет)"},
#else
        {"/dev/null", "это не обычный файл (канал, устройство или сокет)"},
#endif
    };
    for (const auto& c : cases) {
        const auto error = image.LoadArchiveFile(c.path);
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(ReasonText(*error), c.reason) << c.path;
    }
}

// The hook is handed ChangeBeforeRead, a plain function that forwards to this global, so each case
// can install a capturing lambda.
std::function<void(const std::string&)> changeBeforeRead;
void ChangeBeforeRead(const std::string& path) { changeBeforeRead(path); }

// A file is read to the size it had when opened: one that ends before it
// (cut, or rewritten, while it was read) is refused and leaves the image
// empty; one that grows meanwhile gives the bytes it had.
TEST(ArchiveImage, FileThatChangesWhileItIsReadIsRefused) {
    namespace fs = std::filesystem;
    // Builds 100 frames whose first byte, the hour, is 7; the file is 32 × 101 + 1 = 3,233 bytes.
    const std::string archive = MakeArchive(32, std::vector<FrameBytes>(100, FrameBytes{7}));
    const struct {
        const char* name;
        std::function<void(const std::string&)> change;
        bool refused;
    } cases[] = {
        {"cut by half", [&](const std::string& p) { fs::resize_file(test::PathOf(p), archive.size() / 2); }, true},
        {"emptied", [](const std::string& p) { fs::resize_file(test::PathOf(p), 0); }, true},
        {"one byte short", [&](const std::string& p) { fs::resize_file(test::PathOf(p), archive.size() - 1); }, true},
        {"grown", [&](const std::string& p) { fs::resize_file(test::PathOf(p), archive.size() + 4096); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "a.bin";
        WriteFileBytes(path, archive);
        ArchiveImage image;
        // 5,000 bytes already sit in the image, so a refused load must clear them rather than
        // leave them readable.
        image.LoadArchiveBytes(Bytes(std::string(5000, 'k')));
        changeBeforeRead = c.change;
        SetArchiveSizedHookForTesting(ChangeBeforeRead);
        const auto error = image.LoadArchiveFile(path);
        // The hook is removed right after the load so that later loads see their files unchanged.
        SetArchiveSizedHookForTesting(nullptr);
        if (!c.refused) {
            ASSERT_FALSE(error) << ReasonText(*error);
            // The file grew by 4,096 bytes, but the load keeps the earlier size, ending with frame
            // 99 at offsets 3,201 to 3,232.
            EXPECT_EQ(image.LoadedSize(), archive.size());
            EXPECT_EQ(image.DecodeFrame(99, 32).Hour, 7);
            continue;
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(error->stage, ArchiveLoadError::Stage::Changed);
        // The message carries the path; the image then holds nothing, with no bytes loaded and a
        // header kind of 0.
        EXPECT_EQ(ArchiveLoadFailedText(path, *error),
                  "Не удалось прочитать архивный файл \"" + path + "\": файл изменился во время чтения");
        EXPECT_EQ(image.LoadedSize(), 0u);
        EXPECT_EQ(image.ReadArchiveHeader().ArchiveKind, 0);
    }
}

#ifndef _WIN32
// Opening a FIFO for reading normally blocks until a writer opens it, so this test would hang if
// the load waited.
TEST(ArchiveImage, FifoFailsAtOnceWithoutWaitingForAWriter) {
    TempDir dir;
    const std::string fifo = dir / "pipe.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ArchiveImage image;
    const auto error = image.LoadArchiveFile(fifo);
    ASSERT_TRUE(error);
    EXPECT_EQ(ReasonText(*error), "это не обычный файл (канал, устройство или сокет)");
}
#endif

TEST(ArchiveImage, NonAsciiFileNameLoads) {
    // On Windows the name must go through the wide API, whatever the code page.
    TempDir dir;
    // One UTF-8 name mixes Cyrillic, Greek, the numero sign and an em dash; the header kind and
    // frame 0's hour show that the bytes were read.
    const std::string path = dir / "архив №1 — αρχείο.bin";
    WriteFileBytes(path, MakeArchive(32, {FrameBytes{1}}));
    ArchiveImage image;
    ASSERT_FALSE(image.LoadArchiveFile(path));
    EXPECT_EQ(image.ReadArchiveHeader().ArchiveKind, 'k');
    EXPECT_EQ(image.DecodeFrame(0, 32).Hour, 1);
}

TEST(ArchiveHeader, FrameLengthAndKind) {
    // Header bytes 2 and 3 hold the frame length, little-endian, and byte 18 holds the kind: 0x80,
    // 0x00 gives 128; 0x34, 0x12 gives 0x1234 = 4,660.
    std::string bytes(19, '\0');
    bytes[2] = '\x80';
    bytes[18] = 'k';
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(bytes));
    EXPECT_EQ(image.ReadArchiveHeader().FrameLength, 128);
    EXPECT_EQ(image.ReadArchiveHeader().ArchiveKind, 'k');
    bytes[2] = '\x34';
    bytes[3] = '\x12';
    image.LoadArchiveBytes(Bytes(bytes));
    EXPECT_EQ(image.ReadArchiveHeader().FrameLength, 0x1234);
}

TEST(DecodeFrame, FieldsAtTheirOffsetsLittleEndian) {
    // The fields are hour, minute, second, day, month, year, flow bits, both error words, state
    // and unit. All-ones flow bits make a NaN with its sign set, which checks that the bits pass
    // unaltered.
    FrameBytes f{12, 7, 13, 25, 13, 0, 0xFFFFFFFF, 0x1234, 0x001A, 0xABCD, 3};
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(MakeArchive(128, {FrameBytes{}, f})));
    const FrameRecord r = image.DecodeFrame(1, 128);  // offsets 257 to 384
    EXPECT_EQ(r.Hour, 12);
    EXPECT_EQ(r.Min, 7);
    EXPECT_EQ(r.Sec, 13);
    EXPECT_EQ(r.Day, 25);
    EXPECT_EQ(r.Month, 13);  // taken as stored
    EXPECT_EQ(r.Year, 0);
    EXPECT_TRUE(std::isnan(r.flow));
    EXPECT_TRUE(std::signbit(r.flow));
    EXPECT_EQ(r.errorHigh, 0x1234);
    EXPECT_EQ(r.errorLow, 0x001A);
    EXPECT_EQ(r.state, 0xABCD);
    EXPECT_EQ(r.unit, 3);
}

TEST(DecodeFrame, FramesStartOneBytePastEachMultipleOfTheLength) {
    // Mark the first byte of frames 0 and 131,070 for L = 128 and L = 255.
    for (std::uint16_t L : {std::uint16_t{128}, std::uint16_t{255}}) {
        // With L = 255 the buffer is 255 × 131,072 + 1 = 33,423,361 bytes, inside the load limit.
        // Frame 131,070 starts at L × 131,071 + 1, and its last byte is L × 131,072.
        std::string bytes(std::size_t{L} * 131'072 + 1, '\0');
        bytes[std::size_t{L} + 1] = 1;
        bytes[std::size_t{L} * 131'071 + 1] = 2;
        bytes[std::size_t{L} * 131'072] = 3;  // last byte of the last frame
        ArchiveImage image;
        image.LoadArchiveBytes(Bytes(bytes));
        EXPECT_EQ(image.DecodeFrame(0, L).Hour, 1) << L;
        EXPECT_EQ(image.DecodeFrame(131'070, L).Hour, 2) << L;
    }
}

TEST(DecodeFrame, InfinityFromItsBytes) {
    FrameBytes f;
    // 0x7F800000 is the IEEE 754 single-precision pattern of positive infinity.
    f.flowBits = 0x7F800000;
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(MakeArchive(20, {f})));
    EXPECT_EQ(image.DecodeFrame(0, 20).flow, INFINITY);
}

TEST(DecodeFrame, FieldsPastAShortFrameReadAsZero) {
    // L = 10: the frame holds Hour to Year and half the flow; the next
    // frame's bytes must not leak into the rest.
    std::string bytes(200, '\xEE');
    bytes[2] = 10;
    bytes[3] = 0;
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(bytes));
    // Frame 0 spans offsets 11 to 20. Hour to year take 8 bytes, and the flow gets only its two
    // low bytes, so the flow bits read 0xEEEE. Every later field is zero, although byte 21 onward
    // holds 0xEE.
    const FrameRecord r = image.DecodeFrame(0, 10);
    EXPECT_EQ(r.Hour, 0xEE);
    EXPECT_EQ(r.Year, 0xEEEE);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(r.flow), 0xEEEEu);
    EXPECT_EQ(r.errorHigh, 0);
    EXPECT_EQ(r.unit, 0);

    // A length of 0 gives an empty frame, so it decodes as zeros.
    const FrameRecord none = image.DecodeFrame(5, 0);
    EXPECT_EQ(none.Hour, 0);
    EXPECT_EQ(none.Year, 0);
}

// The batch read of every frame against the one-frame read, where the
// frames are whole, where the last is cut short, and for lengths under 20.
TEST(DecodeFrame, ManyAtOnceAsEachAlone) {
    const struct {
        std::uint16_t length;
        std::size_t bytes;
    } cases[] = {{64, 64 * 7 + 1}, {64, 64 * 7 - 9}, {20, 20 * 9 + 5}, {10, 10 * 12}, {25, 25 * 4 + 13}};
    for (const auto& c : cases) {
        std::string bytes(c.bytes, '\0');
        // The pattern k × 37 + 11 differs between neighbouring bytes, so a field read from a wrong
        // offset shows.
        for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 37 + 11);
        ArchiveImage image;
        image.LoadArchiveBytes(Bytes(bytes));
        std::vector<FrameRecord> many(9);
        image.DecodeFrames(0, c.length, many);
        for (std::uint32_t i = 0; i < many.size(); ++i) {
            const FrameRecord one = image.DecodeFrame(i, c.length);
            const FrameRecord& r = many[i];
            // Flow is compared by its bits, since a NaN never equals itself.
            const auto fields = [](const FrameRecord& f) {
                return std::tuple(f.Hour, f.Min, f.Sec, f.Day, f.Month, f.Year,
                                  std::bit_cast<std::uint32_t>(f.flow), f.errorHigh, f.errorLow,
                                  f.state, f.unit);
            };
            EXPECT_EQ(fields(r), fields(one)) << "L = " << c.length << ", " << c.bytes << " bytes, frame " << i;
        }
    }
}

TEST(DecodeFrame, FramesPastTheImageReadAsZero) {
    ArchiveImage image;
    image.LoadArchiveBytes(Bytes(std::string(ArchiveLoadLimit, '\x11')));
    // L = 256: frame 131,070 would end at 33,554,432; L = 65,535 passes 4 GiB.
    const FrameRecord edge = image.DecodeFrame(131'070, 256);
    EXPECT_EQ(edge.Hour, 0x11);
    // The unit word sits at offsets 33,554,195 and 33,554,196, inside the load, so it reads
    // 0x1111.
    EXPECT_EQ(edge.unit, 0x1111);
    // 65,535 × 131,071 + 1 is about 8.6 billion, far past the image, so every field reads zero.
    const FrameRecord far = image.DecodeFrame(131'070, 65'535);
    EXPECT_EQ(far.Hour, 0);
    EXPECT_EQ(far.unit, 0);
    // A frame that starts inside the image and runs past its end: bytes up to
    // the last loaded one count, the rest read as zero.
    const FrameRecord cut = image.DecodeFrame(1'766'021, 19);  // bytes 33,554,419 to 33,554,437
    EXPECT_EQ(cut.Hour, 0x11);
    // The frame starts at 19 × 1,766,022 + 1 = 33,554,419. Flow takes offsets 33,554,427 to
    // 33,554,430, the last loaded bytes; errorHigh begins at 33,554,431, the first byte past them.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(cut.flow), 0x11111111u);
    EXPECT_EQ(cut.errorHigh, 0);
}

}  // namespace
}  // namespace flowarc
