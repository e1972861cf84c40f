// The archive view's cost on a full-size archive (131,071 frames, three unit
// codes), offscreen or on the display QT_QPA_PLATFORM names: from the path
// chosen to the first drawn view, a redraw at 1600 × 600, and a zoom or a
// pan with its redraw.
// For comparison, a polyline through every frame in the same picture.
// Usage: archive_view_bench [RUNS] [PICTURE.png [PAGE.png]]   (the view drawn, and
// the page it prints on A4 landscape at 96 dots per inch)

#include <time.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_view_window.h"
#include "view/plot_model.h"
#include "bench_archive.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

// CPU time of the whole process, Qt's painting threads included: steadier
// than wall time when other jobs share the cores.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Figure {
    double wall = 0, cpu = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

const QSize PictureSize(1600, 600);

void Line(const char* what, Figure f, double target) {
    std::printf("  %-44s %8.2f %8.2f", what, f.wall, f.cpu);
    if (target > 0) std::printf("   target <= %g ms  %s", target, f.wall <= target ? "met" : "MISSED");
    std::printf("\n");
}

// Medians of wall and CPU milliseconds of runs of work.
template <typename Work>
Figure Timed(int runs, const Work& work) {
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        const double cpuStart = CpuMs();
        const auto start = Clock::now();
        work();
        wall.push_back(Ms(start));
        cpu.push_back(CpuMs() - cpuStart);
    }
    return {Median(wall), Median(cpu)};
}

