// The window's cost: the same conversion of a full-size archive, once through
// the main window (offscreen, or on the display QT_QPA_PLATFORM names; the
// panel repainted and pending events handled as the figure or the bar
// changes) and once through a view that does nothing, alternating. Prints the
// medians, their ratio and the dispatcher passes per export.

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "main_window.h"
#include "bench_archive.h"
#include "run/conversion_run.h"

namespace {

class SilentView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override {}
    void ReportUnreadableArchive(const std::string& archivePath, const flowarc::ArchiveLoadError& error) override {
        std::fprintf(stderr, "%s: %s\n", archivePath.c_str(), error.reason.c_str());
    }
    void ReportEmptyRange(const std::string& archivePath, flowarc::TimeWindow) override {
        std::fprintf(stderr, "%s: no frame in the range\n", archivePath.c_str());
    }
    void BeginExport(const std::string&, flowarc::OutputFormat) override {}
    void ReportProgress(float) override {}
    void EndExport() override {}
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        if (outcome.result != flowarc::OutputOutcome::Result::Written) {
            std::fprintf(stderr, "%s: %s\n", outcome.path.c_str(), outcome.error.reason.c_str());
        }
    }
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

    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    const std::string archive = (folder / "flowarc_window_bench.arc").string();
    const std::string table = (folder / "flowarc_window_bench.txt").string();
    {
        const std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
        std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    }
    flowarc::ArchiveConverter converter;

    MainWindow form;
    form.show();
    QCoreApplication::processEvents();

    SilentView silent;
    std::vector<double> windowMs, silentMs, windowCpuMs, silentCpuMs;
    std::vector<double>* cpuMs = nullptr;
    // The process's CPU time beside the wall time: steadier when other jobs
    // share the cores, though it leaves out the X server's share.
    const auto time = [&](const auto& convert) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        convert();
        if (cpuMs) cpuMs->push_back(1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto throughSilentView = [&] { converter.ConvertArchive(archive, silent); };
    const auto throughWindow = [&] { form.Presenter().ConvertArchive(archive); };
    time(throughSilentView);  // warms the caches and the file
    const std::uint64_t passesBefore = form.Presenter().EventPasses();
    for (int run = 0; run < runs; ++run) {
        cpuMs = &windowCpuMs;
        windowMs.push_back(time(throughWindow));
        cpuMs = &silentCpuMs;
        silentMs.push_back(time(throughSilentView));
    }
    const double passes = static_cast<double>(form.Presenter().EventPasses() - passesBefore) / runs;
    std::filesystem::remove(table);
    std::filesystem::remove(archive);

    const double w = Median(windowMs), s = Median(silentMs);
    std::printf("Export of a full-size archive on the %s platform, medians of %d alternating runs:\n",
                QGuiApplication::platformName().toUtf8().constData(), runs);
    std::printf("  %-26s %9.1f ms\n", "through the window", w);
    std::printf("  %-26s %9.1f ms\n", "through a silent view", s);
    std::printf("  %-26s %9.2f   target <= 1.5   %s\n", "window / silent", w / s, w / s <= 1.5 ? "met" : "MISSED");
    const double wc = Median(windowCpuMs), sc = Median(silentCpuMs);
    std::printf("  %-26s %9.2f   (CPU: %.1f ms / %.1f ms)\n", "window / silent, CPU", wc / sc, wc, sc);
    std::printf("  %-26s %9.0f\n", "dispatcher passes / export", passes);
    return 0;
}
