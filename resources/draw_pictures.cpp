// Draws the window's pictures from code into a folder: the flow meter
// photograph (flow_meter.jpg, written with libjpeg), the window icon as PNG at
// each size (flowarc.png of 32 pixels, flowarc-16.png, -48, -256) and the
// Windows icon file of all of them (flowarc.ico).
// Usage: draw_pictures FOLDER

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <QFile>
#include <QString>

#include <cstdio>
#include <vector>

#include <jpeglib.h>

#include "icon_pictures.h"

namespace {

constexpr int PhotoWidth = 530;
constexpr int PhotoHeight = 440;

QLinearGradient Steel(double y0, double y1, QColor light, QColor dark) {
    QLinearGradient g(0, y0, 0, y1);
    g.setColorAt(0.0, dark);
    g.setColorAt(0.3, light);
    g.setColorAt(0.55, light.darker(115));
    g.setColorAt(1.0, dark.darker(130));
    return g;
}

// Seven-segment digits keep the drawing independent of the fonts installed.
void DrawDigit(QPainter& p, int digit, double x, double y, double w, double h) {
    static const unsigned char Segments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const double t = w * 0.22;
    const double half = h / 2;
    const QRectF bars[7] = {
        {x + t, y, w - 2 * t, t},                       // a
        {x + w - t, y + t * 0.6, t, half - t * 0.9},    // b
        {x + w - t, y + half + t * 0.3, t, half - t * 0.9},  // c
        {x + t, y + h - t, w - 2 * t, t},               // d
        {x, y + half + t * 0.3, t, half - t * 0.9},     // e
        {x, y + t * 0.6, t, half - t * 0.9},            // f
        {x + t, y + half - t / 2, w - 2 * t, t},        // g
    };
    for (int s = 0; s < 7; ++s) {
        if (Segments[digit] & (1 << s)) p.drawRect(bars[s]);
    }
}

void DrawFlange(QPainter& p, double x, double width, double cy, double height) {
    const QRectF r(x, cy - height / 2, width, height);
    p.setPen(QPen(QColor(70, 74, 80), 1.5));
    p.setBrush(Steel(r.top(), r.bottom(), QColor(214, 218, 224), QColor(110, 116, 124)));
    p.drawRoundedRect(r, 3, 3);
    // Bolt heads and studs above and below the pipe.
    for (double by : {r.top() + 16, r.bottom() - 16}) {
        p.setBrush(QColor(80, 84, 90));
        p.drawRect(QRectF(x - 6, by - 4, width + 12, 8));
        p.setBrush(Steel(by - 7, by + 7, QColor(236, 238, 240), QColor(120, 124, 130)));
        p.drawRect(QRectF(x - 12, by - 7, 8, 14));
        p.drawRect(QRectF(x + width + 4, by - 7, 8, 14));
    }
}

QImage DrawFlowMeter() {
    QImage image(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient wall(0, 0, 0, 360);
    wall.setColorAt(0, QColor(196, 204, 210));
    wall.setColorAt(1, QColor(150, 160, 168));
    p.fillRect(0, 0, PhotoWidth, 360, wall);
    p.setPen(QPen(QColor(140, 150, 158), 1));
    for (int y = 40; y < 360; y += 80) p.drawLine(0, y, PhotoWidth, y);
    QLinearGradient floor(0, 360, 0, PhotoHeight);
    floor.setColorAt(0, QColor(104, 104, 100));
    floor.setColorAt(1, QColor(70, 70, 68));
    p.fillRect(0, 360, PhotoWidth, PhotoHeight - 360, floor);

    const double pipeY = 300;
    // Pipe supports.
    for (double x : {52.0, 458.0}) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(196, 160, 40));
        p.drawRect(QRectF(x, pipeY + 30, 20, 62));
        p.drawRect(QRectF(x - 16, pipeY + 86, 52, 10));
    }
    // The pipe line, shading across its diameter.
    p.setPen(QPen(QColor(60, 64, 70), 1.5));
    p.setBrush(Steel(pipeY - 34, pipeY + 34, QColor(226, 230, 234), QColor(104, 110, 118)));
    p.drawRect(QRectF(-2, pipeY - 34, PhotoWidth + 4, 68));

