/*
 * Tests for converting an archive into output files, and for the progress arithmetic behind the
 * run. `ArchiveConverter::ConvertArchive` reads an archive from disk, derives the output path
 * beside it, and reports to a `RecordingView`. The view records call names, progress ratios,
 * failure texts and per-output outcomes, so each test checks both the order of reports and the
 * files left on disk. `WriteOutput` is driven directly with a full-disk sink or a counting writer
 * to check that frames stop at a writer failure. `ProgressRatio`, `ProgressPercent`,
 * `ProgressBarWidth` and `ProgressTracker` are checked against truncation and against every change
 * of the shown values.
 */
#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "presenter/messages.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::TableLines;
using test::TempDir;
using test::WriteFileBytes;

// Builds one reading at a fixed date and time with the given second and flow; the flow is stored
// as raw float bits, and fields not set here keep `FrameBytes` defaults.
FrameBytes Reading(std::uint8_t sec, float flow) {
    FrameBytes f;
    f.year = 2020;
    f.month = 9;
    f.day = 25;
    f.hour = 12;
    f.min = 7;
    f.sec = sec;
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.unit = 3;
    return f;
}

TEST(ConvertArchive, WritesTheTableBesideTheArchiveAndReportsInOrder) {
    TempDir dir;
    const std::string archive = MakeArchive(64, {Reading(1, 1.5f), Reading(2, -0.25f)});
    WriteFileBytes(dir / "arch.bin", archive);
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "arch.bin", view);

    // `calls` is expected to hold a single "progress" entry, while `ratios` below holds one value
    // per frame.
    const std::vector<std::string> calls = {"begin " + (dir / "arch.txt"), "progress", "end"};
    EXPECT_EQ(view.calls, calls);
    // A ratio is reported for every frame slot of the archive, not only for the two readings
    // written into it.
    ASSERT_EQ(view.ratios.size(), FrameCount);
    EXPECT_EQ(view.ratios.front(), 0.0f);
    EXPECT_EQ(view.ratios[65'535], 0.49999619f);
    // The last ratio stays below 1, so a bar shown from it never fills completely.
    EXPECT_EQ(view.ratios.back(), 0.9999924f);
    // Ratios must never decrease across the run.
    for (std::size_t i = 1; i < view.ratios.size(); ++i) ASSERT_LE(view.ratios[i - 1], view.ratios[i]);

    const std::string table = ReadFileBytes(dir / "arch.txt");
    const auto lines = TableLines(table);
    // Two header lines, then one line for each of the `FrameCount` frame slots.
    ASSERT_EQ(lines.size(), 2 + FrameCount);
    // A row holds the frame number, year to second, the flow with six decimals, three zero fields,
    // the unit and the exact trailing bytes that `TableLines` leaves on each line.
    EXPECT_EQ(lines[2], "0\t 2020\t 9\t 25\t 12\t 7\t 1\t 1.500000\t 0\t 0\t 0\t 3  \r\n\r");
    EXPECT_EQ(lines[3], "1\t 2020\t 9\t 25\t 12\t 7\t 2\t -0.250000\t 0\t 0\t 0\t 3  \r\n\r");
    // Converting must not alter the archive itself.
    EXPECT_EQ(ReadFileBytes(dir / "arch.bin"), archive);
    EXPECT_EQ(converter.ArchivePath(), dir / "arch.bin");
    EXPECT_EQ(converter.TextPath(), dir / "arch.txt");
}

TEST(ConvertArchive, Archive200BytesLongStillGivesEveryFrameLine) {
    TempDir dir;
    std::string archive = MakeArchive(128, {Reading(9, 2.0f)});
    archive.resize(200);  // frame 0 keeps bytes 129 to 199
    WriteFileBytes(dir / "short.bin", archive);
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "short.bin", view);
    const auto lines = TableLines(ReadFileBytes(dir / "short.txt"));
    ASSERT_EQ(lines.size(), 2 + FrameCount);
    // Frame 0 is still read in full from the cut archive.
    EXPECT_EQ(lines[2], "0\t 2020\t 9\t 25\t 12\t 7\t 9\t 2.000000\t 0\t 0\t 0\t 3  \r\n\r");
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // Slots past the data print as all zeros; the frame number is `i - 2` because the first
        // two lines are headers.
        ASSERT_EQ(lines[i], std::to_string(i - 2) + "\t 0\t 0\t 0\t 0\t 0\t 0\t 0.000000\t 0\t 0\t 0\t 0  \r\n\r");
    }
}

