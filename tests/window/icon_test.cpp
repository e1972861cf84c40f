// The icon files committed under resources/ are what the icon's code draws,
// and the Windows icon file holds each size as Windows reads it.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "icon_pictures.h"

namespace {

using flowarc::pictures::DrawIcon;
using flowarc::pictures::IconFile;
using flowarc::pictures::IconSizes;

// Reads a file from FLOWARC_RESOURCES_DIR, or returns an empty array when it cannot be opened.
// ReadIconFile reports an empty array as "no icon file header", and QImage::fromData turns it into
// a null image, which fails the size assertion.
QByteArray ReadResource(const char* name) {
    QFile file(QString(FLOWARC_RESOURCES_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Byte, Le16 and Le32 build little-endian values from consecutive bytes; for example, the bytes 28
// 00 00 00 read as 40. They do not check bounds, so each caller first checks that the array is
// long enough.
unsigned Byte(const QByteArray& bytes, qsizetype at) { return static_cast<unsigned char>(bytes[at]); }
unsigned Le16(const QByteArray& bytes, qsizetype at) { return Byte(bytes, at) | Byte(bytes, at + 1) << 8; }
std::uint32_t Le32(const QByteArray& bytes, qsizetype at) { return Le16(bytes, at) | Le16(bytes, at + 2) << 16; }

// One image of an icon file. size is the directory's width. problem stays empty when the entry
// reads well. image is null when a bitmap is rejected before its pixels are read.
struct IconEntry {
    int size = 0;
    QImage image;
    QString problem;
};

// A 32-bit bitmap entry as Windows reads it: colours bottom-up, then the
// mask, whose 1 bits must be exactly the transparent pixels.
IconEntry ReadBitmap(const QByteArray& data, int size) {
    IconEntry entry{size, {}, {}};
    // Each mask row is padded to a multiple of 4 bytes: size 16 gives (16 + 31) / 32 * 4 = 4
    // bytes, and size 48 gives 8.
    const qsizetype maskRow = ((size + 31) / 32) * 4;
    // A 40-byte header, 4 bytes per pixel, then the mask rows. For size 16 that is 40 + 1024 + 64
    // = 1128 bytes; any other length is rejected before a byte is read.
    if (data.size() != 40 + size * size * 4 + maskRow * size) {
        entry.problem = QString("bitmap of %1 bytes").arg(data.size());
        return entry;
    }
    // Header size 40, the entry's width, twice its height (colour rows plus mask rows), one plane,
    // 32 bits per pixel, and compression 0.
    if (Le32(data, 0) != 40 || Le32(data, 4) != static_cast<std::uint32_t>(size) ||
        Le32(data, 8) != static_cast<std::uint32_t>(2 * size) || Le16(data, 12) != 1 || Le16(data, 14) != 32 ||
        Le32(data, 16) != 0) {
        entry.problem = "not a 32-bit BITMAPINFOHEADER of the entry's size";
        return entry;
    }
    entry.image = QImage(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        // Rows are stored bottom-up, so image row y comes from stored row size - 1 - y: for size
        // 16, y = 0 reads stored row 15.
        const qsizetype row = 40 + static_cast<qsizetype>(size - 1 - y) * size * 4;
        // The mask rows follow all the colour rows and are flipped the same way.
        const qsizetype mask = 40 + static_cast<qsizetype>(size) * size * 4 + (size - 1 - y) * maskRow;
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = Le32(data, row + x * 4);
            entry.image.setPixel(x, y, pixel);
            // The most significant bit comes first: x = 9 reads byte 1 shifted right by 7 - 1 = 6.
            const bool masked = (Byte(data, mask + x / 8) >> (7 - x % 8)) & 1;
            // Only the last mismatch is kept. The loop still runs to the end, so the image is
            // complete for SameImage.
            if (masked != (qAlpha(pixel) == 0)) entry.problem = QString("mask wrong at %1,%2").arg(x).arg(y);
        }
    }
    return entry;
}

// The entries of an icon file, in the directory's order.
std::vector<IconEntry> ReadIconFile(const QByteArray& file, QString* problem) {
    std::vector<IconEntry> entries;
    // The header's reserved word must be 0 and its type must be 1.
    if (file.size() < 6 || Le16(file, 0) != 0 || Le16(file, 2) != 1) {
        *problem = "no icon file header";
        return entries;
    }
    const unsigned count = Le16(file, 4);
    // Each directory entry takes 16 bytes after the 6-byte header.
    if (file.size() < 6 + 16 * count) {
        *problem = "directory cut short";
        return entries;
    }
    for (unsigned i = 0; i < count; ++i) {
        const qsizetype at = 6 + 16 * i;
        // 0 stands for 256 in the directory's one byte.
        const int width = Byte(file, at) ? static_cast<int>(Byte(file, at)) : 256;
        const int height = Byte(file, at + 1) ? static_cast<int>(Byte(file, at + 1)) : 256;
        const std::uint32_t length = Le32(file, at + 8), offset = Le32(file, at + 12);
        // The sum is taken in qsizetype, so a large offset plus length is compared with the file
        // size without wrapping in 32 bits.
        if (width != height || Le16(file, at + 4) != 1 || Le16(file, at + 6) != 32 ||
            static_cast<qsizetype>(offset) + length > file.size()) {
            *problem = QString("entry %1 is not a square 32-bit image inside the file").arg(i);
            // One bad entry discards the entries already read.
            return {};
        }
        const QByteArray data = file.mid(offset, length);
        // Data that starts with the PNG file signature is decoded as PNG and must be exactly width
        // by width. Anything else is read as a bitmap.
        if (data.startsWith("\x89PNG\r\n\x1a\n")) {
            IconEntry entry{width, QImage::fromData(data, "PNG"), {}};
            if (entry.image.size() != QSize(width, width)) entry.problem = "PNG of another size";
            entries.push_back(entry);
        } else {
            entries.push_back(ReadBitmap(data, width));
        }
    }
    return entries;
}

// Antialiased drawing may round a step differently with the processor's
// vector unit; the steps the icon is drawn in are far coarser.
::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected, int tolerance) {
    // Both images are converted to one format, so pixel() returns comparable values.
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
    const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != e.size()) return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
            // Each channel may differ by at most the tolerance. The first pixel outside it fails
            // the comparison and is named in the message.
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance) {
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << p
                                                     << ", drawn " << q;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Sizes up to 48 must match exactly; 64 and above may differ by 2 per channel.
int Tolerance(int size) { return size > 48 ? 2 : 0; }

TEST(Icon, WindowsIconFileHoldsEverySizeAsTheCodeDrawsIt) {
    QString problem;
    const std::vector<IconEntry> entries = ReadIconFile(ReadResource("flowarc.ico"), &problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // One entry for each size in IconSizes, in the same order, checked index by index below.
    ASSERT_EQ(entries.size(), std::size(IconSizes));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int size = IconSizes[i];
        SCOPED_TRACE(size);
        EXPECT_EQ(entries[i].size, size);
        EXPECT_TRUE(entries[i].problem.isEmpty()) << entries[i].problem.toStdString();
        EXPECT_TRUE(SameImage(entries[i].image, DrawIcon(size), Tolerance(size)));
    }
}

TEST(Icon, PngFilesAreTheCodesDrawingAtTheirSizes) {
    const struct {
        const char* file;
        int size;
    } cases[] = {{"flowarc-16.png", 16}, {"flowarc.png", 32}, {"flowarc-48.png", 48}, {"flowarc-256.png", 256}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QImage png = QImage::fromData(ReadResource(c.file), "PNG");
        ASSERT_EQ(png.size(), QSize(c.size, c.size));
        EXPECT_TRUE(SameImage(png, DrawIcon(c.size), Tolerance(c.size)));
    }
}

// Both top corners must be fully transparent, and at least one pixel must be exactly the wave's
// red and one exactly the axes' teal.
TEST(Icon, EveryImageIsTheWaveformOnTransparentGround) {
    for (const int size : IconSizes) {
        SCOPED_TRACE(size);
        const QImage icon = DrawIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(icon.pixel(size - 1, 0)), 0);
        bool red = false, teal = false;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                red = red || icon.pixel(x, y) == qRgb(220, 0, 0);
                teal = teal || icon.pixel(x, y) == qRgb(0, 128, 128);
            }
        }
        EXPECT_TRUE(red) << "the wave";
        EXPECT_TRUE(teal) << "the axes";
    }
}

// The file's own reader above against a file it did not come from.
TEST(Icon, IconFileOfImagesReadsBackAsThem) {
    QImage dot(16, 16, QImage::Format_ARGB32);
    dot.fill(Qt::transparent);
    dot.setPixel(3, 5, qRgba(10, 20, 30, 255));
    // Column 15 exercises the last bit of the second mask byte (15 / 8 = 1, shift 7 - 7 = 0).
    // Alpha 128 is not 0, so its mask bit must stay clear.
    dot.setPixel(15, 0, qRgba(200, 100, 50, 128));
    // 256 fits the directory's one byte only as 0, so this entry passes only if the reader maps 0
    // back to 256.
    QImage big(256, 256, QImage::Format_ARGB32);
    // A nonzero alpha of 4 leaves every mask bit clear.
    big.fill(qRgba(1, 2, 3, 4));
    QString problem;
    const std::vector<IconEntry> entries = ReadIconFile(IconFile({dot, big}), &problem);
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].problem.isEmpty()) << entries[0].problem.toStdString();
    // Tolerance 0: the written file must read back pixel for pixel.
    EXPECT_TRUE(SameImage(entries[0].image, dot, 0));
    EXPECT_TRUE(SameImage(entries[1].image, big, 0));
}

}  // namespace
