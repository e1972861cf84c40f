// Saves a screenshot of an X window (or of the whole screen) as PNG and prints
// how many of its pixels have the colour asked for, or with "rows" how many
// of its rows are more than half that colour (the frames of plot panes), or
// with "from=X,Y" how many of its pixels right of column X and below row Y
// (a line of text, a part of the window).
// Usage: grab_screen OUT.png [WINDOW_ID|root] [R,G,B [rows|from=X,Y]]

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2 || args.size() > 5 ||
        (args.size() == 5 && args[4] != "rows" && !args[4].startsWith("from="))) {
        std::fprintf(stderr, "usage: grab_screen OUT.png [WINDOW_ID|root] [R,G,B [rows|from=X,Y]]\n");
        return 2;
    }
    bool ok = true;
    const WId window = args.size() > 2 && args[2] != "root" ? static_cast<WId>(args[2].toULongLong(&ok, 0)) : 0;
    if (!ok) {
        std::fprintf(stderr, "grab_screen: not a window id: %s\n", qPrintable(args[2]));
        return 2;
    }
    const QImage image = application.primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(args[1], "PNG")) {
        std::fprintf(stderr, "grab_screen: cannot grab or write %s\n", qPrintable(args[1]));
        return 1;
    }
    if (args.size() >= 4) {
        const QStringList rgb = args[3].split(',');
        if (rgb.size() != 3) return 2;
        const QRgb wanted = qRgb(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
        const bool rows = args.size() == 5 && args[4] == "rows";
        const QStringList from = args.size() == 5 && !rows ? args[4].mid(5).split(',') : QStringList{"0", "0"};
        if (from.size() != 2) return 2;
        const int left = from[0].toInt(), first = from[1].toInt();
        long long count = 0;
        for (int y = first; y < image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            long long inRow = 0;
            for (int x = left; x < image.width(); ++x) inRow += (line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF);
            count += rows ? inRow * 2 > image.width() : inRow;
        }
        std::printf("%lld\n", count);
    }
    return 0;
}
