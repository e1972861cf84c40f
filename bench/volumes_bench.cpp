// What the volumes by hour and by day of a full archive cost beside writing
// its table: both in process, medians of alternating runs, the archive read
// from its file each time as a conversion reads it.
//
// Usage: volumes_bench [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "archive/archive_timeline.h"
#include "archive/volumes.h"
#include "bench_archive.h"
#include "run/conversion_run.h"

namespace {

// Discards every report so only the conversion's own work is timed; FollowsProgress answers false.
class SilentView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override {}
    void ReportUnreadableArchive(const std::string&, const flowarc::ArchiveLoadError&) override {}
    void ReportEmptyRange(const std::string&, flowarc::TimeWindow) override {}
    void BeginExport(const std::string&, flowarc::OutputFormat) override {}
    bool FollowsProgress() const override { return false; }
    void ReportProgress(float) override {}
    void EndExport() override {}
    void ReportOutcome(const flowarc::OutputOutcome&) override {}
};

// For an even count this takes the upper middle, e.g. four values give the third smallest; runs is
// at least 1, so the vector is never empty.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    // The process id keeps concurrent runs from sharing a folder.
    const auto folder = std::filesystem::temp_directory_path() / ("flowarc-volumes-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "full.arc").string();
    {
        const std::vector<std::uint8_t> bytes = flowarc::bench::BenchArchiveBytes(64);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // Units for codes 3 and 4 only.
    const flowarc::VolumeSettings settings{{{3, {"м3", "ч", 3600}}, {4, {"л", "с", 1}}}, 0};
    flowarc::ArchiveConverter converter;
    SilentView view;
    std::vector<double> table, volumeTimes, loads, lines, fromLines;
    // One image, as a run keeps it: its first pages' zeroing is no one's cost.
    flowarc::ArchiveImage image;
    std::size_t rows = 0;
    using Clock = std::chrono::steady_clock;
    // Each run does the table, then the volumes from a loaded image, then from a time line, so
    // changes in machine load fall on all of them alike.
    for (int r = 0; r < runs; ++r) {
        auto start = Clock::now();
        // The converter reads the archive from the file itself and writes its table; its result is
        // not checked.
        converter.ConvertArchive(path, view);
        table.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());

        start = Clock::now();
        // Any result from LoadArchiveFile that tests true ends the program with status 1.
        if (image.LoadArchiveFile(path)) return 1;
        // Splits the run: the load before this point, the volumes after it.
        const auto loaded = Clock::now();
        // The frame length comes from the loaded archive's own header.
        const auto volumes = flowarc::ReadHourAndDayVolumes(image, image.ReadArchiveHeader().FrameLength, settings);
        volumeTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - loaded).count());
        loads.push_back(std::chrono::duration<double, std::milli>(loaded - start).count());
        // Only the last run's hour and day period counts are printed.
        rows = volumes.hours.periods.size() + volumes.days.periods.size();

        // The same from a time line, as the view has it.
        start = Clock::now();
        // Reads the time line from the image already loaded, so only building it is timed here.
        const auto timeline = flowarc::ArchiveTimeline::Read(image, image.ReadArchiveHeader().FrameLength);
        const auto read = Clock::now();
        const auto fromTimeline = flowarc::ComputeHourAndDayVolumes(timeline, settings);
        lines.push_back(std::chrono::duration<double, std::milli>(read - start).count());
        fromLines.push_back(std::chrono::duration<double, std::milli>(Clock::now() - read).count());
        // Both ways must give the same number of day codes, or the program exits 1.
        if (fromTimeline.days.codes.size() != volumes.days.codes.size()) return 1;
    }
    std::filesystem::remove_all(folder);
    // The target compares medians: e.g. a 40 ms table and 3 ms of volumes give 7.5 %, met.
    const double t = Median(table), v = Median(volumeTimes);
    std::printf("Volumes of a full archive (131,071 frames, %zu hour and day rows), medians of %d runs:\n", rows, runs);
    std::printf("  %-44s %8.2f ms\n", "the table written", t);
    std::printf("  %-44s %8.2f ms\n", "the archive read, as the table reads it", Median(loads));
    std::printf("  %-44s %8.2f ms\n", "then the volumes by hour and by day", v);
    std::printf("  %-44s %8.1f %%   target < 10 %%   %s\n", "volumes / table", 100 * v / t, v < 0.1 * t ? "met" : "MISSED");
    std::printf("  %-44s %8.2f ms\n", "from a time line, as the view has one: its read", Median(lines));
    std::printf("  %-44s %8.2f ms\n", "then the volumes from it", Median(fromLines));
    return 0;
}
