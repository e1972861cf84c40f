// The archive view window offscreen: what it draws where, the frame under
// the pointer, the wheel, drags and the reset, and the saved pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <bit>
#include <filesystem>

#include "archive/archive_summary.h"
#include "text/calendar.h"
#include "archive_view_window.h"
#include "test_support.h"

namespace {

using flowarc::test::FrameBytes;
using flowarc::test::MakeArchive;
using flowarc::test::TempDir;
using flowarc::test::WriteFileBytes;

// 14.03.2024 09:00:00
const std::int64_t T0 = *flowarc::FrameTime(flowarc::FrameRecord{9, 0, 0, 14, 3, 2024});

FrameBytes At(std::int64_t seconds, float flow, std::uint16_t errLo = 0) {
    const flowarc::CivilTime c = flowarc::CivilTimeOf(T0 + seconds);
    FrameBytes f;
    f.year = static_cast<std::uint16_t>(c.year);
    f.month = static_cast<std::uint8_t>(c.month);
    f.day = static_cast<std::uint8_t>(c.day);
    f.hour = static_cast<std::uint8_t>(c.hour);
    f.min = static_cast<std::uint8_t>(c.min);
    f.sec = static_cast<std::uint8_t>(c.sec);
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.unit = 3;
    f.errLo = errLo;
    return f;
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

bool IsLine(QColor c) { return c.blue() > 120 && c.red() < 60 && c.green() < 120; }
bool IsRed(QColor c) { return c.red() > c.green() + 30 && c.red() > c.blue() + 30; }

class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFileBytes(dir / "step.arc", StepArchive());
        window = std::make_unique<ArchiveViewWindow>(dir / "step.arc");
        window->show();
        window->Plot()->resize(900, 400);
        QApplication::processEvents();
    }

    ArchivePlot* plot() const { return window->Plot(); }
    QRect area() const { return plot()->PlotArea(plot()->size()); }
    flowarc::PlotModel model() const { return window->View().Plot(area().width(), area().height()); }
    // The widget's x of a time, seconds after T0.
    double XOf(double seconds) const { return area().left() + model().X(static_cast<double>(T0) + seconds); }
    double YOf(double flow) const { return area().top() + model().Y(flow); }

    // Line colour within a pixel or two of the point.
    static bool LineNear(const QImage& image, double x, double y) {
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                if (IsLine(image.pixelColor(static_cast<int>(x) + dx, static_cast<int>(y) + dy))) return true;
            }
        }
        return false;
    }

    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, plot()->mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(plot(), &event);
    }

    TempDir dir;
    std::unique_ptr<ArchiveViewWindow> window;
};

TEST_F(ViewWindow, DrawsTheStepTheErrorShadingAndLeavesTheGapOpen) {
    ASSERT_TRUE(window->View().Plottable()) << *window->View().Problem();
    EXPECT_EQ(window->windowTitle().toStdString(), "step.arc — Просмотр архивного файла");
    const QImage image = plot()->grab().toImage();
    ASSERT_EQ(image.size(), plot()->size());

    // Before the step the line is at 10, after it at 50, and not elsewhere.
    EXPECT_TRUE(LineNear(image, XOf(50), YOf(10)));
    EXPECT_FALSE(LineNear(image, XOf(50), YOf(50)));
    EXPECT_TRUE(LineNear(image, XOf(350), YOf(50)));
    EXPECT_FALSE(LineNear(image, XOf(350), YOf(10)));
    // The step itself: the line climbs from 10 to 50 at 300 s.
    EXPECT_TRUE(LineNear(image, XOf(299.5), YOf(30)));

    // Error frames are shaded red from top to bottom, the grid and the line
    // drawn over it (33 is no tick).
    for (const double y : {area().top() + 3.0, YOf(33), area().bottom() - 3.0}) {
        EXPECT_TRUE(IsRed(image.pixelColor(static_cast<int>(XOf(125)), static_cast<int>(y)))) << y;
        EXPECT_FALSE(IsRed(image.pixelColor(static_cast<int>(XOf(200)), static_cast<int>(y)))) << y;
    }
    EXPECT_TRUE(LineNear(image, XOf(125), YOf(10)));

    // No line across the gap, from its first to its last column.
    for (int x = static_cast<int>(XOf(402)); x <= static_cast<int>(XOf(458)); ++x) {
        for (int y = area().top() + 1; y < area().bottom(); ++y) {
            ASSERT_FALSE(IsLine(image.pixelColor(x, y))) << x << "," << y;
        }
    }
    EXPECT_TRUE(LineNear(image, XOf(470), YOf(50)));
}

