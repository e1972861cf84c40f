// The archive view's cost on a full-size archive (131,071 frames), offscreen
// or on the display QT_QPA_PLATFORM names: from the path chosen to the first
// drawn view, a redraw at 1600 × 600, and a zoom or a pan with its redraw.
// For comparison, a polyline through every frame in the same picture.
// Usage: archive_view_bench [RUNS] [PICTURE.png]   (PICTURE: the view drawn)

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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const char* picturePath = argc > 2 ? argv[2] : nullptr;

    const std::filesystem::path archive = std::filesystem::temp_directory_path() / "flowarc_view_bench.arc";
    {
        const std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
        std::ofstream(archive, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    QImage picture(PictureSize, QImage::Format_RGB32);

    // From the path to the first picture: the window made (the archive read,
    // its timeline built), shown and its plot drawn once.
    const int fewer = std::max(3, runs / 3);
    const Figure open = Timed(fewer, [&] { ArchiveViewWindow window(archive.string()); });
    const Figure first = Timed(fewer, [&] {
        ArchiveViewWindow window(archive.string());
        window.resize(1600 + 300, 700);
        window.show();
        QPainter painter(&picture);
        window.Plot()->Render(painter, PictureSize);
    });

    ArchiveViewWindow window(archive.string());
    window.show();
    QApplication::processEvents();
    ArchivePlot& plot = *window.Plot();
    flowarc::ArchiveView& view = window.View();
    const auto draw = [&] {
        QPainter painter(&picture);
        plot.Render(painter, PictureSize);
    };
    const auto timed = [&](const auto& change) {
        return Timed(runs, [&] {
            change();
            draw();
        });
    };
    draw();  // warms the glyph cache
    const Figure redraw = timed([&] { plot.Invalidate(); });
    const Figure model = Timed(runs, [&] { const flowarc::PlotModel m = view.Plot(1500, 560); });
    const int width = plot.PlotArea(PictureSize).width();
    int notch = 0;
    const Figure zoom = timed([&] {
        // In and out in turn about points across the plot, so every run changes the range.
        view.ZoomAt(width * (0.2 + 0.6 * (notch % 5) / 4.0), width, notch % 10 < 5 ? 1 : -1);
        ++notch;
    });
    view.Reset();
    view.ZoomAt(width / 2.0, width, 3);
    int step = 0;
    const Figure pan = timed([&] { view.PanBy(step++ % 8 < 4 ? 40 : -40, width); });
    view.Reset();
    draw();
    if (picturePath) picture.save(picturePath, "PNG");

    // Every frame through one polyline, for comparison: what min/max columns save.
    const flowarc::ArchiveTimeline& timeline = view.Timeline();
    const flowarc::PlotModel whole = view.Plot(width, plot.PlotArea(PictureSize).height());
    const Figure polyline = Timed(fewer, [&] {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(timeline.Size()));
        for (std::size_t i = 0; i < timeline.Size(); ++i) {
            const float flow = timeline.Flows()[i];
            if (std::isfinite(flow)) points << QPointF(whole.X(static_cast<double>(timeline.Times()[i])), whole.Y(flow));
        }
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), Qt::white);
        painter.drawPolyline(points);
    });
    std::filesystem::remove(archive);

    std::printf("Archive view of a full-size archive (%zu frames) at %d x %d on the %s platform, medians of %d runs:\n",
                timeline.Size(), PictureSize.width(), PictureSize.height(),
                QGuiApplication::platformName().toUtf8().constData(), runs);
    std::printf("  %-44s %8s %8s\n", "", "wall ms", "CPU ms");
    Line("path chosen to first drawn view", first, 150);
    Line("  of which the archive read, timeline built", open, 0);
    Line("redraw (model and painting)", redraw, 8);
    Line("  of which the model (min/max columns, axes)", model, 0);
    Line("zoom one notch and redraw", zoom, 8);
    Line("pan 40 px and redraw", pan, 8);
    Line("for comparison: a polyline of every frame", polyline, 0);
    return 0;
}
