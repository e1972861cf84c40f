// The archive view window offscreen: what it draws where (a line per unit
// in its own pane, no line across frames without a value), the input it
// hands the core, the numbers as the user's locale writes them, and the
// saved pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPdfWriter>

#include <cstdio>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include "archive/archive_summary.h"
#include "archive_view_window.h"
#include "test_support.h"
#include "timeline_fixture.h"
#include "view/view_style.h"

namespace {

using flowarc::test::FrameBytes;
using flowarc::test::MakeArchive;
using flowarc::test::NaN;
using flowarc::test::T0;
using flowarc::test::TempDir;
using flowarc::test::WriteFileBytes;

FrameBytes At(std::int64_t seconds, float flow, std::uint16_t errorLow = 0, std::uint16_t unit = 3) {
    return flowarc::test::BytesAt(T0 + seconds, flow, unit, errorLow);
}

// One frame a second for 10 minutes: 10 m³/h, then 50 from 300 s on; error
// words from 100 to 149 s; nothing recorded from 401 to 459 s.
std::string StepArchive() {
    std::vector<FrameBytes> frames;
    for (std::int64_t s = 0; s < 600; ++s) {
        if (s > 400 && s < 460) continue;
        frames.push_back(At(s, s < 300 ? 10.0f : 50.0f, s >= 100 && s < 150 ? 0x1a : 0));
    }
    return MakeArchive(24, frames);
}

bool Is(QColor c, flowarc::Rgb rgb) { return c.red() == rgb.r && c.green() == rgb.g && c.blue() == rgb.b; }
bool IsLine(QColor c) { return Is(c, flowarc::style::FlowLine); }
bool IsRed(QColor c) { return Is(c, flowarc::style::ErrorShade); }

class ViewWindow : public ::testing::Test {
protected:
    void Open(const std::string& bytes) {
        WriteFileBytes(dir / "step.arc", bytes);
        window = std::make_unique<ArchiveViewWindow>(dir / "step.arc");
        // Larger than the offscreen platform's screen it opens to fit.
        window->resize(1280, 640);
        window->show();
        window->Canvas()->resize(1100, 500);
        QApplication::processEvents();
    }
    void SetUp() override { Open(StepArchive()); }

    ArchiveCanvas* canvas() const { return window->Canvas(); }
    const flowarc::PlotFrame& plot() const { return window->Screen().Layout().plot; }
    flowarc::Box pane(std::size_t k = 0) const { return plot().panes.at(k); }
    // The canvas's x of a time, seconds after T0.
    double XOf(double seconds) const { return pane().left + plot().model.X(static_cast<double>(T0) + seconds); }
    double YOf(double flow, std::size_t k = 0) const { return pane(k).top + plot().model.panes.at(k).Y(flow); }

    // Line colour within a pixel or two of the point.
    static bool LineNear(const QImage& image, double x, double y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (IsLine(image.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y) + dy))) return true;
            }
        }
        return false;
    }
    // Line pixels in the pane between two x.
    int LinePixels(const QImage& image, std::size_t k, double from, double to) const {
        const flowarc::Box p = pane(k);
        int n = 0;
        for (int x = static_cast<int>(from); x < static_cast<int>(to); ++x) {
            for (int y = static_cast<int>(p.top) + 1; y < static_cast<int>(p.Bottom()) - 1; ++y) n += IsLine(image.pixelColor(x, y));
        }
        return n;
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, canvas()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(canvas(), &event);
    }

    TempDir dir;
    std::unique_ptr<ArchiveViewWindow> window;
};

TEST_F(ViewWindow, DrawsTheStepTheErrorShadingAndLeavesTheGapOpen) {
    ASSERT_TRUE(window->View().Plottable()) << *window->View().Problem();
    EXPECT_EQ(window->windowTitle().toStdString(), "step.arc — Просмотр архивного файла");
    const QImage image = canvas()->grab().toImage();
    ASSERT_EQ(image.size(), canvas()->size());

    // Before the step the line is at 10, after it at 50, and not elsewhere.
    EXPECT_TRUE(LineNear(image, XOf(50), YOf(10)));
    EXPECT_FALSE(LineNear(image, XOf(50), YOf(50)));
    EXPECT_TRUE(LineNear(image, XOf(350), YOf(50)));
    EXPECT_FALSE(LineNear(image, XOf(350), YOf(10)));
    // The step itself: the line climbs from 10 to 50 at 300 s.
    EXPECT_TRUE(LineNear(image, XOf(299.5), YOf(30)));

    // Error frames are shaded red from top to bottom, the grid and the line
    // drawn over it (33 is no tick).
    for (const double y : {pane().top + 3.0, YOf(33), pane().Bottom() - 3.0}) {
        EXPECT_TRUE(IsRed(image.pixelColor(static_cast<int>(XOf(125)), static_cast<int>(y)))) << y;
        EXPECT_FALSE(IsRed(image.pixelColor(static_cast<int>(XOf(200)), static_cast<int>(y)))) << y;
    }
    EXPECT_TRUE(LineNear(image, XOf(125), YOf(10)));

    // No line across the gap, from its first to its last column, which is grey.
    EXPECT_EQ(LinePixels(image, 0, XOf(402), XOf(458) + 1), 0);
    EXPECT_TRUE(Is(image.pixelColor(static_cast<int>(XOf(430)), static_cast<int>(YOf(33))), flowarc::style::GapShade));
    EXPECT_TRUE(LineNear(image, XOf(470), YOf(50)));
}