// The demo archive's readings with a third unit code over its first 40,000
// frames and a run of 100 frames without a value: three panes.
std::vector<std::uint8_t> ThreeUnitArchive() {
    std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
    const auto frame = [&](std::size_t i) { return bytes.data() + 64 * (i + 1) + 1; };
    for (std::size_t i = 0; i < 40'000; ++i) frame(i)[18] = 5;
    for (std::size_t i = 60'000; i < 60'100; ++i) {
        frame(i)[8] = 0;
        frame(i)[9] = 0;
        frame(i)[10] = 0xC0;
        frame(i)[11] = 0x7F;
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const char* picturePath = argc > 2 ? argv[2] : nullptr;
    const char* pagePath = argc > 3 ? argv[3] : nullptr;

    const std::filesystem::path archive = std::filesystem::temp_directory_path() / "flowarc_view_bench.arc";
    {
        const std::vector<std::uint8_t> bytes = ThreeUnitArchive();
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    QImage picture(PictureSize, QImage::Format_RGB32);

    // From the path to the first picture: the window made (the archive read,
    // its timeline built), shown, laid out and its canvas painted once.
    const int fewer = std::max(3, runs / 3);
    const Figure open = Timed(fewer, [&] { ArchiveViewWindow window(archive.string()); });
    const Figure first = Timed(fewer, [&] {
        ArchiveViewWindow window(archive.string());
        window.show();
        window.Screen().Resize(PictureSize.width(), PictureSize.height());
        QPainter painter(&picture);
        PaintScene(painter, window.Screen().Canvas(), window.Fonts());
    });

    ArchiveViewWindow window(archive.string());
    window.show();
    QApplication::processEvents();
    flowarc::ViewScreen& screen = window.Screen();
    screen.Resize(PictureSize.width(), PictureSize.height());
    const auto draw = [&] {
        QPainter painter(&picture);
        PaintScene(painter, screen.Canvas(), window.Fonts());
    };
    draw();  // warms the glyph cache
    const std::size_t panes = screen.Layout().plot.panes.size();
    int turn = 0;
    // Every run a new layout: a pixel taller or not, the whole range.
    const Figure redraw = Timed(runs, [&] {
        screen.Resize(PictureSize.width(), PictureSize.height() + (turn++ % 2));
        draw();
    });
    screen.Resize(PictureSize.width(), PictureSize.height());
    const Figure paint = Timed(runs, draw);
    const flowarc::Box area = screen.Layout().plot.Area();
    const Figure model = Timed(runs, [&] {
        const flowarc::PlotModel m = flowarc::ModelPlot(window.View().Timeline(), window.View().Shown(),
                                                        static_cast<int>(area.width), 150, window.Fonts());
    });
    const double middle = area.top + area.height / 2;
    int notch = 0;
    const Figure zoom = Timed(runs, [&] {
        // In and out in turn about points across the plot, so every run changes the range.
        screen.Wheel(area.left + area.width * (0.2 + 0.6 * (notch % 5) / 4.0), middle, notch % 10 < 5 ? 1 : -1);
        ++notch;
        draw();
    });
    screen.ResetRange();
    screen.Wheel(area.left + area.width / 2, middle, 3);
    int step = 0;
    double x = area.left + area.width / 2;
    screen.Press(x, middle, {});
    const Figure pan = Timed(runs, [&] {
        x += step++ % 8 < 4 ? 40 : -40;
        screen.Move(x, middle);
        draw();
    });
    screen.Release(x, middle);

    // The same with a unit for every code: the panel's volumes of the range
    // shown, and the panes' labels of the units, each redraw.
    screen.SetVolumeSettings({{{3, {"м3", "ч", 3600}}, {4, {"л", "с", 1}}, {5, {"т", "сут", 86'400}}}, 0});
    screen.ResetRange();
    draw();
    const Figure unitsRedraw = Timed(runs, [&] {
        screen.Resize(PictureSize.width(), PictureSize.height() + (turn++ % 2));
        draw();
    });
    screen.Resize(PictureSize.width(), PictureSize.height());
    notch = 0;
    const Figure unitsZoom = Timed(runs, [&] {
        screen.Wheel(area.left + area.width * (0.2 + 0.6 * (notch % 5) / 4.0), middle, notch % 10 < 5 ? 1 : -1);
        ++notch;
        draw();
    });
    screen.ResetRange();
    screen.Wheel(area.left + area.width / 2, middle, 3);
    x = area.left + area.width / 2;
    step = 0;
    screen.Press(x, middle, {});
    const Figure unitsPan = Timed(runs, [&] {
        x += step++ % 8 < 4 ? 40 : -40;
        screen.Move(x, middle);
        draw();
    });
    screen.Release(x, middle);

    screen.ResetRange();
    draw();
    if (picturePath) picture.save(picturePath, "PNG");
    if (pagePath) {
        QImage page(1123, 794, QImage::Format_RGB32);
        QPainter painter(&page);
        PaintScene(painter, screen.Page(page.width(), page.height(), flowarc::LocalClockNow()), window.Fonts());
        painter.end();
        page.save(pagePath, "PNG");
    }

    // Every frame through one polyline, for comparison: what min/max columns save.
    const flowarc::ArchiveTimeline& timeline = window.View().Timeline();
    const flowarc::PlotModel& whole = screen.Layout().plot.model;
    const Figure polyline = Timed(fewer, [&] {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(timeline.Size()));
        const flowarc::PaneModel& pane = whole.panes.front();
        for (std::size_t i = 0; i < timeline.Size(); ++i) {
            const float flow = timeline.Flows()[i];
            if (std::isfinite(flow)) points << QPointF(whole.X(static_cast<double>(timeline.Times()[i])), pane.Y(flow));
        }
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::white);
        painter.drawPolyline(points);
    });
    std::filesystem::remove(archive);

    std::printf("Archive view of a full-size archive (%zu frames, %zu unit panes) at %d x %d on the %s platform, "
                "medians of %d runs:\n",
                timeline.Size(), panes, PictureSize.width(), PictureSize.height(),
                QGuiApplication::platformName().toUtf8().constData(), runs);
    std::printf("  %-44s %8s %8s\n", "", "wall ms", "CPU ms");
    Line("path chosen to first drawn view", first, 150);
    Line("  of which the archive read, timeline built", open, 0);
    Line("redraw (layout, model, scene and painting)", redraw, 8);
    Line("  of which the painting of a composed scene", paint, 0);
    Line("  of which the panes' model (min/max columns)", model, 0);
    Line("zoom one notch and redraw", zoom, 8);
    Line("pan 40 px and redraw", pan, 8);
    Line("for comparison: a polyline of every frame", polyline, 0);
    std::printf("With a unit for each of the %zu codes (the panel's volumes of the range shown):\n",
                window.View().Settings().units.size());
    Line("redraw (layout, model, scene and painting)", unitsRedraw, 8);
    Line("zoom one notch and redraw", unitsZoom, 8);
    Line("pan 40 px and redraw", unitsPan, 8);
    return 0;
}