// The converter is reused here, so any state from the longer archive would leak into the second
// table.
TEST(ConvertArchive, SecondShortArchiveExportsNothingOfTheFirst) {
    TempDir dir;
    std::vector<FrameBytes> many(300, Reading(5, 7.0f));
    WriteFileBytes(dir / "long.bin", MakeArchive(32, many));
    WriteFileBytes(dir / "short.bin", MakeArchive(32, {Reading(6, 1.0f)}));
    ArchiveConverter converter;
    RecordingView first, second;
    converter.ConvertArchive(dir / "long.bin", first);
    converter.ConvertArchive(dir / "short.bin", second);

    ArchiveConverter fresh;
    RecordingView alone;
    WriteFileBytes(dir / "alone.bin", MakeArchive(32, {Reading(6, 1.0f)}));
    fresh.ConvertArchive(dir / "alone.bin", alone);
    // A fresh converter gives the reference, so the short archive's table must match it byte for
    // byte.
    EXPECT_EQ(ReadFileBytes(dir / "short.txt"), ReadFileBytes(dir / "alone.txt"));
}

TEST(ConvertArchive, ConvertingTwiceRewritesIdentically) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(40, {Reading(1, 3.25f)}));
    WriteFileBytes(dir / "a.txt", std::string(20'000'000, 'x'));  // longer than any table
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "a.bin", view);
    const std::string once = ReadFileBytes(dir / "a.txt");
    converter.ConvertArchive(dir / "a.bin", view);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), once);
    // No 'x' remaining shows the old, longer file was truncated rather than overwritten in place.
    EXPECT_EQ(once.find('x'), std::string::npos);
}

TEST(ConvertArchive, UnsupportedKindLeavesExistingTableUntouched) {
    // Both kinds given to `MakeArchive` must yield only an "unsupported" report and no output.
    for (char kind : {'K', '\0'}) {
        TempDir dir;
        WriteFileBytes(dir / "a.bin", MakeArchive(32, {Reading(1, 1.0f)}, kind));
        WriteFileBytes(dir / "a.txt", "an older table");
        ArchiveConverter converter;
        RecordingView view;
        converter.ConvertArchive(dir / "a.bin", view);
        EXPECT_EQ(view.calls, std::vector<std::string>{"unsupported"});
        EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "an older table");
    }
}

TEST(ConvertArchive, UnreadableArchiveIsReportedAndNothingIsWritten) {
    TempDir dir;
    // A good archive first, so a fault that exported the image as it stood
    // would show.
    WriteFileBytes(dir / "good.bin", MakeArchive(32, {Reading(1, 1.0f)}));
    // A directory named like an archive gives a path that exists but cannot be read as a file.
    std::filesystem::create_directory(dir / "folder.bin");
    ArchiveConverter converter;
    RecordingView ignored;
    converter.ConvertArchive(dir / "good.bin", ignored);

    const struct {
        std::string archive, text, reason;
    } cases[] = {
        {dir / "missing.bin", dir / "missing.txt", "нет такого файла или папки"},
        {dir / "folder.bin", dir / "folder.txt", "это папка, а не файл"},
    };
    for (const auto& c : cases) {
        RecordingView view;
        converter.ConvertArchive(c.archive, view);
        EXPECT_EQ(view.calls, std::vector<std::string>{"failure"});
        ASSERT_EQ(view.failures.size(), 1u);
        EXPECT_EQ(view.failures[0], ArchiveOpenFailedText(c.archive, c.reason));
        EXPECT_NE(view.failures[0].find(c.archive), std::string::npos);
        // A failed open must not create the table file.
        EXPECT_FALSE(std::filesystem::exists(c.text));
    }
}

