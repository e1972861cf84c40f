#include "icon_pictures.h"

#include <QBuffer>
#include <QPainter>
#include <QPen>

#include <cstdint>
#include <iterator>

namespace flowarc::pictures {
namespace {

void Append16(QByteArray& out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

void Append32(QByteArray& out, std::uint32_t value) {
    Append16(out, value & 0xFFFF);
    Append16(out, value >> 16);
}

// BITMAPINFOHEADER, the colours bottom-up as BGRA, then the AND mask (1 where
// transparent, rows padded to 32 bits); the header's height counts both.
QByteArray BitmapEntry(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int size = argb.width();
    const int maskRow = ((size + 31) / 32) * 4;
    QByteArray out;
    Append32(out, 40);
    Append32(out, static_cast<std::uint32_t>(size));
    Append32(out, static_cast<std::uint32_t>(2 * size));
    Append16(out, 1);
    Append16(out, 32);
    Append32(out, 0);  // BI_RGB
    Append32(out, static_cast<std::uint32_t>(size * size * 4 + maskRow * size));
    for (int i = 0; i < 4; ++i) Append32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < size; ++x) Append32(out, row[x]);
    }
    for (int y = size - 1; y >= 0; --y) {
        QByteArray bits(maskRow, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(argb.pixel(x, y)) == 0) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
        }
        out.append(bits);
    }
    return out;
}

QByteArray PngEntry(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG");
    return png;
}

}  // namespace

QImage DrawIcon(int size) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // Drawn on the 32-pixel grid and scaled. Up to 48 pixels without
    // antialiasing: the icon keeps to a handful of solid colours; larger, the
    // slopes of the wave would show their steps.
    p.setRenderHint(QPainter::Antialiasing, size > 48);
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(0, 128, 128), 2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(3, 28, 29, 28);
    p.drawLine(3, 4, 3, 28);
    p.setPen(QPen(QColor(220, 0, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPoint wave[] = {{5, 18}, {8, 18}, {11, 8}, {14, 24}, {17, 12}, {20, 20}, {23, 14}, {26, 18}, {29, 18}};
    p.drawPolyline(wave, static_cast<int>(std::size(wave)));
    return icon;
}

QByteArray IconFile(const std::vector<QImage>& images) {
    std::vector<QByteArray> entries;
    for (const QImage& image : images) entries.push_back(image.width() >= 256 ? PngEntry(image) : BitmapEntry(image));
    QByteArray out;
    Append16(out, 0);
    Append16(out, 1);  // an icon, not a cursor
    Append16(out, static_cast<unsigned>(images.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int size = images[i].width();
        // 0 stands for 256 in the one byte the directory has.
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append(static_cast<char>(size >= 256 ? 0 : size));
        out.append('\0');  // no palette
        out.append('\0');
        Append16(out, 1);   // planes
        Append16(out, 32);  // bits per pixel
        Append32(out, static_cast<std::uint32_t>(entries[i].size()));
        Append32(out, offset);
        offset += static_cast<std::uint32_t>(entries[i].size());
    }
    for (const QByteArray& entry : entries) out.append(entry);
    return out;
}

}  // namespace flowarc::pictures
