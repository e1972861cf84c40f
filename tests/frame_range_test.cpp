// Part of an archive for an output: which frames a window of time holds,
// when the archive's frames are out of time order or have no valid time,
// the image of those frames alone, the outputs' names, and the run that
// writes them through the full exports' writers.

#include "archive/frame_range.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_summary.h"
#include "run/conversion_run.h"
#include "test_support.h"
#include "timeline_fixture.h"

namespace flowarc {
namespace {

using test::BytesAt;
using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::RecordingView;
using test::T0;
using test::TempDir;
using test::WriteFileBytes;

// Frames 0 to 7: out of time order, two without a valid time.
std::vector<FrameBytes> Shuffled() {
    FrameBytes noTime = BytesAt(T0, 9);
    noTime.month = 13;
    return {BytesAt(T0 + 30, 0), BytesAt(T0 + 10, 1), noTime, BytesAt(T0 + 20, 3),
            BytesAt(T0 - 10, 4), BytesAt(T0 + 40, 5), noTime, BytesAt(T0 + 10, 7)};
}

ArchiveImage ImageOf(const std::string& bytes) {
    ArchiveImage image;
    image.LoadArchiveBytes(test::Bytes(bytes));
    return image;
}

TEST(SelectFrames, AFrameBelongsByItsOwnValidTimeFromInclusiveToExclusive) {
    const ArchiveImage image = ImageOf(MakeArchive(24, Shuffled()));
    const struct {
        std::int64_t from, to;
        std::vector<std::uint32_t> numbers;
    } cases[] = {
        {T0 + 10, T0 + 30, {1, 3, 7}},
        {T0 + 10, T0 + 31, {0, 1, 3, 7}},
        {T0 - 100, T0 + 100, {0, 1, 3, 4, 5, 7}},
        {T0 + 11, T0 + 20, {}},
        {T0 + 40, T0 + 41, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from - T0);
        const FrameRange r = SelectFrames(image, 24, {c.from, c.to});
        EXPECT_EQ(r.numbers, c.numbers);
        EXPECT_EQ(r.held, 8u);
        EXPECT_EQ(r.withoutTime, 2u);
        EXPECT_FALSE(r.Whole());
    }
    // An archive whose every frame has a time, all in the window: the archive itself.
    const ArchiveImage ordered = ImageOf(MakeArchive(24, {BytesAt(T0, 1), BytesAt(T0 + 1, 2)}));
    EXPECT_TRUE(SelectFrames(ordered, 24, {T0, T0 + 2}).Whole());
    EXPECT_FALSE(SelectFrames(ordered, 24, {T0, T0 + 1}).Whole());
}

// Frame after frame of one date and then of another, each field out of
// its bounds in turn: a frame is in the range exactly when FrameTime, which
// every output follows, gives it a time.
TEST(SelectFrames, AFrameHasATimeExactlyWhenFrameTimeGivesIt) {
    const auto with = [](std::int64_t t, auto change) {
        FrameBytes f = BytesAt(t, 1);
        change(f);
        return f;
    };
    const std::vector<FrameBytes> frames = {
        BytesAt(T0, 1),
        with(T0, [](FrameBytes& f) { f.hour = 24; }),
        with(T0, [](FrameBytes& f) { f.min = 60; }),
        with(T0, [](FrameBytes& f) { f.sec = 60; }),
        BytesAt(T0 + 1, 1),
        with(T0, [](FrameBytes& f) { f.day = 30, f.month = 2; }),
        with(T0 + 1, [](FrameBytes& f) { f.day = 30, f.month = 2; }),
        with(T0, [](FrameBytes& f) { f.day = 29, f.month = 2; }),  // 2024: a leap year
        with(T0, [](FrameBytes& f) { f.day = 29, f.month = 2, f.year = 2023; }),
        with(T0, [](FrameBytes& f) { f.day = 0; }),
        with(T0, [](FrameBytes& f) { f.year = 0; }),
        with(T0, [](FrameBytes& f) { f.year = 10000; }),
        with(T0, [](FrameBytes& f) { f.day = 0xff, f.month = 0xff, f.year = 0xffff; }),
        BytesAt(T0 + 2, 1),
    };
    for (const std::uint16_t length : {std::uint16_t{7}, std::uint16_t{24}}) {
        SCOPED_TRACE(length);
        const ArchiveImage image = ImageOf(MakeArchive(length, frames));
        std::vector<std::uint32_t> timed;
        for (std::uint32_t i = 0; i < frames.size(); ++i) {
            if (FrameTime(image.DecodeFrame(i, length))) timed.push_back(i);
        }
        if (length == 24) {
            EXPECT_EQ(timed, (std::vector<std::uint32_t>{0, 4, 7, 13}));
        }
        const FrameRange r = SelectFrames(image, length, {-100'000'000'000, 300'000'000'000});
        EXPECT_EQ(r.numbers, timed);
        EXPECT_EQ(r.withoutTime, frames.size() - timed.size());
    }
}

TEST(KeepRange, TheHeaderAndTheRangesFramesAloneAsFramesZeroOneAndSoOn) {
    for (const std::uint16_t length : {std::uint16_t{24}, std::uint16_t{64}, std::uint16_t{255}}) {
        SCOPED_TRACE(length);
        const ArchiveImage whole = ImageOf(MakeArchive(length, Shuffled()));
        const FrameRange r = SelectFrames(whole, length, {T0 + 10, T0 + 31});
        ArchiveImage part = ImageOf(MakeArchive(length, Shuffled()));
        KeepRange(part, length, r);
        EXPECT_EQ(part.LoadedSize(), length * (r.numbers.size() + 1) + 1);
        EXPECT_EQ(part.ReadArchiveHeader().FrameLength, length);
        EXPECT_EQ(part.ReadArchiveHeader().ArchiveKind, SupportedArchiveKind);
        ASSERT_EQ(FramesHeld(part, length), r.numbers.size());
        for (std::size_t k = 0; k < r.numbers.size(); ++k) {
            const FrameRecord a = part.DecodeFrame(static_cast<std::uint32_t>(k), length);
            const FrameRecord b = whole.DecodeFrame(r.numbers[k], length);
            EXPECT_EQ(FrameTime(a), FrameTime(b));
            EXPECT_EQ(a.flow, b.flow);
            EXPECT_EQ(a.unit, b.unit);
        }
        // Each frame whole, byte for byte.
        for (std::size_t k = 0; k < r.numbers.size(); ++k) {
            for (std::size_t b = 0; b < length; ++b) {
                ASSERT_EQ(part.ByteAt(length * (k + 1) + 1 + b), whole.ByteAt(length * (r.numbers[k] + 1) + 1 + b))
                    << k << " " << b;
            }
        }
        EXPECT_EQ(part.ByteAt(part.LoadedSize()), 0);
    }
    // Runs of consecutive frames and single ones, the archive's last frame
    // cut short and so not held: the frames before it move whole.
    std::vector<FrameBytes> frames;
    for (std::int64_t s = 0; s < 40; ++s) frames.push_back(BytesAt(T0 + s, static_cast<float>(s)));
    std::string cut = MakeArchive(64, frames);
    cut.resize(cut.size() - 20);
    const ArchiveImage whole = ImageOf(cut);
    const struct {
        TimeWindow window;
        std::size_t frames;
    } runs[] = {{{T0 + 1, T0 + 40}, 38}, {{T0 + 3, T0 + 17}, 14}, {{T0 + 38, T0 + 40}, 1}};
    for (const auto& c : runs) {
        SCOPED_TRACE(c.window.from - T0);
        const FrameRange r = SelectFrames(whole, 64, c.window);
        ASSERT_EQ(r.numbers.size(), c.frames);
        ArchiveImage part = ImageOf(cut);
        KeepRange(part, 64, r);
        for (std::size_t k = 0; k < r.numbers.size(); ++k) {
            for (std::size_t b = 0; b < 64; ++b) {
                ASSERT_EQ(part.ByteAt(64 * (k + 1) + 1 + b), whole.ByteAt(64 * (r.numbers[k] + 1) + 1 + b))
                    << k << " " << b;
            }
        }
        for (std::size_t b = 0; b <= 64; ++b) ASSERT_EQ(part.ByteAt(b), whole.ByteAt(b)) << "header byte " << b;
        // The next archive loaded into the image has nothing of this one:
        // not the frames the range dropped nor those it kept.
        const std::string next = MakeArchive(64, {BytesAt(T0, 7)});
        part.LoadArchiveBytes(test::Bytes(next));
        EXPECT_EQ(part.LoadedSize(), next.size());
        const ArchiveImage fresh = ImageOf(next);
        for (std::size_t b = 0; b < cut.size() + 64; ++b) ASSERT_EQ(part.ByteAt(b), fresh.ByteAt(b)) << b;
        EXPECT_EQ(part.DecodeFrame(1, 64).flow, 0.0f);
        std::span<const std::uint8_t> all = part.LoadedBytes();
        EXPECT_TRUE(std::equal(all.begin(), all.end(), test::Bytes(next).begin()));
    }
    // A range of every frame leaves the image as it was; one of none, the header alone.
    const std::string bytes = MakeArchive(24, {BytesAt(T0, 1), BytesAt(T0 + 1, 2)});
    ArchiveImage all = ImageOf(bytes);
    KeepRange(all, 24, SelectFrames(all, 24, {T0, T0 + 2}));
    EXPECT_EQ(all.LoadedSize(), bytes.size());
    ArchiveImage none = ImageOf(bytes);
    KeepRange(none, 24, SelectFrames(none, 24, {T0 + 5, T0 + 6}));
    EXPECT_EQ(none.LoadedSize(), 25u);
    EXPECT_EQ(none.ReadArchiveHeader().FrameLength, 24);
    EXPECT_EQ(FramesHeld(none, 24), 0u);
}

TEST(RangeOutputPath, NamedAfterTheWindowBesideTheArchive) {
    const std::int64_t day = *FrameTime(FrameRecord{0, 0, 0, 16, 11, 2023});
    const struct {
        const char* archive;
        TimeWindow window;
        const char* extension;
        const char* path;
    } cases[] = {
        {"/d/arch.arc", {day, day + 86'400}, ".csv", "/d/arch_2023-11-16_2023-11-17.csv"},
        {"C:\\d\\arch", {day, day + 86'400}, ".xlsx", "C:\\d\\arch_2023-11-16_2023-11-17.xlsx"},
        {"arch.v2.arc", {day + 8 * 3600 + 30 * 60, day + 12 * 3600 + 30}, ".csv",
         "arch.v2_2023-11-16T08-30_2023-11-16T12-00-30.csv"},
    };
    for (const auto& c : cases) EXPECT_EQ(RangeOutputPath(c.archive, c.window, c.extension), c.path);
}

TEST(ConvertRange, TheRangesRowsAsTheFullCsvHasThemAndTheFullExportUntouched) {
    TempDir dir;
    WriteFileBytes(dir / "arch.arc", MakeArchive(24, Shuffled()));
    ArchiveConverter converter;
    RecordingView full;
    const OutputFormat csv[] = {OutputFormat::Csv};
    converter.ConvertArchive(dir / "arch.arc", full, csv);
    const std::string whole = ReadFileBytes(dir / "arch.csv");
    const std::vector<std::string> rows = [&] {
        std::vector<std::string> r;
        for (std::size_t at = 0; at < whole.size();) {
            const std::size_t end = whole.find("\r\n", at) + 2;
            r.push_back(whole.substr(at, end - at));
            at = end;
        }
        return r;
    }();
    ASSERT_EQ(rows.size(), 9u);

    RecordingView view;
    const TimeWindow window{T0 + 10, T0 + 31};
    converter.ConvertRange(dir / "arch.arc", window, view, csv);
    const std::string path = RangeOutputPath(dir / "arch.arc", window, ".csv");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin " + path, "progress", "end"}));
    ASSERT_EQ(view.outcomes.size(), 1u);
    EXPECT_EQ(view.outcomes[0].result, OutputOutcome::Result::Written);
    // Frames 0, 1, 3 and 7 under their own numbers, in the archive's order.
    EXPECT_EQ(ReadFileBytes(path), rows[0] + rows[1] + rows[2] + rows[4] + rows[8]);
    EXPECT_EQ(ReadFileBytes(dir / "arch.csv"), whole);

    // A workbook of the range; the table, which holds every frame, is refused.
    RecordingView both;
    const OutputFormat formats[] = {OutputFormat::Xlsx, OutputFormat::Table};
    converter.ConvertRange(dir / "arch.arc", window, both, formats);
    ASSERT_EQ(both.outcomes.size(), 2u);
    EXPECT_EQ(both.outcomes[0].result, OutputOutcome::Result::Written);
    EXPECT_EQ(ReadFileBytes(RangeOutputPath(dir / "arch.arc", window, ".xlsx")).rfind("PK", 0), 0u);
    EXPECT_EQ(both.outcomes[1].result, OutputOutcome::Result::Failed);
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(RangeOutputPath(dir / "arch.arc", window, ".txt"))));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "arch.txt")));