TEST_F(ViewWindow, ARunWithoutValuesIsNotBridgedAndTwoUnitsHaveTwoPanes) {
    // Unit 3 about 10 with 100 frames without a value from 100 s; unit 5
    // about 10,000 from 300 s on.
    std::vector<FrameBytes> frames;
    for (std::int64_t s = 0; s < 600; ++s) {
        const bool five = s >= 300;
        const float flow = s >= 100 && s < 200 ? NaN : five ? 10'000.0f + static_cast<float>(s % 50) * 40 : 10.0f + static_cast<float>(s % 10);
        frames.push_back(At(s, flow, 0, five ? 5 : 3));
    }
    Open(MakeArchive(24, frames));
    ASSERT_EQ(plot().panes.size(), 2u);
    const QImage image = canvas()->grab().toImage();
    // The upper pane: unit 3's line before and after the run, none in it,
    // and its own shade there.
    EXPECT_GT(LinePixels(image, 0, XOf(0), XOf(98)), 100);
    EXPECT_EQ(LinePixels(image, 0, XOf(101), XOf(199)), 0);
    EXPECT_GT(LinePixels(image, 0, XOf(201), XOf(298)), 100);
    EXPECT_TRUE(Is(image.pixelColor(static_cast<int>(XOf(150)), static_cast<int>(pane(0).top + 10)),
                   flowarc::style::NoValueShade));
    // Unit 5's line only in the lower pane, spread over its height: a scale of its own.
    EXPECT_EQ(LinePixels(image, 0, XOf(302), XOf(599)), 0);
    EXPECT_EQ(LinePixels(image, 1, XOf(0), XOf(298)), 0);
    EXPECT_GT(LinePixels(image, 1, XOf(302), XOf(599)), 1000);
    EXPECT_TRUE(LineNear(image, XOf(349), YOf(10'000 + 49 * 40, 1)));
    EXPECT_TRUE(LineNear(image, XOf(350), YOf(10'000, 1)));
    // In the upper pane unit 3's line reaches from 10 to 19 too.
    EXPECT_TRUE(LineNear(image, XOf(19), YOf(19, 0)));
    EXPECT_TRUE(LineNear(image, XOf(20), YOf(10, 0)));
}

TEST_F(ViewWindow, HoverShowsTheNearestFramesNumberTimeFlowAndWords) {
    Mouse(QEvent::MouseMove, QPointF(XOf(120.2), pane().top + pane().height / 2));
    ASSERT_TRUE(window->Screen().Hovered());
    EXPECT_EQ(window->Screen().Readout(),
              "Кадр 120   14.03.2024 09:02:00   расход 10.000000   ошибка 0x0000 0x001a   состояние 0x0000   "
              "код единицы 3");
    // The readout is drawn in the text's colour below the plot.
    const QImage image = canvas()->grab().toImage();
    const flowarc::Box readout = window->Screen().Layout().readout;
    int dark = 0;
    for (int x = static_cast<int>(readout.left); x < static_cast<int>(readout.left + 200); ++x) {
        for (int y = static_cast<int>(readout.top); y < static_cast<int>(readout.Bottom()); ++y) {
            dark += image.pixelColor(x, y).lightness() < 80;
        }
    }
    EXPECT_GT(dark, 50);
    // Off the plot, the hint.
    Mouse(QEvent::MouseMove, QPointF(2, 2));
    EXPECT_FALSE(window->Screen().Hovered());
}

TEST_F(ViewWindow, WheelZoomsAboutThePointerDragPansShiftDragSelectsAndResetShowsAll) {
    const flowarc::TimeRange whole = window->View().Whole();
    const std::vector<std::string> wholeSummary = window->Screen().PanelLines();
    EXPECT_NE(std::find(wholeSummary.begin(), wholeSummary.end(), "Кадров: 541"), wholeSummary.end());
    EXPECT_NE(std::find(wholeSummary.begin(), wholeSummary.end(), "С ошибкой: 50"), wholeSummary.end());

    const double x = XOf(150);
    const QPointF at(x, pane().top + 50);
    QWheelEvent wheel(at, canvas()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &wheel);
    const flowarc::TimeRange zoomed = window->View().Shown();
    EXPECT_NEAR(zoomed.Span(), whole.Span() * 0.64, 1e-6);
    // 150 s stays under the pointer.
    EXPECT_NEAR(XOf(150), x, 1e-6);
    EXPECT_NE(window->Screen().PanelLines(), wholeSummary);

    // Dragged left by 100 px: later by as much of the range.
    const double y = pane().top + 50;
    Mouse(QEvent::MouseButtonPress, QPointF(500, y), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(450, y), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(400, y), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(400, y), Qt::LeftButton);
    EXPECT_NEAR(window->View().Shown().begin - zoomed.begin, 100.0 / pane().width * zoomed.Span(), 1e-6);

    window->Button(flowarc::ViewCommand::Reset)->click();
    EXPECT_EQ(window->View().Shown(), whole);
    EXPECT_EQ(window->Screen().PanelLines(), wholeSummary);

    // With Shift the drag selects from 200 s to 260 s.
    Mouse(QEvent::MouseButtonPress, QPointF(XOf(200), y), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, QPointF(XOf(260), y), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(Is(canvas()->grab().toImage().pixelColor(static_cast<int>(XOf(230)), static_cast<int>(pane().top + 5)),
                   flowarc::style::Selection));
    Mouse(QEvent::MouseButtonRelease, QPointF(XOf(260), y), Qt::LeftButton, Qt::ShiftModifier);
    const flowarc::TimeRange selected = window->View().Shown();
    EXPECT_NEAR(selected.begin, static_cast<double>(T0) + 200, 1e-6);
    EXPECT_NEAR(selected.end, static_cast<double>(T0) + 260, 1e-6);
    const std::vector<std::string> lines = window->Screen().PanelLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Кадров: 61"), lines.end());
}

// Qt sends no release when another window takes the input during a drag,
// nor when the button comes up where the canvas does not hear it: the drag
// ends where it was, and the pointer's next moves only hover.
TEST_F(ViewWindow, ADragEndsWhereItWasWhenTheCanvasLosesThePointer) {
    const auto focusOut = [this](Qt::FocusReason reason) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(canvas(), &out);
    };
    const struct {
        const char* way;
        std::function<void(QPointF)> lose;
    } cases[] = {
        {"another window takes the input", [&](QPointF) { focusOut(Qt::ActiveWindowFocusReason); }},
        {"a menu opens", [&](QPointF) { focusOut(Qt::PopupFocusReason); }},
        {"the button came up unheard", [this](QPointF at) { Mouse(QEvent::MouseMove, at, Qt::NoButton); }},
    };
    const double y = pane().top + 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        window->Button(flowarc::ViewCommand::Reset)->click();
        const QPointF at(XOf(150), y);
        QWheelEvent wheel(at, canvas()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas(), &wheel);
        const flowarc::TimeRange zoomed = window->View().Shown();
        canvas()->setFocus();
        Mouse(QEvent::MouseButtonPress, QPointF(500, y), Qt::LeftButton);
        Mouse(QEvent::MouseMove, QPointF(450, y), Qt::LeftButton);
        ASSERT_EQ(window->Screen().Cursor(), flowarc::ViewCursor::Grabbing);
        c.lose(QPointF(450, y));
        EXPECT_EQ(window->Screen().Cursor(), flowarc::ViewCursor::Arrow);
        const flowarc::TimeRange left = window->View().Shown();
        EXPECT_NEAR(left.begin - zoomed.begin, 50.0 / pane().width * zoomed.Span(), 1e-6);
        Mouse(QEvent::MouseMove, QPointF(300, y), Qt::NoButton);
        EXPECT_EQ(window->View().Shown(), left);
        EXPECT_TRUE(window->Screen().Hovered().has_value());
    }
}

TEST_F(ViewWindow, TheRangeExportOnlyWhileTheRangeShownHoldsFrames) {
    QPushButton* exportButton = window->Button(flowarc::ViewCommand::ExportRange);
    EXPECT_TRUE(exportButton->isEnabled());
    // Ctrl+E: whether it opens the export's dialog (closed at once if so).
    const auto ctrlEOpensDialog = [&] {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QDialog*>(w); d && d->objectName() == "ExportRangeDialog" && d->isVisible()) {
                    opened = true;
                    d->reject();
                }
            }
        });
        QKeyEvent press(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
        QApplication::sendEvent(canvas(), &press);
        QApplication::processEvents();
        return opened;
    };
    // Selected inside the gap from 401 to 459 s: no frame, no export.
    const double y = pane().top + 50;
    Mouse(QEvent::MouseButtonPress, QPointF(XOf(405), y), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, QPointF(XOf(455), y), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, QPointF(XOf(455), y), Qt::LeftButton, Qt::ShiftModifier);
    const std::vector<std::string> lines = window->Screen().PanelLines();
    ASSERT_NE(std::find(lines.begin(), lines.end(), "Кадров: 0"), lines.end());
    EXPECT_FALSE(exportButton->isEnabled());
    EXPECT_TRUE(window->Button(flowarc::ViewCommand::SaveImage)->isEnabled());
    EXPECT_FALSE(ctrlEOpensDialog());
    window->Button(flowarc::ViewCommand::Reset)->click();
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_TRUE(ctrlEOpensDialog());
}

TEST_F(ViewWindow, SavesThePageAsPngAndPdfOnlyOnceComplete) {
    const std::string png = dir / "view.png";
    ASSERT_EQ(window->SaveImage(QString::fromStdString(png)), std::nullopt);
    QImage saved(QString::fromStdString(png));
    ASSERT_EQ(saved.size(), canvas()->size().expandedTo(QSize(1000, 600)));
    // The page's own plot: its first pane, the error shading in it, and the
    // title's dark letters above.
    const flowarc::PageLayout page = window->Screen().LayOutPage(saved.width(), saved.height(), T0);
    const flowarc::Box p = page.plot.panes.at(0);
    const double x = p.left + page.plot.model.X(static_cast<double>(T0) + 125);
    EXPECT_TRUE(IsRed(saved.pixelColor(static_cast<int>(x), static_cast<int>(p.top + 3))));
    int dark = 0;
    for (int yy = 0; yy < static_cast<int>(page.body.top); ++yy) {
        for (int xx = 0; xx < 300; ++xx) dark += saved.pixelColor(xx, yy).lightness() < 80;
    }
    EXPECT_GT(dark, 100);

    const std::string pdf = dir / "view.pdf";
    ASSERT_EQ(window->SaveImage(QString::fromStdString(pdf)), std::nullopt);
    const std::string bytes = flowarc::test::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    // The report's page, made by the core's writer rather than Qt's printer:
    // saved, not printed.
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + pdf + "' - 2>&1").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) != 0;) text.append(buf, n);
        pclose(pipe);
    }
    EXPECT_NE(text.find("Создано: "), std::string::npos) << text;
    EXPECT_EQ(text.find("Напечатано"), std::string::npos) << text;
    EXPECT_NE(text.find("Показано: "), std::string::npos) << text;

    // Nothing but the archive and the two pictures: no staged file left.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"step.arc", "view.pdf", "view.png"}));

    // A folder that is not there: the reason, naming the file, and nothing left behind.
    const std::string missing = dir / "no/such/folder/view.png";
    const auto error = window->SaveImage(QString::fromStdString(missing));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->toStdString(), flowarc::ImageSaveFailedText(missing, "нет такого файла или папки"));
}

