// The view's behaviour that both windows share: what each input does to the
// range, the selection, the pointer's readout and the cursor; the canvas's
// parts; a page to keep, for any number of unit codes.

#include "view/view_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "test_support.h"
#include "timeline_fixture.h"
#include "view/view_style.h"

namespace flowarc {
namespace {

using test::Bytes;
using test::BytesAt;
using test::Filled;
using test::FrameBytes;
using test::MakeArchive;
using test::NaN;
using test::T0;

// One frame a second for 10 minutes: errors from 100 to 149 s, no value
// from 200 to 219 s, nothing recorded from 401 to 459 s, unit 4 from 500 s.
std::string StepArchive() {
    std::vector<FrameBytes> frames;
    for (std::int64_t s = 0; s < 600; ++s) {
        if (s > 400 && s < 460) continue;
        const float flow = s >= 200 && s < 220 ? NaN : s < 300 ? 10.0f : 50.0f;
        frames.push_back(BytesAt(T0 + s, flow, s >= 500 ? 4 : 3, s >= 100 && s < 150 ? 0x1a : 0));
    }
    return MakeArchive(24, frames);
}

std::vector<const TextItem*> TextsOf(const Scene& scene) {
    std::vector<const TextItem*> texts;
    for (const SceneItem& item : scene.items) {
        if (const auto* t = std::get_if<TextItem>(&item)) texts.push_back(t);
    }
    return texts;
}

bool HasText(const Scene& scene, const std::string& text) {
    const auto texts = TextsOf(scene);
    return std::any_of(texts.begin(), texts.end(), [&](const TextItem* t) { return t->text == text; });
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override {
        screen.OpenBytes("/data/step.arc", Bytes(StepArchive()));
        ASSERT_TRUE(screen.View().Plottable()) << *screen.View().Problem();
        screen.Resize(1200, 500);
        whole = screen.View().Whole();
    }
    Box Area() { return screen.Layout().plot.Area(); }
    // The canvas's x of a time, seconds after T0, in the range shown.
    double XOf(double seconds) { return Area().left + screen.Layout().plot.model.X(static_cast<double>(T0) + seconds); }
    double Middle() { return Area().top + Area().height / 2; }
    double Seconds(double t) const { return t - static_cast<double>(T0); }

    test::FixedMeasure measure;
    ViewScreen screen{measure};
    TimeRange whole;
};

TEST_F(Screen, ADragPansAShiftOrCtrlDragSelectsAndALostPointerEndsTheDrag) {
    const Box a = Area();
    const Reaction press = screen.Press(a.left + 500, Middle(), {});
    EXPECT_TRUE(press.capture);
    // Whole already: dragging cannot pan; zoomed in first, it can.
    screen.Release(a.left + 500, Middle());
    screen.Wheel(a.left + a.width / 2, Middle(), 3);
    const TimeRange zoomed = screen.View().Shown();
    screen.Press(a.left + 500, Middle(), {});
    EXPECT_EQ(screen.Cursor(), ViewCursor::Grabbing);
    EXPECT_FALSE(screen.Hovered());
    EXPECT_TRUE(screen.Move(a.left + 450, Middle()).repaint);
    screen.Move(a.left + 400, Middle());
    const Reaction release = screen.Release(a.left + 400, Middle());
    EXPECT_TRUE(release.release);
    EXPECT_EQ(screen.Cursor(), ViewCursor::Arrow);
    EXPECT_NEAR(screen.View().Shown().begin - zoomed.begin, 100.0 / a.width * zoomed.Span(), 1e-6);
    EXPECT_NEAR(screen.View().Shown().Span(), zoomed.Span(), 1e-6);

    screen.ResetRange();
    ASSERT_EQ(screen.View().Shown(), whole);
    const struct {
        const char* what;
        Modifiers modifiers;
        double from, to;  // seconds
        bool lost;
        bool selects;
    } drags[] = {
        {"Shift", {true, false}, 200, 260, false, true},
        {"Ctrl, right to left", {false, true}, 260, 200, false, true},
        {"two pixels", {true, false}, 200, 200.2, false, false},
        {"pointer lost", {true, false}, 200, 260, true, false},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        screen.ResetRange();
        screen.Press(XOf(d.from), Middle(), d.modifiers);
        screen.Move(XOf(d.to), Middle());
        EXPECT_EQ(screen.Cursor(), ViewCursor::Selecting);
        // The range being chosen is shaded in every pane.
        const std::vector<Box> shade = Filled(screen.Canvas(), style::Selection);
        EXPECT_EQ(shade.size(), d.to - d.from > 1 || d.from - d.to > 1 ? screen.Layout().plot.panes.size() : shade.size());
        if (d.lost) {
            EXPECT_TRUE(screen.CaptureLost().repaint);
            EXPECT_TRUE(Filled(screen.Canvas(), style::Selection).empty());
        }
        screen.Release(XOf(d.to), Middle());
        if (d.selects) {
            EXPECT_NEAR(Seconds(screen.View().Shown().begin), 200, 1e-6);
            EXPECT_NEAR(Seconds(screen.View().Shown().end), 260, 1e-6);
        } else {
            EXPECT_EQ(screen.View().Shown(), whole);
        }
        EXPECT_TRUE(Filled(screen.Canvas(), style::Selection).empty());
    }
}

TEST_F(Screen, TheWheelZoomsAboutThePointerKeysZoomAndPanAndHomeEscOrADoubleClickShowAll) {
    const double x = XOf(150);
    EXPECT_TRUE(screen.Wheel(x, Middle(), 2).repaint);
    EXPECT_NEAR(screen.View().Shown().Span(), whole.Span() * 0.64, 1e-6);
    EXPECT_NEAR(XOf(150), x, 1e-6);
    EXPECT_FALSE(screen.Wheel(x, Middle(), 0).repaint);

    const struct {
        ViewKey key;
        double spanFactor;   // of the range before
        double beginShift;   // in spans of the range before
    } keys[] = {
        {ViewKey::Plus, 0.8, 0.1}, {ViewKey::Minus, 1.25, -0.125}, {ViewKey::Left, 1, -0.1}, {ViewKey::Right, 1, 0.1},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(static_cast<int>(k.key));
        const TimeRange before = screen.View().Shown();
        EXPECT_TRUE(screen.Key(k.key).repaint);
        const TimeRange after = screen.View().Shown();
        EXPECT_NEAR(after.Span(), before.Span() * k.spanFactor, 1e-6);
        EXPECT_NEAR(after.begin - before.begin, k.beginShift * before.Span(), 1e-3);
    }
    for (const ViewKey k : {ViewKey::Home, ViewKey::Escape}) {
        screen.Wheel(x, Middle(), 1);
        EXPECT_TRUE(screen.Key(k).repaint);
        EXPECT_EQ(screen.View().Shown(), whole);
    }
    screen.Wheel(x, Middle(), 1);
    EXPECT_TRUE(screen.DoubleClick(x, Middle()).repaint);
    EXPECT_EQ(screen.View().Shown(), whole);
    EXPECT_FALSE(screen.DoubleClick(x, Middle()).repaint);

    // A press beside the plot starts nothing.
    const Box panel = screen.Layout().panel;
    EXPECT_FALSE(screen.Press(panel.left + 10, panel.top + 10, {}).capture);
    EXPECT_EQ(screen.Cursor(), ViewCursor::Arrow);
    screen.Move(panel.left + 10, panel.top + 100);
    EXPECT_EQ(screen.View().Shown(), whole);
}

TEST_F(Screen, ThePointersFrameOrGapIsReadOutBelowThePlot) {
    const std::string hint = screen.Readout();
    EXPECT_NE(hint.find("Колесо мыши"), std::string::npos);
    EXPECT_TRUE(screen.Move(XOf(120.2), Middle()).repaint);
    ASSERT_TRUE(screen.Hovered());
    EXPECT_EQ(screen.Hovered()->kind, HoverTarget::Kind::Frame);
    EXPECT_EQ(screen.Readout(),
              "Кадр 120   14.03.2024 09:02:00   расход 10.000000   ошибка 0x0000 0x001a   состояние 0x0000   "
              "код единицы 3");
    EXPECT_TRUE(HasText(screen.Canvas(), screen.Readout()));
    // A frame without a value says so.
    screen.Move(XOf(210), Middle());
    EXPECT_NE(screen.Readout().find("расход +NAN — нет значения"), std::string::npos) << screen.Readout();
    // In the gap: its ends and length, not the nearest frame.
    screen.Move(XOf(430), Middle());
    ASSERT_TRUE(screen.Hovered());
    EXPECT_EQ(screen.Hovered()->kind, HoverTarget::Kind::Gap);
    EXPECT_EQ(screen.Readout(), "Пропуск в записи: 14.03.2024 09:06:40 – 14.03.2024 09:07:40, 1 мин 00 с");
    // Off the plot, and once the pointer has gone: the hint again.
    const Box panel = screen.Layout().panel;
    EXPECT_TRUE(screen.Move(panel.left + 5, panel.top + 5).repaint);
    EXPECT_FALSE(screen.Hovered());
    EXPECT_EQ(screen.Readout(), hint);
    screen.Move(XOf(120.2), Middle());
    EXPECT_TRUE(screen.Leave().repaint);
    EXPECT_EQ(screen.Readout(), hint);
    // A zoom that moves the frames under a still pointer reads out the new one.
    screen.Move(XOf(300.2), Middle());
    const std::size_t before = screen.Hovered()->index;
    screen.Wheel(XOf(100), Middle(), 4);
    ASSERT_TRUE(screen.Hovered());
    EXPECT_NE(screen.Hovered()->index, before);
}

TEST_F(Screen, ThePanelSumsUpTheRangeAndAllNumbersTakeTheUsersSeparator) {
    const std::vector<std::string> lines = screen.PanelLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Период:");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Кадров: 541"), lines.end());
    // The archive's notes after the range's figures, marked as the whole archive's.
    const auto notes = std::find(lines.begin(), lines.end(), "Во всём архиве:");
    ASSERT_NE(notes, lines.end());
    EXPECT_NE(std::find(notes, lines.end(), "  Без числового значения расхода (NaN, бесконечность): 20 кадров"),
              lines.end());
    EXPECT_TRUE(HasText(screen.Canvas(), "Кадров: 541"));
    EXPECT_EQ(screen.Layout().plot.panes.size(), 2u);