    // An archive that cannot be read is said once, as the full export says it.
    RecordingView missing;
    converter.ConvertRange(dir / "none.arc", window, missing, csv);
    EXPECT_EQ(missing.calls, (std::vector<std::string>{"failure"}));
}

TEST(ConvertRange, AWindowOfNoFrameWritesNothingAndSaysSo) {
    TempDir dir;
    WriteFileBytes(dir / "arch.arc", MakeArchive(24, Shuffled()));
    ArchiveConverter converter;
    const OutputFormat formats[] = {OutputFormat::Csv, OutputFormat::Xlsx};
    // Before every frame, between two of them, after all, and of a frame
    // without a valid time alone (its fields' time, T0).
    const TimeWindow windows[] = {{T0 - 1000, T0 - 100}, {T0 + 11, T0 + 20}, {T0 + 41, T0 + 1000}, {T0, T0 + 1}};
    for (const TimeWindow& window : windows) {
        SCOPED_TRACE(window.from - T0);
        RecordingView view;
        converter.ConvertRange(dir / "arch.arc", window, view, formats);
        EXPECT_EQ(view.calls, (std::vector<std::string>{"empty range"}));
        EXPECT_EQ(view.failures, (std::vector<std::string>{EmptyRangeText(dir / "arch.arc", window)}));
        RecordingView one;
        converter.ExportRange(dir / "arch.arc", test::Bytes(ReadFileBytes(dir / "arch.arc")), window,
                              OutputFormat::Xlsx, dir / "part.xlsx", one);
        EXPECT_EQ(one.calls, (std::vector<std::string>{"empty range"}));
        EXPECT_EQ(test::FileNames(dir), (std::vector<std::string>{"arch.arc"}));
    }
    EXPECT_EQ(EmptyRangeText("arch.arc", {T0 + 11, T0 + 20}),
              "В архивном файле \"arch.arc\" нет ни одного кадра с верной датой и временем с 14.03.2024 09:00:11 "
              "до 14.03.2024 09:00:20 (не включая): файлы диапазона не записаны");
}

TEST(ExportRange, OfTheBytesGivenNotOfTheFileNow) {
    TempDir dir;
    const std::string bytes = MakeArchive(24, Shuffled());
    WriteFileBytes(dir / "arch.arc", bytes);
    const TimeWindow window{T0 + 10, T0 + 31};
    ArchiveConverter converter;
    RecordingView fromFile;
    const OutputFormat csv[] = {OutputFormat::Csv};
    converter.ConvertRange(dir / "arch.arc", window, fromFile, csv);
    const std::string expected = ReadFileBytes(RangeOutputPath(dir / "arch.arc", window, ".csv"));
    // Another archive there now, then none: the bytes given are converted.
    for (const std::string& now : {MakeArchive(24, {BytesAt(T0 + 10, 100)}), std::string()}) {
        if (now.empty()) {
            std::filesystem::remove(test::PathOf(dir / "arch.arc"));
        } else {
            WriteFileBytes(dir / "arch.arc", now);
        }
        RecordingView view;
        converter.ExportRange(dir / "arch.arc", test::Bytes(bytes), window, OutputFormat::Csv, dir / "part.csv", view);
        ASSERT_EQ(view.outcomes.size(), 1u);
        EXPECT_EQ(view.outcomes[0].result, OutputOutcome::Result::Written);
        EXPECT_EQ(ReadFileBytes(dir / "part.csv"), expected);
    }
    // Of another kind: refused as the file's run refuses it.
    std::string other = bytes;
    other[18] = 'K';
    RecordingView refused;
    converter.ExportRange(dir / "arch.arc", test::Bytes(other), window, OutputFormat::Csv, dir / "other.csv", refused);
    EXPECT_EQ(refused.calls, (std::vector<std::string>{"unsupported"}));
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "other.csv")));
}

}  // namespace
}  // namespace flowarc