TEST(ViewWindowInRussian, NumbersTakeTheLocalesDecimalComma) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TempDir dir;
    WriteFileBytes(dir / "a.arc", MakeArchive(24, {At(0, 1.25f), At(1, 1.3f), At(2, 1.5f)}));
    ArchiveViewWindow window(dir / "a.arc");
    QLocale::setDefault(before);
    window.show();
    QApplication::processEvents();
    const std::vector<std::string> lines = window.Screen().PanelLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  мин  1,250000"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "  сред 1,350000"), lines.end());
    bool comma = false;
    for (const auto& t : window.Screen().Layout().plot.model.panes.at(0).flowTicks) {
        EXPECT_EQ(t.label.find('.'), std::string::npos) << t.label;
        comma = comma || t.label.find(',') != std::string::npos;
    }
    EXPECT_TRUE(comma);
}

TEST(ViewWindowOfABadArchive, SaysWhatItFoundAndOffersNoCommands) {
    TempDir dir;
    WriteFileBytes(dir / "one.arc", MakeArchive(24, {At(0, 1.0f)}));
    ArchiveViewWindow window(dir / "one.arc");
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(window.View().Plottable());
    for (const flowarc::CommandButton& c : flowarc::ViewCommands) EXPECT_FALSE(window.Button(c.command)->isEnabled());
    EXPECT_TRUE(window.Screen().PanelLines().empty());
    // The message is drawn in black where the plot would be.
    const QImage image = window.Canvas()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_GT(dark, 100);
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.Canvas(), &move);
    EXPECT_FALSE(window.Screen().Hovered());
}

}  // namespace