    screen.SetDecimalSeparator(",");
    screen.Move(XOf(120.2), Middle());
    EXPECT_NE(screen.Readout().find("расход 10,000000"), std::string::npos);
    const std::vector<std::string> comma = screen.PanelLines();
    EXPECT_NE(std::find(comma.begin(), comma.end(), "  мин  10,000000"), comma.end());
}

TEST_F(Screen, TheUnitsGivenLabelTheirPanesOnTheCanvasAndThePage) {
    EXPECT_TRUE(HasText(screen.Canvas(), "Расход, код единицы 3"));
    VolumeSettings settings;
    settings.units[3] = {"м3", "ч", 3600};
    screen.SetVolumeSettings(settings);
    const Scene& canvas = screen.Canvas();
    EXPECT_TRUE(HasText(canvas, "Расход, м3/ч"));
    EXPECT_FALSE(HasText(canvas, "Расход, код единицы 3"));
    // Code 4 has no unit: still its code.
    EXPECT_TRUE(HasText(canvas, "Расход, код единицы 4"));
    const Scene page = screen.Page(1075, 746, T0 + 3600);
    EXPECT_TRUE(HasText(page, "Расход, м3/ч"));
    EXPECT_TRUE(HasText(page, "Расход, код единицы 4"));
    // The readout at the pointer names the unit too.
    screen.Move(XOf(120.2), Middle());
    EXPECT_NE(screen.Readout().find("м3/ч"), std::string::npos) << screen.Readout();
    screen.SetVolumeSettings({});
    EXPECT_TRUE(HasText(screen.Canvas(), "Расход, код единицы 3"));
}