// Three ways the table path can resolve to the archive: the archive is named with the table's
// extension, a hard link, or a symbolic link from the derived table path.
TEST(ConvertArchive, TableThatWouldBeTheArchiveIsRefused) {
    TempDir dir;
    const std::string archive = MakeArchive(32, {Reading(1, 1.0f)});
    WriteFileBytes(dir / "arch.txt", archive);
    WriteFileBytes(dir / "real.bin", archive);
    std::filesystem::create_hard_link(dir / "real.bin", dir / "twin.txt");
    std::vector<const char*> names = {"arch.txt", "twin.txt"};
#ifndef _WIN32
    // Windows lets only administrators, or developer mode, make symbolic links.
    std::filesystem::create_symlink(dir / "real.bin", dir / "real.txt");
    // Converting real.bin would write real.txt, which is the symbolic link back to real.bin.
    names.push_back("real.bin");
#endif
    for (const char* name : names) {
        ArchiveConverter converter;
        RecordingView view;
        converter.ConvertArchive(dir / name, view);
        EXPECT_EQ(view.calls, std::vector<std::string>{"failure"}) << name;
        ASSERT_EQ(view.failures.size(), 1u);
        // `TextPath` is set even when the export is refused, and the message names it.
        EXPECT_EQ(view.failures[0], TableIsArchiveText(converter.TextPath()));
    }
    // Neither archive may be overwritten by a refused export.
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), archive);
    EXPECT_EQ(ReadFileBytes(dir / "real.bin"), archive);
}

TEST(ConvertArchive, TableThatCannotBeCreatedIsReportedAfterTheExportEnds) {
    TempDir dir;
    WriteFileBytes(dir / "a.bin", MakeArchive(32, {Reading(1, 1.0f)}));
    // A directory at the table path makes creating the table fail.
    std::filesystem::create_directory(dir / "a.txt");
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(dir / "a.bin", view);
    // Begin and end are still reported, with no progress entry between them, and the failure comes
    // only after end.
    const std::vector<std::string> calls = {"begin " + (dir / "a.txt"), "end", "failure"};
    EXPECT_EQ(view.calls, calls);
    ASSERT_EQ(view.failures.size(), 1u);
    EXPECT_EQ(view.failures[0], TableWriteFailedText(dir / "a.txt", "это папка, а не файл"));
}

TEST(ConvertArchive, EachOutputsOutcomeIsReportedAsData) {
    // The table cannot be written (its path is a folder), the CSV file can,
    // and the workbook's path is the archive itself: each is told apart by
    // its format, path, result and the system's reason, not by a sentence.
    TempDir dir;
    const std::string archive = MakeArchive(32, {Reading(1, 1.0f)});
    // The archive is named with the workbook's extension, so the Xlsx output would land on the
    // archive.
    WriteFileBytes(dir / "a.xlsx", archive);
    std::filesystem::create_directory(dir / "a.txt");
    ArchiveConverter converter;
    RecordingView view;
    const OutputFormat formats[] = {OutputFormat::Table, OutputFormat::Csv, OutputFormat::Xlsx};
    converter.ConvertArchive(dir / "a.xlsx", view, formats);
    using Result = OutputOutcome::Result;
    const struct {
        OutputFormat format;
        std::string path;
        Result result;
        std::string reason;
    } expected[] = {
        {OutputFormat::Table, dir / "a.txt", Result::Failed, "это папка, а не файл"},
        {OutputFormat::Csv, dir / "a.csv", Result::Written, ""},
        {OutputFormat::Xlsx, dir / "a.xlsx", Result::IsArchive, ""},
    };
    // There is one outcome per requested format, in the order the formats were given.
    ASSERT_EQ(view.outcomes.size(), std::size(expected));
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const OutputOutcome& got = view.outcomes[k];
        EXPECT_EQ(got.format, expected[k].format) << k;
        EXPECT_EQ(got.path, expected[k].path) << k;
        EXPECT_EQ(got.result, expected[k].result) << k;
        // The system reason is checked only for failed outputs; the other results carry no error
        // to compare.
        if (got.result == Result::Failed) {
            EXPECT_EQ(ReasonText(got.error), expected[k].reason) << k;
        }
    }
    // Only the failed table and the refused workbook produce failure texts; the written CSV adds
    // none.
    EXPECT_EQ(view.failures, (std::vector<std::string>{TableWriteFailedText(dir / "a.txt", "это папка, а не файл"),
                                                       OutputIsArchiveText(OutputFormat::Xlsx, dir / "a.xlsx")}));
    EXPECT_EQ(ReadFileBytes(dir / "a.xlsx"), archive);
    EXPECT_FALSE(ReadFileBytes(dir / "a.csv").empty());
}

