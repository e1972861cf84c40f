// The window's cost: the same export of a full-size archive, once through the
// main window (offscreen; progress after every frame repaints the panel and
// handles pending events) and once through a view that does nothing,
// alternating. Prints the medians and their ratio.

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Unit1.h"
#include "bench_archive.h"
#include "conversion_run.h"

namespace {

class SilentView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override {}
    void BeginExport(const std::string&) override {}
    void ReportProgress(float) override {}
    void EndExport() override {}
    void ReportFailure(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    flowarc::ArchiveConverter converter;
    converter.Image().LoadArchiveBytes(flowarc::bench::BenchArchiveBytes(64));
    const std::string table = (std::filesystem::temp_directory_path() / "flowarc_window_bench.txt").string();

    TForm1 form;
    Form1 = &form;
    form.show();
    QCoreApplication::processEvents();

    SilentView silent;
    std::vector<double> windowMs, silentMs;
    const auto time = [&](flowarc::ConversionView& view) {
        const auto start = std::chrono::steady_clock::now();
        converter.ExportTextTable(table, 64, view);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    time(silent);  // warms the caches and the file
    for (int run = 0; run < runs; ++run) {
        windowMs.push_back(time(form));
        silentMs.push_back(time(silent));
    }
    Form1 = nullptr;
    std::filesystem::remove(table);

    const double w = Median(windowMs), s = Median(silentMs);
    std::printf("Export of a full-size archive, medians of %d alternating runs:\n", runs);
    std::printf("  %-26s %9.1f ms\n", "through the window", w);
    std::printf("  %-26s %9.1f ms\n", "through a silent view", s);
    std::printf("  %-26s %9.2f   target <= 1.5   %s\n", "window / silent", w / s, w / s <= 1.5 ? "met" : "MISSED");
    return 0;
}