TEST_F(Screen, AClickWithShiftOrCtrlSetsAMarkAndTheReadoutGivesTheVolumeFromItToThePointer) {
    VolumeSettings settings;
    settings.units[3] = {"м3", "мин", 60};
    settings.units[4] = {"л", "с", 1};
    screen.SetVolumeSettings(settings);
    // Flow 10 to 300 s (NaN 200–219, errors 100–149: no data), 50 after; a frame stands for its second.
    const struct {
        const char* name;
        double mark, pointer;
        Modifiers modifiers;
        std::string text;
    } cases[] = {
        {"forward, code 3 only", 10, 60, {true, false},
         "От метки: 14.03.2024 09:00:10 – 14.03.2024 09:01:00   Расход, м3/мин: объем 8.500 м3"},
        {"pointer before the mark, with Ctrl", 60, 10, {false, true},
         "От метки: 14.03.2024 09:00:10 – 14.03.2024 09:01:00   Расход, м3/мин: объем 8.500 м3"},
        {"errors and no value left out", 90, 230, {true, false},
         "От метки: 14.03.2024 09:01:30 – 14.03.2024 09:03:50   Расход, м3/мин: объем 11.833 м3"},
        {"both codes", 490, 510, {true, false},
         "От метки: 14.03.2024 09:08:10 – 14.03.2024 09:08:30   Расход, м3/мин: объем 8.333 м3   Расход, л/с: объем "
         "550.000 л"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(screen.Press(XOf(c.mark), Middle(), c.modifiers).repaint);
        EXPECT_TRUE(screen.Release(XOf(c.mark), Middle()).repaint);
        ASSERT_TRUE(screen.Mark());
        // The range shown is unchanged by a click.
        EXPECT_EQ(screen.View().Shown(), whole);
        EXPECT_NEAR(Seconds(*screen.Mark()), c.mark, 1);
        EXPECT_TRUE(screen.Move(XOf(c.pointer), Middle()).repaint);
        EXPECT_EQ(screen.Readout(), c.text);
        EXPECT_TRUE(HasText(screen.Canvas(), screen.Readout()));
    }
    // Off the plot the readout is the hint again; Esc clears the mark.
    const Box panel = screen.Layout().panel;
    screen.Move(panel.left + 5, panel.top + 5);
    EXPECT_NE(screen.Readout().find("Колесо мыши"), std::string::npos);
    EXPECT_TRUE(screen.Key(ViewKey::Escape).repaint);
    EXPECT_FALSE(screen.Mark());
    screen.Move(XOf(120.2), Middle());
    EXPECT_EQ(screen.Readout().rfind("Кадр 120", 0), 0u) << screen.Readout();
    // A drag with Shift still selects, and sets no mark.
    screen.Press(XOf(100), Middle(), {true, false});
    screen.Move(XOf(300), Middle());
    screen.Release(XOf(300), Middle());
    EXPECT_FALSE(screen.Mark());
    EXPECT_NE(screen.View().Shown(), whole);
    // Without units, the mark says where to name them.
    screen.SetVolumeSettings({});
    screen.Press(XOf(150), Middle(), {true, false});
    screen.Release(XOf(150), Middle());
    screen.Move(XOf(200), Middle());
    EXPECT_NE(screen.Readout().find("у кодов нет единиц (Единицы кодов…)"), std::string::npos) << screen.Readout();
}

TEST_F(Screen, AfterTheWheelThePagesRangeIsThePanelsPeriod) {
    // Frames every second here: the range shown and its frames' period
    // start and end on the same seconds, however the wheel leaves the range.
    for (const double at : {100.0, 250.3, 520.7}) {
        SCOPED_TRACE(at);
        screen.ResetRange();
        ASSERT_TRUE(screen.Wheel(XOf(at), Middle(), 5).repaint);
        const TimeRange shown = screen.View().Shown();
        ASSERT_NE(shown.begin, std::floor(shown.begin));
        const std::vector<std::string> panel = screen.PanelLines();
        ASSERT_GE(panel.size(), 3u);
        ASSERT_EQ(panel[0], "Период:");
        const PageLayout page = screen.LayOutPage(1075, 746, T0);
        ASSERT_GE(page.title.size(), 3u);
        EXPECT_EQ(page.title[2].text, "Показано: " + panel[1].substr(2) + " – " + panel[2].substr(2));
    }
}

TEST_F(Screen, ARangeOfNoFrameOffersNoExport) {
    EXPECT_TRUE(screen.CommandEnabled(ViewCommand::ExportRange));
    // Selected inside the gap from 401 to 459 s.
    screen.Press(XOf(405), Middle(), {true, false});
    screen.Move(XOf(455), Middle());
    ASSERT_TRUE(screen.Release(XOf(455), Middle()).repaint);
    ASSERT_GT(Seconds(screen.View().Shown().begin), 400);
    ASSERT_LT(Seconds(screen.View().Shown().end), 460);
    const std::vector<std::string> panel = screen.PanelLines();
    EXPECT_NE(std::find(panel.begin(), panel.end(), "Кадров: 0"), panel.end());
    EXPECT_FALSE(screen.CommandEnabled(ViewCommand::ExportRange));
    for (const ViewCommand other : {ViewCommand::Reset, ViewCommand::SaveImage, ViewCommand::Print}) {
        EXPECT_TRUE(screen.CommandEnabled(other));
    }
    // Moved back onto frames, the export is there again.
    for (int k = 0; k < 3; ++k) screen.Key(ViewKey::Left);
    EXPECT_TRUE(screen.CommandEnabled(ViewCommand::ExportRange));
    screen.ResetRange();
    screen.Press(XOf(405), Middle(), {true, false});
    screen.Move(XOf(455), Middle());
    screen.Release(XOf(455), Middle());
    ASSERT_FALSE(screen.CommandEnabled(ViewCommand::ExportRange));
    screen.DoubleClick(XOf(430), Middle());
    EXPECT_TRUE(screen.CommandEnabled(ViewCommand::ExportRange));
}

// Ten unit codes in the default view's size: more than panes fit. The codes
// left without a pane are named at the panel's top, each line a way to give
// it a pane; the labels of changes close together never overlap; a pane as
// low as the smallest still reads with two flow labels; the time labels stay
// within the plot, and the readout below spans the canvas.
TEST(ScreenOfManyCodes, EveryCodeReachableAndEveryLabelReadable) {
    std::vector<FrameBytes> frames;
    std::int64_t s = 0;
    for (std::uint16_t unit = 1; unit <= 10; ++unit) {
        for (int k = 0; k < 220 - 20 * unit; ++k, ++s) frames.push_back(BytesAt(T0 + s, static_cast<float>(unit * 10 + k % 7), unit));
    }
    // Changes a frame apart at the end: their labels would fall on one another.
    for (const std::uint16_t unit : std::initializer_list<std::uint16_t>{1, 2, 1, 2, 1}) {
        for (int k = 0; k < 3; ++k, ++s) frames.push_back(BytesAt(T0 + s, 5.0f, unit));
    }
    test::FixedMeasure measure;
    ViewScreen screen(measure);
    screen.OpenBytes("/data/codes.arc", Bytes(MakeArchive(24, frames)));
    screen.Resize(1280, 640);
    const double line = measure.LineHeight(FontRole::Text);

    const CanvasLayout& l = screen.Layout();
    const std::size_t panes = l.plot.panes.size();
    ASSERT_LT(panes, 10u);
    ASSERT_EQ(l.plot.model.leftOutUnits.size(), 10u - panes);
    ASSERT_FALSE(l.panelLines.empty());
    EXPECT_EQ(l.panelLines[0].text.rfind("Без своей панели", 0), 0u) << l.panelLines[0].text;
    std::vector<std::uint16_t> offered;
    for (const PanelLine& p : l.panelLines) {
        EXPECT_GE(p.top, l.panel.top) << p.text;
        EXPECT_LE(p.top + line, l.panel.Bottom()) << p.text;
        EXPECT_LE(measure.Width(p.text, FontRole::Text), l.panel.width) << p.text;
        if (p.unit) offered.push_back(*p.unit);
    }
    // The codes with the fewest frames, each offered.
    std::vector<std::uint16_t> leftOut;
    for (std::uint16_t unit = static_cast<std::uint16_t>(panes + 1); unit <= 10; ++unit) leftOut.push_back(unit);
    EXPECT_EQ(offered, leftOut);
    EXPECT_TRUE(HasText(screen.Canvas(), "  код единицы 10: 20 кадров"));

    for (const PaneModel& pane : l.plot.model.panes) EXPECT_GE(pane.flowTicks.size(), 2u) << pane.label;

    const Scene& canvas = screen.Canvas();
    std::vector<Box> marks, times;
    const Box last = l.plot.panes.back();
    for (const TextItem* t : TextsOf(canvas)) {
        const Box box{t->x, t->top, measure.Width(t->text, FontRole::Text), line};
        if (t->colour == style::UnitMark) marks.push_back(box);
        if (t->top == l.plot.axisTop) times.push_back(box);
    }
    ASSERT_GE(marks.size(), 3u);
    for (std::size_t a = 0; a < marks.size(); ++a) {
        for (std::size_t b = a + 1; b < marks.size(); ++b) {
            const bool apart = marks[a].Right() <= marks[b].left || marks[b].Right() <= marks[a].left ||
                               marks[a].Bottom() <= marks[b].top || marks[b].Bottom() <= marks[a].top;
            EXPECT_TRUE(apart) << a << " and " << b;
        }
    }
    ASSERT_GE(times.size(), 2u);
    for (const Box& t : times) EXPECT_LE(t.Right(), last.Right());
    EXPECT_EQ(l.readout.width, 1280 - 2 * style::Pad);
    EXPECT_LE(l.panel.Bottom(), l.readout.top);

    // A click on a code's line gives it a pane, the others' lines stay.
    const std::uint16_t chosen = leftOut.back();
    const auto at = std::find_if(l.panelLines.begin(), l.panelLines.end(),
                                 [&](const PanelLine& p) { return p.unit == chosen; });
    ASSERT_NE(at, l.panelLines.end());
    const double x = l.panel.left + 10, y = at->top + line / 2;
    EXPECT_TRUE(screen.Press(x, y, {}).repaint);
    screen.Release(x, y);
    const PlotModel& m = screen.Layout().plot.model;
    EXPECT_LT(m.PaneOf(chosen), m.panes.size());
    EXPECT_EQ(m.panes.size(), panes);
    EXPECT_EQ(m.leftOutUnits.size(), 10u - panes);
    for (const UnitFrames& u : m.leftOutUnits) EXPECT_NE(u.unit, chosen);
    // A click on a line that names no code changes nothing.
    EXPECT_FALSE(screen.Press(x, screen.Layout().panelLines.front().top + 1, {}).repaint);
}

// A narrow window reads a frame out whole, below the panel as well as the plot.
TEST_F(Screen, ANarrowWindowReadsAFrameOutWhole) {
    screen.Resize(800, 500);
    screen.Move(XOf(120.2), Middle());
    ASSERT_TRUE(screen.Hovered());
    EXPECT_LE(measure.Width(screen.Readout(), FontRole::Text), screen.Layout().readout.width) << screen.Readout();
    EXPECT_TRUE(HasText(screen.Canvas(), screen.Readout()));
}

// Once the range is written, the readout says what and where, in place of
// the hint, until the plot changes; a failed one says nothing there.
TEST_F(Screen, AWrittenRangeIsSaidBelowThePlot) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "step.arc", StepArchive());
    screen.Open(dir / "step.arc");
    // The pointer on the plot, as after Ctrl+E: the notice all the same.
    screen.Move(XOf(120.2), Middle());
    const std::string path = dir / "range.csv";
    EXPECT_TRUE(screen.ExportShownRange({path, OutputFormat::Csv}).empty());
    EXPECT_EQ(screen.Readout(), "Записан файл CSV: " + path);
    EXPECT_TRUE(HasText(screen.Canvas(), screen.Readout()));
    // The pointer moved reads its frame out again; off the plot, the notice.
    screen.Move(XOf(121.2), Middle());
    EXPECT_EQ(screen.Readout().rfind("Кадр ", 0), 0u) << screen.Readout();
    screen.Leave();
    EXPECT_EQ(screen.Readout(), "Записан файл CSV: " + path);
    screen.Wheel(XOf(300), Middle(), 1);
    screen.Leave();
    EXPECT_EQ(screen.Readout().find("Записан"), std::string::npos);

    const std::string folder = dir / "no such folder/range.csv";
    EXPECT_FALSE(screen.ExportShownRange({folder, OutputFormat::Csv}).empty());
    EXPECT_EQ(screen.Readout().find("Записан"), std::string::npos);
}