    // The meter's measuring tube between its two flanges.
    p.setBrush(Steel(pipeY - 46, pipeY + 46, QColor(84, 140, 206), QColor(24, 60, 112)));
    p.drawRoundedRect(QRectF(176, pipeY - 46, 178, 92), 8, 8);
    DrawFlange(p, 150, 26, pipeY, 150);
    DrawFlange(p, 354, 26, pipeY, 150);
    DrawFlange(p, 118, 18, pipeY, 130);
    DrawFlange(p, 394, 18, pipeY, 130);
    // Rating plate and flow direction arrow.
    p.setBrush(QColor(232, 232, 224));
    p.drawRect(QRectF(200, pipeY + 8, 64, 26));
    p.setPen(QPen(QColor(90, 90, 90), 2));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(206, pipeY + 15 + i * 7), QPointF(258 - i * 10, pipeY + 15 + i * 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 240, 240));
    QPainterPath arrow;
    arrow.moveTo(282, pipeY + 16);
    arrow.lineTo(318, pipeY + 16);
    arrow.lineTo(318, pipeY + 8);
    arrow.lineTo(336, pipeY + 21);
    arrow.lineTo(318, pipeY + 34);
    arrow.lineTo(318, pipeY + 26);
    arrow.lineTo(282, pipeY + 26);
    arrow.closeSubpath();
    p.drawPath(arrow);

    // Neck up to the transmitter.
    p.setPen(QPen(QColor(60, 64, 70), 1.5));
    QLinearGradient neck(244, 0, 286, 0);
    neck.setColorAt(0, QColor(110, 116, 124));
    neck.setColorAt(0.4, QColor(220, 224, 228));
    neck.setColorAt(1, QColor(100, 106, 114));
    p.setBrush(neck);
    p.drawRect(QRectF(244, 186, 42, pipeY - 46 - 186 + 2));
    p.drawRect(QRectF(232, 240, 66, 16));

    // Transmitter head: a round housing with a display window.
    QRadialGradient housing(245, 100, 110);
    housing.setColorAt(0, QColor(120, 170, 226));
    housing.setColorAt(0.7, QColor(40, 86, 150));
    housing.setColorAt(1, QColor(22, 50, 96));
    p.setBrush(housing);
    p.drawEllipse(QPointF(265, 118), 84, 78);
    p.setBrush(QColor(36, 40, 46));
    p.drawRect(QRectF(346, 106, 30, 24));
    p.drawRect(QRectF(376, 110, 10, 16));
    p.setBrush(QColor(190, 196, 204));
    p.drawEllipse(QPointF(265, 118), 62, 56);
    QLinearGradient lcd(0, 88, 0, 150);
    lcd.setColorAt(0, QColor(186, 210, 150));
    lcd.setColorAt(1, QColor(150, 180, 112));
    p.setBrush(lcd);
    p.setPen(QPen(QColor(50, 56, 50), 2));
    p.drawRoundedRect(QRectF(212, 92, 106, 50), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 40, 28));
    const int digits[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) DrawDigit(p, digits[i], 220 + i * 24 + (i >= 2 ? 6 : 0), 100, 16, 30);
    p.drawRect(QRectF(266, 126, 4, 4));
    // Unit marks under the figures and two push buttons.
    p.drawRect(QRectF(290, 134, 20, 3));
    p.setPen(QPen(QColor(40, 44, 50), 1));
    p.setBrush(QColor(210, 60, 50));
    p.drawEllipse(QPointF(243, 158), 7, 7);
    p.setBrush(QColor(60, 150, 80));
    p.drawEllipse(QPointF(287, 158), 7, 7);
    return image;
}

bool WriteJpeg(const QImage& image, const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(file) == 0;
}

// The 32-pixel icon keeps the name the window and the desktop entry know it by.
QString IconPngName(int size) {
    return size == 32 ? QStringLiteral("flowarc.png") : QStringLiteral("flowarc-%1.png").arg(size);
}

bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
    const QString photo = folder + "flow_meter.jpg";
    if (!WriteJpeg(DrawFlowMeter(), QFile::encodeName(photo).constData())) {
        std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(photo));
        return 1;
    }
    std::vector<QImage> icons;
    for (const int size : flowarc::pictures::IconSizes) {
        icons.push_back(flowarc::pictures::DrawIcon(size));
        const QString png = folder + IconPngName(size);
        if (!icons.back().save(png, "PNG")) {
            std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(png));
            return 1;
        }
    }
    const QString ico = folder + "flowarc.ico";
    if (!WriteBytes(ico, flowarc::pictures::IconFile(icons))) {
        std::fprintf(stderr, "draw_pictures: cannot write %s\n", qPrintable(ico));
        return 1;
    }
    return 0;
}