TEST_F(ViewWindow, HoverShowsTheNearestFramesNumberTimeFlowAndWords) {
    // Frame 120 is the 121st: none is missing before the gap.
    Mouse(QEvent::MouseMove, QPointF(XOf(120.2), area().center().y()));
    ASSERT_TRUE(plot()->Hovered());
    EXPECT_EQ(window->HoverLabel()->text().toStdString(),
              "Кадр 120   14.03.2024 09:02:00   расход 10.000000   ошибка 0 1a   состояние 0   код единицы 3");
    // Off the plot area, nothing.
    Mouse(QEvent::MouseMove, QPointF(2, 2));
    EXPECT_FALSE(plot()->Hovered());
    EXPECT_EQ(window->HoverLabel()->text(), "");
}

TEST_F(ViewWindow, WheelZoomsAboutThePointerDragPansShiftDragSelectsAndResetShowsAll) {
    const flowarc::TimeRange whole = window->View().Whole();
    const QString wholeSummary = window->SummaryPanel()->text();
    EXPECT_NE(wholeSummary.indexOf(QString::fromUtf8("Кадров: 541")), -1) << wholeSummary.toStdString();
    EXPECT_NE(wholeSummary.indexOf(QString::fromUtf8("С ошибкой: 50")), -1);

    const double x = XOf(150);
    const QPointF at(x, area().center().y());
    QWheelEvent wheel(at, plot()->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &wheel);
    const flowarc::TimeRange zoomed = window->View().Shown();
    EXPECT_NEAR(zoomed.Span(), whole.Span() * 0.64, 1e-6);
    // 150 s stays under the pointer.
    EXPECT_NEAR(XOf(150), x, 1e-6);
    EXPECT_NE(window->SummaryPanel()->text(), wholeSummary);

    // Dragged left by 100 px: later by as much of the range.
    Mouse(QEvent::MouseButtonPress, QPointF(500, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(450, 200), Qt::LeftButton);
    Mouse(QEvent::MouseMove, QPointF(400, 200), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, QPointF(400, 200), Qt::LeftButton);
    EXPECT_NEAR(window->View().Shown().begin - zoomed.begin, 100.0 / area().width() * zoomed.Span(), 1e-6);

    window->ResetButton()->click();
    EXPECT_EQ(window->View().Shown(), whole);
    EXPECT_EQ(window->SummaryPanel()->text(), wholeSummary);

    // With Shift the drag selects from 200 s to 260 s.
    Mouse(QEvent::MouseButtonPress, QPointF(XOf(200), 100), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseMove, QPointF(XOf(260), 100), Qt::LeftButton, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, QPointF(XOf(260), 100), Qt::LeftButton, Qt::ShiftModifier);
    const flowarc::TimeRange selected = window->View().Shown();
    EXPECT_NEAR(selected.begin, static_cast<double>(T0) + 200, 1e-6);
    EXPECT_NEAR(selected.end, static_cast<double>(T0) + 260, 1e-6);
    EXPECT_NE(window->SummaryPanel()->text().indexOf(QString::fromUtf8("Кадров: 61")), -1)
        << window->SummaryPanel()->text().toStdString();
}

TEST_F(ViewWindow, SavesThePictureAsPngAndPdfOnlyOnceComplete) {
    const std::string png = dir / "view.png";
    ASSERT_EQ(window->SaveImage(QString::fromStdString(png)), std::nullopt);
    QImage saved(QString::fromStdString(png));
    ASSERT_EQ(saved.size(), plot()->size());
    EXPECT_EQ(saved.pixelColor(static_cast<int>(XOf(125)), area().top() + 3),
              plot()->grab().toImage().pixelColor(static_cast<int>(XOf(125)), area().top() + 3));

    const std::string pdf = dir / "view.pdf";
    ASSERT_EQ(window->SaveImage(QString::fromStdString(pdf)), std::nullopt);
    const std::string bytes = flowarc::test::ReadFileBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_GT(bytes.size(), 1000u);

    // Nothing but the archive and the two pictures: no staged file left.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"step.arc", "view.pdf", "view.png"}));

    // A folder that is not there: the reason, naming the file, and nothing left behind.
    const std::string missing = dir / "no/such/folder/view.png";
    const auto error = window->SaveImage(QString::fromStdString(missing));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->toStdString(),
              flowarc::ImageSaveFailedText(missing, "нет такого файла или папки"));
}

TEST(ViewWindowOfABadArchive, SaysWhatItFoundAndOffersNoCommands) {
    TempDir dir;
    WriteFileBytes(dir / "one.arc", MakeArchive(24, {At(0, 1.0f)}));
    ArchiveViewWindow window(dir / "one.arc");
    window.show();
    QApplication::processEvents();
    ASSERT_FALSE(window.View().Plottable());
    EXPECT_FALSE(window.ResetButton()->isEnabled());
    EXPECT_FALSE(window.SaveButton()->isEnabled());
    EXPECT_EQ(window.SummaryPanel()->text(), "");
    // The message is drawn in black where the plot would be.
    const QImage image = window.Plot()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += image.pixelColor(x, y).lightness() < 100;
    }
    EXPECT_GT(dark, 100);
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 100), QPointF(100, 100), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(window.Plot(), &move);
    EXPECT_FALSE(window.Plot()->Hovered());
}

}  // namespace