TEST(ViewWindowBox, WithinTheWorkAreaCentred) {
    const struct {
        Box area;
        Box window;
    } cases[] = {
        {{0, 0, 1920, 1040}, {312, 180, 1296, 680}},
        // The screen of 1000 pixels the window's bottom once fell off.
        {{0, 0, 1280, 1000}, {0, 160, 1280, 680}},
        {{0, 0, 800, 560}, {0, 0, 800, 560}},
        // A second monitor to the left, a task bar on top.
        {{-1024, 40, 1024, 728}, {-1024, 64, 1024, 680}},
    };
    for (const auto& c : cases) {
        const Box b = ViewWindowBox(c.area, 16, 40);
        EXPECT_EQ(b.left, c.window.left) << c.area.width;
        EXPECT_EQ(b.top, c.window.top) << c.area.width;
        EXPECT_EQ(b.width, c.window.width) << c.area.width;
        EXPECT_EQ(b.height, c.window.height) << c.area.width;
    }
}

TEST(ShortcutCommand, CtrlWithSPOrEAndNothingElse) {
    const struct {
        char letter;
        Modifiers modifiers;
        std::optional<ViewCommand> command;
    } cases[] = {
        {'s', {false, true}, ViewCommand::SaveImage}, {'S', {false, true}, ViewCommand::SaveImage},
        {'p', {false, true}, ViewCommand::Print},     {'E', {false, true}, ViewCommand::ExportRange},
        {'p', {false, false}, std::nullopt},          {'p', {true, true}, std::nullopt},
        {'x', {false, true}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ShortcutCommand(c.letter, c.modifiers), c.command) << c.letter;
}

TEST(ScreenOfABadArchive, SaysWhatItFoundAndTakesNoInput) {
    test::FixedMeasure measure;
    ViewScreen screen(measure);
    screen.OpenBytes("/data/one.arc", Bytes(MakeArchive(24, {BytesAt(T0, 1)})));
    screen.Resize(800, 400);
    ASSERT_FALSE(screen.View().Plottable());
    for (const CommandButton& c : ViewCommands) EXPECT_FALSE(screen.CommandEnabled(c.command));
    EXPECT_FALSE(screen.Press(400, 200, {}).capture);
    EXPECT_FALSE(screen.Wheel(400, 200, 1).repaint);
    EXPECT_FALSE(screen.Key(ViewKey::Plus).repaint);
    EXPECT_EQ(screen.Readout(), "");
    EXPECT_TRUE(screen.PanelLines().empty());
    const auto texts = TextsOf(screen.Canvas());
    ASSERT_FALSE(texts.empty());
    std::string said;
    for (const TextItem* t : texts) said += t->text + " ";
    EXPECT_NE(said.find("верная дата и время есть только у одного кадра"), std::string::npos) << said;
}

// A4 landscape at 96 dots per inch, less a printer's margins.
TEST(ScreenPage, TheTitlePlotAndSummaryFitThePageForOneThreeAndEightUnits) {
    for (const int units : {1, 3, 8}) {
        SCOPED_TRACE(units);
        std::vector<FrameBytes> frames;
        for (std::int64_t s = 0; s < 800; ++s) {
            const auto unit = static_cast<std::uint16_t>(1 + s * units / 800);
            frames.push_back(BytesAt(T0 + s, static_cast<float>(unit * 1000 + s % 13), unit));
        }
        test::FixedMeasure measure;
        ViewScreen screen(measure);
        screen.OpenBytes("/data/meter.arc", Bytes(MakeArchive(24, frames)));
        for (const auto& [width, height] : {std::pair{1075.0, 746.0}, std::pair{746.0, 1075.0}}) {
            SCOPED_TRACE(width);
            const PageLayout page = screen.LayOutPage(width, height, T0 + 3600);
            const Box whole{0, 0, width, height};
            ASSERT_EQ(page.plot.panes.size(), static_cast<std::size_t>(units));
            ASSERT_GE(page.title.size(), 3u);
            EXPECT_EQ(page.title[0].text, "meter.arc");
            EXPECT_EQ(page.title[1].text, "Напечатано: 14.03.2024 10:00");
            EXPECT_EQ(page.title[2].text, "Показано: 14.03.2024 09:00:00 – 14.03.2024 09:13:19");
            for (const TextItem& t : page.title) EXPECT_LE(t.top + 18, page.body.top) << t.text;
            for (const Box& p : page.plot.panes) {
                EXPECT_GE(p.top, page.body.top);
                EXPECT_LE(p.Right(), page.summary.left);
                EXPECT_LE(p.Bottom(), height);
                EXPECT_GE(p.height, style::SmallestPane);
            }
            // The panes share the page's height whatever their number.
            double panes = 0;
            for (const Box& p : page.plot.panes) panes += p.height;
            EXPECT_GT(panes, 0.6 * page.body.height);
            EXPECT_GT(page.plot.Area().width, 0.5 * width);
            // Every line of the summary on the page, beside the plot.
            EXPECT_EQ(page.summaryLeftOut, 0u);
            EXPECT_GE(page.summaryLines.size(), 5u + 4u * static_cast<std::size_t>(units));
            for (const TextItem& t : page.summaryLines) {
                EXPECT_TRUE(whole.Contains(t.x, t.top)) << t.text;
                EXPECT_LE(t.top + 14, height) << t.text;
                EXPECT_LE(t.x + measure.Width(t.text, FontRole::Text), width) << t.text;
                EXPECT_GE(t.x, page.plot.Area().Right()) << t.text;
            }
            const Scene scene = screen.Page(width, height, T0 + 3600);
            EXPECT_EQ(scene.width, width);
            EXPECT_TRUE(HasText(scene, "Расход, код единицы " + std::to_string(units)));
        }
    }
}

// A picture is saved through a staged file, whichever way its toolkit
// writes it: the previous file stays until the new one is whole, and a
// failure, or a writer that leaves nothing, keeps it and leaves nothing else.
TEST(SavePicture, ReplacesThePictureOnlyOnceWholeAndKeepsThePreviousOnFailure) {
    const struct {
        const char* name;
        const char* file;
        bool pdf;
        std::optional<std::string> written;  // what the writer writes; nothing: it writes nothing
        std::optional<std::string> reason;   // what the writer says went wrong
        std::optional<std::string> failure;  // the reason told
    } cases[] = {
        {"written", "v.png", false, "PNG bytes", std::nullopt, std::nullopt},
        {"written as PDF", "v.pdf", true, "%PDF-1.4", std::nullopt, std::nullopt},
        {"writer fails", "v.png", false, "part", PictureNotEncodedReason, PictureNotEncodedReason},
        {"writer leaves nothing", "v.png", false, std::nullopt, std::nullopt, PictureNotWrittenReason},
        {"printer leaves nothing", "v.pdf", true, std::nullopt, std::nullopt, PdfNotWrittenReason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const ImageTarget target{dir / c.file, c.pdf};
        test::WriteFileBytes(target.path, "previous");
        std::string seenMeanwhile;
        const auto error = ViewScreen::SavePicture(target, [&](const std::string& stagedPath) {
            EXPECT_NE(stagedPath, target.path);
            seenMeanwhile = test::ReadFileBytes(target.path);
            if (c.written) test::WriteFileBytes(stagedPath, *c.written);
            return c.reason;
        });
        EXPECT_EQ(seenMeanwhile, "previous");
        if (c.failure) {
            EXPECT_EQ(error, ImageSaveFailedText(target.path, *c.failure));
            EXPECT_EQ(test::ReadFileBytes(target.path), "previous");
        } else {
            EXPECT_EQ(error, std::nullopt);
            EXPECT_EQ(test::ReadFileBytes(target.path), *c.written);
        }
        EXPECT_EQ(test::FileNames(dir), std::vector<std::string>{c.file});
    }
}

TEST(SavePicture, TheEncodedBytesOrWhyTheFolderTakesNone) {
    test::TempDir dir;
    const ImageTarget target{dir / "v.png", false};
    const std::string png = "\x89PNG";
    EXPECT_EQ(ViewScreen::SavePicture(target, std::span<const char>(png.data(), png.size())), std::nullopt);
    EXPECT_EQ(test::ReadFileBytes(target.path), png);
    const ImageTarget missing{dir / "no/such/v.png", false};
    EXPECT_EQ(ViewScreen::SavePicture(missing, std::span<const char>(png.data(), png.size())),
              ImageSaveFailedText(missing.path, "нет такого файла или папки"));
    EXPECT_EQ(test::FileNames(dir), std::vector<std::string>{"v.png"});
}

// The save dialog asked about the name typed; a picture saved under another
// name must ask before replacing a file there.
TEST(ImageReplaceQuestion, AskedOnlyOfAnotherNameThatHoldsAFile) {
    test::TempDir dir;
    test::WriteFileBytes(dir / "there.png", "x");
    const struct {
        std::string chosen, path;
        bool asked;
    } cases[] = {
        {dir / "there.png", dir / "there.png", false},  // the dialog asked of it
        {dir / "there", dir / "there.png", false},      // as did its default extension
        {dir / "there.pdf", dir / "there.png", true},
        {dir / "absent.pdf", dir / "absent.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const std::optional<std::string> question = ImageReplaceQuestion(c.chosen, {c.path, false});
        EXPECT_EQ(question, c.asked ? std::optional(ImageReplaceQuestionText(c.path)) : std::nullopt);
    }
}

}  // namespace
}  // namespace flowarc
