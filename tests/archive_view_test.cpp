// The archive view's core: what it says of archives it cannot plot, what it
// leaves out, the hover text, zoom, pan and selection.

#include "view/archive_view.h"

#include "presenter/messages.h"
#include "text/time_text.h"
#include "view/plot_model.h"
#include "presenter/summary_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "test_support.h"
#include "timeline_fixture.h"

namespace flowarc {
namespace {

using test::Bytes;
using test::BytesAt;
using test::FrameBytes;
using test::Inf;
using test::MakeArchive;
using test::NaN;
using test::T0;
using test::TimelineOf;
using test::WriteFileBytes;

// Each case opens bytes as if read from the given path and either expects a plot (nothing to
// report, and an 800 by 300 plot model with at least one pane) or expects a problem text that
// begins with that path and contains the case's phrase. The frame-length cases fix the header's
// accepted range: 20 and 255 plot, while 19, 256 and 0 are reported.
TEST(ArchiveView, SaysWhatItFoundInAnArchiveItCannotPlot) {
    const std::int64_t t = T0;
    FrameBytes noTime = BytesAt(t, 1);
    // Year zero leaves a frame with no valid timestamp, the same way a default record counts as
    // invalid in the timeline tests.
    noTime.year = 0;
    const struct {
        const char* what;
        std::string bytes;
        const char* says;  // nullptr: plotted
    } cases[] = {
        {"no valid timestamp", MakeArchive(24, {noTime, noTime}), "ни у одного из 2 кадров нет верной даты и времени"},
        {"a single frame", MakeArchive(24, {BytesAt(t, 1), noTime}),
         "верная дата и время есть только у одного кадра (14.03.2024 09:00:00)"},
        {"all at one time", MakeArchive(24, {BytesAt(t, 1), BytesAt(t, 2), BytesAt(t, 3)}),
         "все 3 кадра с верной датой и временем записаны в один момент (14.03.2024 09:00:00)"},
        {"21 without a valid timestamp", MakeArchive(24, std::vector<FrameBytes>(21, noTime)),
         "ни у одного из 21 кадра нет верной даты и времени"},
        {"all NaN", MakeArchive(24, {BytesAt(t, NaN), BytesAt(t + 1, Inf), BytesAt(t + 2, NaN)}),
         "ни у одного из 3 кадров нет числового значения расхода"},
        {"frame length 19", MakeArchive(19, {BytesAt(t, 1), BytesAt(t + 1, 2)}),
         "длина кадра в заголовке архива 19 байт, а прочитать кадр целиком можно при длине от 20 до 255 байт"},
        {"frame length 256", MakeArchive(256, {BytesAt(t, 1), BytesAt(t + 1, 2)}), "длина кадра в заголовке архива 256"},
        {"frame length 0", MakeArchive(0, {}), "длина кадра в заголовке архива 0"},
        {"another kind", MakeArchive(24, {BytesAt(t, 1), BytesAt(t + 1, 2)}, 'K'), UnsupportedArchiveText},
        {"header only", MakeArchive(24, {}), "в архиве нет ни одного целого кадра"},
        {"no byte at all", "", "файл пуст"},
        {"far out of order", MakeArchive(24, {BytesAt(t + 86400 * 400, 1), BytesAt(t, 2), BytesAt(t + 5, 3)}),
         nullptr},
        {"edge lengths", MakeArchive(20, {BytesAt(t, 1), BytesAt(t + 1, 2)}), nullptr},
        {"edge lengths", MakeArchive(255, {BytesAt(t, 1), BytesAt(t + 1, 2)}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveView view;
        view.OpenBytes("/data/a.arc", Bytes(c.bytes));
        // A null phrase marks an archive that must plot; the problem text after the assertion is
        // printed only when it fails.
        if (!c.says) {
            ASSERT_TRUE(view.Plottable()) << *view.Problem();
            EXPECT_FALSE(ModelPlot(view.Timeline(), view.Shown(), 800, 300, test::FixedMeasure()).panes.empty());
            continue;
        }
        ASSERT_FALSE(view.Plottable());
        // rfind with position 0 matches only at the start, so this checks that the message is
        // prefixed by the path and a colon.
        EXPECT_EQ(view.Problem()->rfind("/data/a.arc: ", 0), 0u) << *view.Problem();
        EXPECT_NE(view.Problem()->find(c.says), std::string::npos) << *view.Problem();
        // Input that arrives anyway changes nothing.
        EXPECT_FALSE(view.ZoomAt(10, 800, 1));
        EXPECT_FALSE(view.PanBy(10, 800));
        // FrameAt reports no frame at all here, rather than clamping to frame 0 as it does for a
        // plottable archive.
        EXPECT_FALSE(view.FrameAt(10, 800));
        EXPECT_TRUE(view.RangeSummary().empty());
    }

    // A path in a fresh temporary directory that was never written: Open must store the
    // open-failed text, carrying the system's reason, as the problem.
    ArchiveView missing;
    test::TempDir dir;
    missing.Open(dir / "missing.arc");
    ASSERT_TRUE(missing.Problem());
    EXPECT_EQ(*missing.Problem(), ArchiveOpenFailedText(dir / "missing.arc", "нет такого файла или папки"));
}

// Valid times in file order are +2, +0, +1 and +30, so there is one backward step. Sorted, the
// steps are 1, 1 and 29, the typical step is 1, and 29 > 5 × 1 makes one gap. The month-13 frame
// is left out and the NaN frame is counted. The notes keep this order: invalid times, reordering,
// missing flow, gaps.
TEST(ArchiveView, NotesWhatThePlotLeavesOutOrReorders) {
    FrameBytes noTime = BytesAt(T0, 1);
    noTime.month = 13;
    ArchiveView view;
    view.OpenBytes("a.arc", Bytes(MakeArchive(24, {BytesAt(T0 + 2, 1), noTime, BytesAt(T0, NaN), BytesAt(T0 + 1, 3),
                                                    BytesAt(T0 + 30, 4)})));
    ASSERT_TRUE(view.Plottable());
    EXPECT_EQ(view.Notes(), (std::vector<std::string>{
                                "Без верной даты и времени и не показаны: 1 из 5 кадров",
                                "Кадры записаны не по порядку времени (шагов назад: 1), показаны по времени",
                                "Без числового значения расхода (NaN, бесконечность): 1 кадр",
                                "Пропусков в записи (шаг больше 5 обычных по 1 с): 1",
                            }));
    // The title is the file name alone, not the path, followed by the program's window title.
    EXPECT_EQ(view.Title(), "a.arc — Просмотр архивного файла");
}

// The third and fourth arguments set unit code 3 and the low error word 0x1a. The readout prints
// the high word first, then the low, each as four hex digits, and the state as 0x8001.
TEST(ArchiveView, HoverShowsTheNearestFrameWithTheTablesFlowAndTheWorkbooksWords) {
    FrameBytes marked = BytesAt(T0 + 20, 12.375f, 3, 0x1a);
    marked.errorHigh = 0x4;
    marked.state = 0x8001;
    ArchiveView view;
    view.OpenBytes("a.arc", Bytes(MakeArchive(24, {BytesAt(T0, 1), BytesAt(T0 + 10, 2), marked, BytesAt(T0 + 40, 3)})));
    ASSERT_TRUE(view.Plottable());
    // 400 px for 40 s: 20 s lies at 200 px, and 160 px is nearer 20 s than 10 s.
    const auto frame = view.FrameAt(160, 400);
    ASSERT_TRUE(frame);
    // The frame number printed is the frame's position in the file (2), not a count of the frames
    // shown.
    EXPECT_EQ(view.FrameText(*frame),
              "Кадр 2   14.03.2024 09:00:20   расход 12.375000   ошибка 0x0004 0x001a   состояние 0x8001   "
              "код единицы 3");
    // A pointer left of the plot clamps to the first frame, not to no frame.
    EXPECT_EQ(view.FrameAt(-50, 400), 0u);
    // 399 px of 400 is 39.9 s, nearest the frame at 40 s, which is index 3.
    EXPECT_EQ(view.FrameAt(399, 400), 3u);
}

// One frame a second for 100 s, unit code 3 for the first 50 and 4 after. Only seconds 10 and 60
// carry an error, so a range from 40 to 70 holds exactly one.
TEST(ArchiveView, WheelDragAndSelectionChangeTheRangeAndTheSummaryFollows) {
    std::vector<FrameBytes> frames;
    for (int s = 0; s < 100; ++s) {
        frames.push_back(BytesAt(T0 + s, static_cast<float>(s), s < 50 ? 3 : 4, s == 10 || s == 60 ? 1 : 0));
    }
    ArchiveView view;
    view.OpenBytes("a.arc", Bytes(MakeArchive(24, frames)));
    ASSERT_TRUE(view.Plottable());
    const double t0 = static_cast<double>(T0);
    EXPECT_EQ(view.Shown(), (TimeRange{t0, t0 + 99}));
    // Reset reports false when the whole range is already shown, since there is nothing to change.
    EXPECT_FALSE(view.Reset());

    // One notch at the left quarter of a 396 px plot (99 s): 24.75 s keeps its place.
    ASSERT_TRUE(view.ZoomAt(99, 396, 1));
    // Times near 1.7e9 s keep about a microsecond in a double.
    EXPECT_NEAR(view.Shown().Span(), 99 * 0.8, 1e-6);
    // The time under the pointer stays put: the new span is 79.2 s and a quarter of it is 19.8, so
    // the range begins at 24.75 − 19.8 = 4.95 s.
    EXPECT_NEAR(view.Shown().begin + view.Shown().Span() / 4, t0 + 24.75, 1e-6);
    // Dragged right by a quarter: a quarter earlier.
    const TimeRange before = view.Shown();
    ASSERT_TRUE(view.PanBy(99, 396));
    // A drag of a quarter would move the start to 4.95 − 19.8 s, before the first frame, so the
    // expected start is clamped at the first frame's time.
    EXPECT_NEAR(view.Shown().begin, std::max(t0, before.begin - before.Span() / 4), 1e-6);

    ASSERT_TRUE(view.Reset());
    // After Reset, 99 s fill 396 px, i.e. 4 px a second, so 160 px and 280 px select 40 s to 70 s.
    ASSERT_TRUE(view.Select(4 * 40, 4 * 70, 396));  // 40 s to 70 s
    EXPECT_EQ(view.Shown(), (TimeRange{t0 + 40, t0 + 70}));
    // Seconds 40 to 70 inclusive give 31 frames. Unit code 3 holds 40–49 (10 frames, mean 44.5)
    // and code 4 holds 50–70 (21 frames, mean 60), each block listed apart by unit code.
    EXPECT_EQ(view.RangeSummary(), (std::vector<std::string>{
                                       "Период:",
                                       "  14.03.2024 09:00:40",
                                       "  14.03.2024 09:01:10",
                                       "Кадров: 31",
                                       "С ошибкой: 1",
                                       "Код единицы 3: кадров 10",
                                       "  мин  40.000000",
                                       "  сред 44.500000",
                                       "  макс 49.000000",
                                       "Код единицы 4: кадров 21",
                                       "  мин  50.000000",
                                       "  сред 60.000000",
                                       "  макс 70.000000",
                                   }));
}

TEST(ArchiveView, NumbersFollowTheUsersDecimalSeparatorAndAFrameWithoutAValueSaysSo) {
    ArchiveView view;
    view.OpenBytes("a.arc", Bytes(MakeArchive(24, {BytesAt(T0, 20.109566f), BytesAt(T0 + 1, NaN), BytesAt(T0 + 2, -0.3f),
                                                    BytesAt(T0 + 3, Inf)})));
    ASSERT_TRUE(view.Plottable());
    // The separator given to LocalFigures replaces the decimal point in every number the view
    // formats from now on.
    view.SetFigures(LocalFigures(","));
    EXPECT_EQ(view.FrameText(0),
              "Кадр 0   14.03.2024 09:00:00   расход 20,109566   ошибка 0x0000 0x0000   состояние 0x0000   "
              "код единицы 3");
    // Non-finite flows are printed by name with a no-value remark instead of a number.
    EXPECT_NE(view.FrameText(1).find("расход +NAN — нет значения   ошибка"), std::string::npos) << view.FrameText(1);
    EXPECT_NE(view.FrameText(3).find("расход +INF — нет значения"), std::string::npos) << view.FrameText(3);
    const std::vector<std::string> summary = view.RangeSummary();
    EXPECT_NE(std::find(summary.begin(), summary.end(), "  мин  -0,300000"), summary.end());
    // Only the two finite flows enter the mean: (20.109566 − 0.3) / 2 = 9.904783; the NaN and the
    // infinity are counted apart as frames without a value.
    EXPECT_NE(std::find(summary.begin(), summary.end(), "  сред 9,904783"), summary.end());
    EXPECT_NE(std::find(summary.begin(), summary.end(), "  без значения: 2"), summary.end());
    // The dates keep their points: they are no decimals.
    EXPECT_EQ(summary[1], "  14.03.2024 09:00:00");
}

// Frames every 10 s make the typical step 10, so the 70 s step from 30 to 100 exceeds 5 × 10 and
// is the one gap.
TEST(ArchiveView, InAGapThePointerFindsTheGapNearItsEndsTheFrame) {
    // Frames each 10 s, none from 30 s to 100 s.
    ArchiveView view;
    view.OpenBytes("a.arc", Bytes(MakeArchive(24, {BytesAt(T0, 1), BytesAt(T0 + 10, 2), BytesAt(T0 + 20, 3),
                                                    BytesAt(T0 + 30, 4), BytesAt(T0 + 100, 5), BytesAt(T0 + 110, 6)})));
    ASSERT_TRUE(view.Plottable());
    ASSERT_EQ(view.Timeline().Gaps().size(), 1u);
    const double t0 = static_cast<double>(T0);
    const struct {
        double at;
        std::optional<HoverTarget> target;
    } cases[] = {
        {t0 + 60, HoverTarget{HoverTarget::Kind::Gap, 0}},
        {t0 + 33, HoverTarget{HoverTarget::Kind::Gap, 0}},
        {t0 + 31, HoverTarget{HoverTarget::Kind::Frame, 3}},  // within 2 s of the gap's start
        {t0 + 99, HoverTarget{HoverTarget::Kind::Frame, 4}},
        {t0 + 12, HoverTarget{HoverTarget::Kind::Frame, 1}},
        {t0 - 50, HoverTarget{HoverTarget::Kind::Frame, 0}},
        {t0 + 500, HoverTarget{HoverTarget::Kind::Frame, 5}},
    };
    // The second argument is the snap distance in seconds: 31 and 99 lie within 2 s of a frame at
    // the gap's ends and pick that frame, 33 and 60 pick the gap, and times outside the archive
    // clamp to the first or last frame.
    for (const auto& c : cases) EXPECT_EQ(view.TargetAt(c.at, 2), c.target) << c.at - t0;
    // The gap runs from the last frame before it to the first after it, and 70 s reads as 1 min 10
    // s through the same duration text that DurationText tests below.
    EXPECT_EQ(view.TargetText({HoverTarget::Kind::Gap, 0}),
              "Пропуск в записи: 14.03.2024 09:00:30 – 14.03.2024 09:01:40, 1 мин 10 с");
    const std::vector<std::string> summary = view.RangeSummary();
    EXPECT_NE(std::find(summary.begin(), summary.end(), "Пропусков в записи: 1"), summary.end());
}

// The CSV file's rows: each one's number and timestamp ("4,2024-03-14 23:59:54").
std::vector<std::string> CsvRowStarts(const std::string& csv) {
    // Parsing starts at the first CRLF, so the header line is skipped. The loop stops when a CRLF
    // is the file's last two bytes; a final row without one is taken to the end, because find
    // returns npos and substr clamps.
    std::vector<std::string> rows;
    for (std::size_t at = csv.find("\r\n"); at != std::string::npos && at + 2 < csv.size();) {
        const std::size_t end = csv.find("\r\n", at + 2);
        const std::string row = csv.substr(at + 2, end - at - 2);
        // Cuts at the second comma, keeping the frame number and the timestamp fields.
        rows.push_back(row.substr(0, row.find(',', row.find(',') + 1)));
        at = end;
    }
    return rows;
}

// The panel's line that starts so, without the start; empty if none.
std::string PanelValue(const std::vector<std::string>& panel, const std::string& start) {
    for (const std::string& line : panel) {
        // The first line that starts with the prefix wins; the rest of that line is returned.
        if (line.rfind(start, 0) == 0) return line.substr(start.size());
    }
    return {};
}

// Twenty frames one second apart, crossing midnight at t. A frame is counted when its whole second
// lies inside the shown range, so fractional ends from −5.999 to −5.001 all begin at frame 5
// (t−5), and ends from +3 to +3.999 all stop at frame 13 (t+3).
TEST(ArchiveView, ExportsTheFramesThePanelCounts) {
    test::TempDir dir;
    // One frame a second from 14.03.2024 23:59:50 for 20 s.
    std::vector<FrameBytes> frames;
    for (int s = 0; s < 20; ++s) frames.push_back(BytesAt(T0 + 15 * 3600 - 10 + s, static_cast<float>(s)));
    WriteFileBytes(dir / "arch.arc", MakeArchive(24, frames));
    ArchiveView view;
    view.Open(dir / "arch.arc");
    ASSERT_TRUE(view.Plottable());
    const double t = static_cast<double>(T0 + 15 * 3600);
    // Ranges as the wheel leaves them, starting and ending between two
    // seconds, and on whole seconds.
    const struct {
        TimeRange shown;
        int first, last;  // the frames' numbers
        const char* shownText;
    } cases[] = {
        {{t - 5.5, t + 3.25}, 5, 13, "14.03.2024 23:59:55 – 15.03.2024 00:00:03"},
        {{t - 5.999, t + 3.999}, 5, 13, "14.03.2024 23:59:55 – 15.03.2024 00:00:03"},
        {{t - 5.001, t + 3.001}, 5, 13, "14.03.2024 23:59:55 – 15.03.2024 00:00:03"},
        {{t - 5, t + 3}, 5, 13, "14.03.2024 23:59:55 – 15.03.2024 00:00:03"},
        {{t - 10, t + 9}, 0, 19, "14.03.2024 23:59:50 – 15.03.2024 00:00:09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.begin - t);
        view.Show(c.shown);
        const std::vector<std::string> panel = view.RangeSummary();
        ASSERT_EQ(PanelValue(panel, "Кадров: "), std::to_string(c.last - c.first + 1));
        EXPECT_EQ(view.ShownText(), c.shownText);
        const std::string path = dir / "part.csv";
        EXPECT_EQ(view.ExportShownRange({path, OutputFormat::Csv}), std::vector<std::string>{});
        const std::vector<std::string> rows = CsvRowStarts(test::ReadFileBytes(path));
        // As many rows as the panel counts, from the first frame of its period to the last.
        ASSERT_EQ(std::to_string(rows.size()), PanelValue(panel, "Кадров: "));
        const auto period = std::find(panel.begin(), panel.end(), "Период:");
        ASSERT_TRUE(period != panel.end() && panel.end() - period > 2);
        // The panel's time has two leading spaces, so the day is at 2, the month at 5, the year at
        // 8 and the time of day from 13; the lambda reorders them into the CSV's year-month-day
        // form.
        const auto iso = [](const std::string& panelTime) {  // "  14.03.2024 23:59:55"
            return panelTime.substr(8, 4) + "-" + panelTime.substr(5, 2) + "-" + panelTime.substr(2, 2) + " " +
                   panelTime.substr(13);
        };
        // The first and last CSV rows must be the very frames whose times the panel gives as the
        // period.
        EXPECT_EQ(rows.front(), std::to_string(c.first) + "," + iso(period[1]));
        EXPECT_EQ(rows.back(), std::to_string(c.last) + "," + iso(period[2]));
    }
    // Named as the command line names a range's output, to the second: two
    // ranges of one day never share a name.
    const struct {
        TimeRange shown;
        OutputFormat format;
        const char* name;
    } names[] = {
        {{t - 5.5, t + 3.25}, OutputFormat::Xlsx, "arch_2024-03-14T23-59-55_2024-03-15T00-00-04.xlsx"},
        {{t + 1, t + 2.5}, OutputFormat::Csv, "arch_2024-03-15T00-00-01_2024-03-15T00-00-03.csv"},
        {{t + 1, t + 5.5}, OutputFormat::Csv, "arch_2024-03-15T00-00-01_2024-03-15T00-00-06.csv"},
    };
    for (const auto& n : names) {
        view.Show(n.shown);
        // In these cases the name's start is the range's start rounded up to a whole second, and
        // its end the second after the last whole second in range: t−5.5 and t+3.25 give t−5 and
        // t+4, and t+1 and t+2.5 give t+1 and t+3.
        EXPECT_EQ(view.DefaultRangeExportPath(n.format), dir / n.name);
    }
    view.Show({t - 5.5, t + 3.25});
    const std::string missing = dir / "no/such/part.xlsx";
    // A missing directory fails the write; the result is one message naming the format, the path
    // and the system's reason, not an exception.
    EXPECT_EQ(view.ExportShownRange({missing, OutputFormat::Xlsx}),
              (std::vector<std::string>{OutputWriteFailedText(OutputFormat::Xlsx, missing, "нет такого файла или папки")}));
}

// From t+2.5 to t+12.5 the frames at seconds 3 to 12 give 10 rows. Later exports must match byte
// for byte whatever happens to the file on disk, which shows the export uses the bytes read at
// Open.
TEST(ArchiveView, ExportsWhatItReadWhateverTheFileHoldsSince) {
    test::TempDir dir;
    const auto archive = [](float flowStep) {
        std::vector<FrameBytes> frames;
        for (int s = 0; s < 20; ++s) frames.push_back(BytesAt(T0 + s, flowStep * static_cast<float>(s)));
        return MakeArchive(24, frames);
    };
    const std::string arc = dir / "arch.arc", part = dir / "part.csv";
    WriteFileBytes(arc, archive(1));
    ArchiveView view;
    view.Open(arc);
    ASSERT_TRUE(view.Show({static_cast<double>(T0) + 2.5, static_cast<double>(T0) + 12.5}));
    ASSERT_EQ(view.ExportShownRange({part, OutputFormat::Csv}), std::vector<std::string>{});
    const std::string shown = test::ReadFileBytes(part);
    ASSERT_EQ(CsvRowStarts(shown).size(), 10u);

    // The same times with other flows, then another kind, then no file.
    const std::string replacements[] = {archive(7), MakeArchive(24, {BytesAt(T0, 1)}, 'K'), ""};
    for (const std::string& replacement : replacements) {
        SCOPED_TRACE(replacement.size());
        // The old output is removed first, so the comparison can only pass if this export wrote
        // the file again.
        std::filesystem::remove(test::PathOf(part));
        if (replacement.empty()) {
            std::filesystem::remove(test::PathOf(arc));
        } else {
            WriteFileBytes(arc, replacement);
        }
        EXPECT_EQ(view.ExportShownRange({part, OutputFormat::Csv}), std::vector<std::string>{});
        EXPECT_EQ(test::ReadFileBytes(part), shown);
    }
    // A view opened from memory exports those bytes.
    ArchiveView held;
    // The archive file was deleted in the last round, so this export can come only from the bytes
    // handed to OpenBytes under that path.
    held.OpenBytes(arc, Bytes(archive(1)));
    ASSERT_TRUE(held.Show(view.Shown()));
    std::filesystem::remove(test::PathOf(part));
    EXPECT_EQ(held.ExportShownRange({part, OutputFormat::Csv}), std::vector<std::string>{});
    EXPECT_EQ(test::ReadFileBytes(part), shown);
}

// Frames at seconds 0–9 and 100–109 leave a gap. A range holds frames only if it includes a
// frame's whole second: 9.5 to 99.5 misses both 9 and 100, while starting at 9 or ending at 100
// catches one.
TEST(ArchiveView, ARangeOfNoFrameHasNoExport) {
    test::TempDir dir;
    // Frames at seconds 0–9 and 100–109: a gap between.
    std::vector<FrameBytes> frames;
    for (int s = 0; s < 10; ++s) frames.push_back(BytesAt(T0 + s, 1));
    for (int s = 100; s < 110; ++s) frames.push_back(BytesAt(T0 + s, 2));
    WriteFileBytes(dir / "arch.arc", MakeArchive(24, frames));
    ArchiveView view;
    view.Open(dir / "arch.arc");
    ASSERT_TRUE(view.Plottable());
    EXPECT_TRUE(view.ShownHoldsFrames());
    const double t = static_cast<double>(T0);
    // Past the last frame by less than a second still holds none of it; on
    // a frame's own second it holds that frame.
    const struct {
        TimeRange shown;
        bool holds;
    } cases[] = {
        {{t + 9.5, t + 99.5}, false}, {{t + 9.001, t + 99.999}, false}, {{t + 9, t + 99.5}, true},
        {{t + 9.5, t + 100}, true},   {{t + 20, t + 80}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.begin - t);
        view.Show(c.shown);
        EXPECT_EQ(view.ShownHoldsFrames(), c.holds);
        EXPECT_EQ(PanelValue(view.RangeSummary(), "Кадров: ") != "0", c.holds);
    }
    // Asked all the same, the export writes nothing and says so.
    view.Show({t + 20, t + 80});
    // The empty-range message gives whole-second bounds with the end one past the shown end: 20 to
    // 80 becomes 20 to 81.
    EXPECT_EQ(view.ExportShownRange({dir / "part.csv", OutputFormat::Csv}),
              std::vector<std::string>{EmptyRangeText(dir / "arch.arc", {T0 + 20, T0 + 81})});
    EXPECT_FALSE(std::filesystem::exists(test::PathOf(dir / "part.csv")));
    // No temporary or partial file is left behind: the directory still holds only the archive.
    EXPECT_EQ(test::FileNames(dir), std::vector<std::string>{"arch.arc"});
}

// An explicit .png keeps PNG. A .pdf, in either case, gives PDF only when PDF can be written,
// otherwise the name is changed to .png. With no extension the chosen filter decides, if PDF is
// writable. Any other extension gets .png appended.
TEST(ImageSaveTarget, NoPngUnderAnotherNamesExtension) {
    const struct {
        const char* chosen;
        bool pdfChosen, pdfWritable;
        const char* path;
        bool pdf;
    } cases[] = {
        {"/d/v.png", true, true, "/d/v.png", false},      {"/d/v.PNG", false, false, "/d/v.PNG", false},
        {"/d/v.pdf", false, true, "/d/v.pdf", true},      {"/d/v.pdf", true, false, "/d/v.png", false},
        {"/d/v", true, true, "/d/v.pdf", true},           {"/d/v", true, false, "/d/v.png", false},
        {"/d/v.jpg", false, true, "/d/v.jpg.png", false}, {"/d/v.PDF", false, false, "/d/v.png", false},
    };
    for (const auto& c : cases) {
        const ImageTarget t = ImageSaveTarget(c.chosen, c.pdfChosen, c.pdfWritable);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.pdf, c.pdf) << c.chosen;
    }
}

// An explicit .csv or .xlsx, in either case, decides the format over the one chosen. With no
// extension, the chosen format's extension is added, and the Table format is written as xlsx. Any
// other extension gets one appended.
TEST(RangeExportTarget, TheNamesExtensionOrTheFormatChosen) {
    const struct {
        const char* chosen;
        OutputFormat format;
        const char* path;
        OutputFormat written;
    } cases[] = {
        {"/d/a.csv", OutputFormat::Xlsx, "/d/a.csv", OutputFormat::Csv},
        {"/d/a.XLSX", OutputFormat::Csv, "/d/a.XLSX", OutputFormat::Xlsx},
        {"/d/a", OutputFormat::Csv, "/d/a.csv", OutputFormat::Csv},
        {"/d/a.txt", OutputFormat::Xlsx, "/d/a.txt.xlsx", OutputFormat::Xlsx},
        {"/d/a", OutputFormat::Table, "/d/a.xlsx", OutputFormat::Xlsx},
    };
    for (const auto& c : cases) {
        const ExportTarget t = RangeExportTarget(c.chosen, c.format);
        EXPECT_EQ(t.path, c.path);
        EXPECT_EQ(t.format, c.written) << c.chosen;
    }
}

TEST(DurationText, FromTheLargestPartDown) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "0 с"},           {45, "45 с"},
                 {60, "1 мин 00 с"},   {725, "12 мин 05 с"},
                 {3600, "1 ч 00 мин 00 с"}, {86'399, "23 ч 59 мин 59 с"},
                 {86'400, "1 сут 00 ч 00 мин 00 с"}, {3 * 86'400 + 4 * 3600 + 5, "3 сут 04 ч 00 мин 05 с"}};
    // Only the largest part is unpadded; every smaller part after it takes two digits, as in 725 s
    // giving 12 min 05 s.
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace flowarc

namespace flowarc {
namespace {

// 180 frames one minute apart: frames 0–119 are code 3, with back-flow at 60–89 and a NaN at 70,
// and frames 120–179 are code 4. Only code 3 is given a unit, so only it gets a volume block.
TEST(ArchiveViewVolumes, ThePanelsVolumeIsTheSummarysOfTheRangeShownAndTheReadoutNamesTheUnit) {
    // Every 60 s for three hours, code 3 at 1.5 with back-flow and a NaN in
    // the second hour, code 4 for the third; code 4 has no unit.
    std::vector<test::FrameBytes> frames;
    for (int i = 0; i < 180; ++i) {
        const float flow = i == 70 ? test::NaN : i >= 60 && i < 90 ? -1.5f : 1.5f + static_cast<float>(i % 7) / 8;
        frames.push_back(test::BytesAt(test::T0 + 60 * i, flow, i < 120 ? 3 : 4));
    }
    const std::string bytes = test::MakeArchive(24, frames);
    test::TempDir dir;
    test::WriteFileBytes(dir / "a.arc", bytes);
    // Settings that name a volume unit and a time unit for code 3, with 3600 as the third value;
    // no other code is listed.
    const VolumeSettings settings{{{3, {"м3", "ч", 3600}}}, 0};
    const SummaryOutcome summary = SummarizeArchiveFile(dir / "a.arc", std::nullopt, &settings);
    ASSERT_TRUE(summary.volumes && summary.volumes->codes.size() == 1);

    ArchiveView view;
    view.OpenBytes(dir / "a.arc", test::Bytes(bytes));
    view.SetVolumeSettings(settings);
    const VolumeFigures whole = view.ShownVolumes().codes.at(0).figures;
    const VolumeFigures& expected = summary.volumes->codes[0].figures;
    // The panel's volumes over the whole range must agree with the file summary's to a relative
    // 1e-9, so both paths integrate flow the same way.
    EXPECT_NEAR(whole.forward, expected.forward, 1e-9 * expected.forward);
    EXPECT_NEAR(whole.reverse, expected.reverse, 1e-9 * expected.reverse);
    EXPECT_EQ(whole.secondsWithData, expected.secondsWithData);
    const std::vector<std::string> lines = view.RangeSummary();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Расход, м3/ч: кадров 120")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("  объем " + view.Figures().Fixed(expected.Net(), 3) + " м3"));
    // 120 frames of a minute each, less the NaN's minute, give 1 h 59 min with data.
    EXPECT_TRUE(has("  с данными 1 ч 59 мин 00 с"));
    EXPECT_TRUE(has("Код единицы 4: кадров 60"));

    // The second hour alone, as a selection shows it: 30 minutes back at 1.5
    // м3/ч, the NaN's minute without data.
    ASSERT_TRUE(view.Show({static_cast<double>(test::T0 + 3600), static_cast<double>(test::T0 + 7199)}));
    const VolumeFigures hour = view.ShownVolumes().codes.at(0).figures;
    // Thirty back-flow minutes, less the NaN's, leave 29 minutes at 1.5 per hour, i.e. 29 × 1.5 /
    // 60.
    EXPECT_NEAR(hour.reverse, 29 * 1.5 / 60, 1e-12);
    EXPECT_EQ(hour.secondsWithData, 59 * 60);
    EXPECT_EQ(hour.secondsWithoutData, 60);

    const std::string readout = view.FrameText(0);
    EXPECT_NE(readout.find(" м3/ч   ошибка"), std::string::npos) << readout;
    // Frame 150 is code 4, which has no unit in the settings, so its readout names none.
    EXPECT_EQ(view.FrameText(150).find("м3/ч"), std::string::npos);
}

}  // namespace
}  // namespace flowarc