TEST(WriteOutput, StopsAtTheFirstWriteError) {
    ArchiveImage image;
    // The sink fails writes partway through, as a full disk does.
    test::FullDiskSink sink(100'000);
    TextTableWriter writer(sink);
    RecordingView view;
    // A default image still gives the writer a row for every frame slot, so only the writer
    // failure can stop the loop early.
    WriteOutput(image, 32, writer, view);
    EXPECT_TRUE(writer.Failed());
    // Far fewer ratios than frames shows the loop stopped soon after the first failed write.
    EXPECT_LT(view.ratios.size(), 10'000u);
    EXPECT_GT(view.ratios.size(), 0u);
}

// A view that shows no progress takes the run's quicker loop: the same frames
// in the same order, and the same stop once the writer fails.
TEST(WriteOutput, AViewThatFollowsNoProgressGetsTheSameFramesAndStops) {
    // Reporting no interest in progress sends `WriteOutput` down its loop without ratio reports.
    struct QuietView final : RecordingView {
        bool FollowsProgress() const override { return false; }
    };
    // Keeps each frame's number and flow; fails after `failAfter` frames.
    struct CountingWriter final : OutputWriter {
        explicit CountingWriter(std::uint32_t after) : failAfter(after) {}
        // Begin tells `WriteOutput` how many frames to write; here that is every slot.
        std::uint32_t Begin(const ArchiveImage&, std::uint16_t) override { return FrameCount; }
        void WriteFrame(std::uint32_t i, const FrameRecord& record) override {
            // The flow is kept as its bits, so float values that never compare equal to themselves
            // still compare exactly between the two runs.
            frames.emplace_back(i, std::bit_cast<std::uint32_t>(record.flow));
        }
        // The writer reports failure once `failAfter` frames are kept, which must end the loop
        // right after that frame.
        bool Failed() const override { return frames.size() >= failAfter; }
        std::optional<FileError> Finish() override { return std::nullopt; }
        std::uint32_t failAfter;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> frames;
    };
    std::vector<FrameBytes> frames(3);
    frames[0].flowBits = 0x3F800000;
    frames[2].flowBits = 0xFFFFFFFF;
    const std::string archive = MakeArchive(32, frames);
    ArchiveImage image;
    image.LoadArchiveBytes({reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()});
    // A limit of `FrameCount + 1` is never reached, while 5 stops both loops after five frames.
    for (const std::uint32_t failAfter : {FrameCount + 1, 5u}) {
        RecordingView following;
        QuietView quiet;
        CountingWriter forFollowing(failAfter), forQuiet(failAfter);
        WriteOutput(image, 32, forFollowing, following);
        WriteOutput(image, 32, forQuiet, quiet);
        EXPECT_EQ(forQuiet.frames.size(), std::min(failAfter, FrameCount)) << failAfter;
        EXPECT_EQ(forQuiet.frames, forFollowing.frames) << failAfter;
        // The following view gets exactly one ratio per frame written, including the run cut short
        // by the failure.
        EXPECT_EQ(following.ratios.size(), forFollowing.frames.size()) << failAfter;
        EXPECT_TRUE(quiet.ratios.empty()) << failAfter;
    }
}

// Truncation rather than rounding: for example 0.9999924 gives 99.99924 percent, shown as 99, and
// 0.9999924 × 417 = 416.997, shown as 416. Likewise 0.49999619 gives 49 and 208.498, shown as 208.
TEST(Progress, PercentAndBarTruncateTheRatio) {
    const struct {
        float ratio;
        int percent, bar;
    } cases[] = {
        {0.0f, 0, 0},
        {ProgressRatio(1'310), 0, 4},
        {ProgressRatio(1'311), 1, 4},
        {ProgressRatio(58'149), 44, 184},
        {ProgressRatio(58'150), 44, 185},
        {0.49999619f, 49, 208},
        {ProgressRatio(65'536), 50, 208},
        {ProgressRatio(129'761), 99, 412},
        {0.9999924f, 99, 416},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressPercent(c.ratio), c.percent) << c.ratio;
        EXPECT_EQ(ProgressBarWidth(c.ratio, 417), c.bar) << c.ratio;
    }
    EXPECT_EQ(ProgressRatio(65'535), 0.49999619f);
    EXPECT_EQ(ProgressRatio(FrameCount - 1), 0.9999924f);
}

// The tracker against the display values worked out in full for every ratio:
// each export's ratios in order, and ratios in any order and out of range.
TEST(Progress, TrackerReportsExactlyTheChangesOfTheShownValues) {
    std::vector<std::pair<std::string, std::vector<float>>> sequences;
    for (const std::uint32_t total : {FrameCount, 2u, 100u, 417u, 65'536u}) {
        std::vector<float> ratios;
        // The two-argument form spreads a run of `total` frames, so short and odd-sized exports
        // are covered too.
        for (std::uint32_t i = 0; i < total; ++i) ratios.push_back(ProgressRatio(i, total));
        sequences.emplace_back("an export of " + std::to_string(total) + " frames", ratios);
    }
    std::vector<float> shuffled;
    // A fixed seed keeps the shuffled sequence the same on every run.
    std::mt19937 random(20261216);
    // The range reaches past both ends, so ratios below 0 and above 1 are tested as well.
    std::uniform_real_distribution<float> anyRatio(-0.5f, 1.5f);
    for (int n = 0; n < 20'000; ++n) shuffled.push_back(anyRatio(random));
    for (const float f : {0.0f, -0.0f, 1.0f, std::nextafter(1.0f, 2.0f), 0.01f, 0.5f, 0.99f}) {
        // Each value is pushed twice, so the second push must report no change.
        shuffled.insert(shuffled.end(), {f, f});
    }
    // Around every threshold of a 417-wide trough and of the figure, where one float's step tells.
    for (const double step : {1.0 / 417, 0.01}) {
        for (double threshold = 0; threshold <= 1; threshold += step) {
            // The walk starts two floats below each threshold and steps five floats up, crossing
            // the threshold at the exact float where truncation changes.
            float f = std::nextafter(std::nextafter(static_cast<float>(threshold), -1.0f), -1.0f);
            for (int n = 0; n < 5; ++n, f = std::nextafter(f, 2.0f)) shuffled.push_back(f);
        }
    }
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    sequences.emplace_back("ratios in any order", shuffled);

    // Trough widths include 0, a negative width and one beyond `std::uint16_t`, alongside ordinary
    // widths.
    for (const int trough : {417, 0, 1, 100, 1000, 65535, -3, 70000}) {
        for (const auto& [name, ratios] : sequences) {
            SCOPED_TRACE(testing::Message() << "trough " << trough << ", " << name);
            ProgressTracker tracker;
            tracker.Start(trough);
            // Zero is the shown state expected right after `Start`, before any update.
            std::uint16_t percent = 0, bar = 0;
            int mismatches = 0;
            for (const float ratio : ratios) {
                const std::uint16_t p = ProgressPercent(ratio), b = ProgressBarWidth(ratio, trough);
                const ProgressTracker::Change change = tracker.Update(ratio);
                // A change flag must be set exactly when its shown value differs from the previous
                // one, and the tracker's values must equal a computation from scratch.
                const bool right = change.percent == (p != percent) && change.bar == (b != bar) &&
                                   tracker.Percent() == p && tracker.BarWidth() == b;
                // Only the first three mismatches are printed, so a broken tracker does not flood
                // the output.
                if (!right && ++mismatches <= 3) ADD_FAILURE() << "ratio " << ratio;
                percent = p;
                bar = b;
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

}  // namespace
}  // namespace flowarc
