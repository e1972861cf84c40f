// The main window driven through its own form, offscreen: the dialog and the
// message boxes are answered from the event loops they run.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QFileDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTableWidget>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "main_window.h"
#include "archive_view_window.h"
#include "run/conversion_run.h"
#include "jpeg_picture.h"
#include "presenter/messages.h"
#include "presenter/units_dialog.h"
#include "units_dialog.h"
#include "test_support.h"

// Readable failures: gtest would print a QString as its UTF-16 units.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

using flowarc::test::CoreTable;
using flowarc::test::FrameBytes;
using flowarc::test::MakeArchive;
using flowarc::test::ReadFileBytes;
using flowarc::test::RecordingView;
using flowarc::test::TempDir;
using flowarc::test::WriteFileBytes;

// The colour UncoveredPercentPixels treats as covered by the bar.
const QColor BarColour(185, 209, 234);
// Longer than the window's display frame, within which it draws the panel once.
constexpr std::chrono::milliseconds DisplayFrame(17);

// The expected texts are written as UTF-8 literals and compared as QString.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// What PressOk copies out of a message box before clicking it, since the box is gone afterwards.
// buttonCount counts every button, including buttons that are not standard ones.
struct BoxSeen {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
};

// Answers the modal windows the form opens, in order. A modal window nobody
// expected is recorded and closed, so that a fault fails the test instead of
// hanging it. The same timer samples the form while a run is in progress.
class ModalAnswers {
public:
    using Answer = std::function<void(QWidget*)>;
    // The 1 ms timer fires from whichever event loop is running, including the nested loops of
    // modal dialogs and of a run. That is how answers reach windows opened by exec. The timer
    // stops when the object is destroyed, so a test scopes one ModalAnswers per phase.
    explicit ModalAnswers(std::function<void()> sample = {}) : sample_(std::move(sample)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(1);
    }
    // Answers are queued in order; each modal window found takes the next one.
    void Then(Answer answer) { answers_.push_back(std::move(answer)); }
    bool AllAnswered() const { return answers_.empty(); }
    const QStringList& Unexpected() const { return unexpected_; }

private:
    // The sample runs on every tick, even with no modal window open, so the form's progress is
    // observed while a run drives the event loop.
    void Tick() {
        if (sample_) sample_();
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        if (answers_.empty()) {
            // Records the class and title of a window nobody expected, for the test's message.
            unexpected_ << modal->metaObject()->className() + QStringLiteral(": ") + modal->windowTitle();
            // Only a QDialog is closed here; any other modal widget is recorded on every tick
            // while it stays open.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(QDialog::Rejected);
            return;
        }
        // The answer is taken off the queue before it runs. An answer that processes events
        // (AcceptPaths does) can re-enter Tick, and would otherwise be handed the same dialog
        // again.
        const Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
    }

    QTimer timer_;
    std::deque<Answer> answers_;
    QStringList unexpected_;
    std::function<void()> sample_;
};

// Types the path into the dialog's name box and accepts it.
ModalAnswers::Answer AcceptPath(const std::string& path, QStringList* offered = nullptr) {
    // The path is copied into the answer, which runs later from the timer. A failed ASSERT returns
    // only from this lambda; the dialog then stays open for the next answer, or is rejected as
    // unexpected.
    return [path, offered](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog, got " << modal->metaObject()->className();
        // What the dialog preselected when it opened, so tests can check which path it offers.
        if (offered) *offered = dialog->selectedFiles();
        // fileNameEdit is the name box of Qt's own widget-based file dialog, so this finds it only
        // when that dialog is used.
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        nameBox->setText(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    };
}

// Types the names into the dialog's name box, each in quotes as the dialog
// shows several, and accepts them; relative names are of the folder given.
ModalAnswers::Answer AcceptPaths(const std::vector<std::string>& names, const std::string& folder = {}) {
    return [names, folder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog, got " << modal->metaObject()->className();
        // Relative names typed below are resolved by the dialog against this folder.
        if (!folder.empty()) dialog->setDirectory(QString::fromStdString(folder));
        QStringList quoted;
        // Two names a.bin and b.bin become "a.bin" "b.bin" in the box.
        for (const std::string& name : names) quoted << '"' + QString::fromStdString(name) + '"';
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        // Typed, the names stay as they are: the dialog rewrites its name box
        // from its selection only while the box has no focus.
        dialog->activateWindow();
        // Lets the activation take effect before focus is set; this can re-enter the timer's tick.
        QApplication::processEvents();
        nameBox->setFocus();
        // Without focus, the dialog would overwrite the typed names from its selection.
        ASSERT_TRUE(nameBox->hasFocus());
        nameBox->setText(quoted.join(' '));
        static_cast<QDialog*>(dialog)->accept();
    };
}

// Rejects the file dialog so the command does nothing, recording what was preselected first.
ModalAnswers::Answer Cancel(QStringList* offered = nullptr) {
    return [offered](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog, got " << modal->metaObject()->className();
        if (offered) *offered = dialog->selectedFiles();
        dialog->reject();
    };
}

// seen is captured by reference, so the tests declare it before the ModalAnswers that answers with
// it.
ModalAnswers::Answer PressOk(BoxSeen& seen) {
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
        // Copied before the click, because the box closes with it.
        seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->buttons().size()};
        box->button(QMessageBox::Ok)->click();
    };
}

// Tables are megabytes: a mismatch names where, not the whole text.
::testing::AssertionResult SameTable(const std::string& actual, const std::string& expected) {
    // On a mismatch, reports the first differing byte: "abc" against "abd" gives 2, and a prefix
    // gives the shorter length.
    if (actual == expected) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return ::testing::AssertionFailure() << "tables differ at byte " << at << " (sizes " << actual.size() << " and "
                                         << expected.size() << ")";
}

// Two identical frames, so both carry the same time. 'K' as the kind gives the archive the tests
// expect to be reported as unsupported.
std::string SmallArchive(char kind = 'k') {
    FrameBytes frame;
    frame.year = 2024;
    frame.month = 3;
    frame.day = 14;
    frame.hour = 9;
    frame.flowBits = 0x41460000;  // 12.375
    frame.unit = 3;
    return MakeArchive(24, {frame, frame}, kind);
}

// Each test gets a fresh temporary folder and a fresh form, shown in SetUp.
class Window : public ::testing::Test {
protected:
    void SetUp() override { form.show(); }

    // Runs the menu command as the user does; it returns when the run has ended.
    void ChooseMenuCommand() { form.OpenArchiveAction->trigger(); }

    TempDir dir;
    MainWindow form;
};

// ShowCaption replaces whatever title the form had.
TEST_F(Window, ShowCaptionSetsTheCaption) {
    form.setWindowTitle("Form1");
    form.ShowCaption();
    EXPECT_EQ(form.windowTitle(), U("Разбор архивного файла  V003"));
}

TEST_F(Window, ComponentsKeepTheirNamesAndStoredLayout) {
    struct Placement {
        const char* name;
        QRect geometry;
        const char* parent;
    };
    // A zero size means only the position is checked.
    const Placement placements[] = {
        {"Image1", {8, 16, 705, 385}, "Client"},  {"Panel1", {96, 88, 529, 217}, "Client"},
        {"Label1", {48, 24, 0, 0}, "Panel1"},     {"Label2", {48, 56, 0, 0}, "Panel1"},
        {"Panel2", {56, 152, 417, 33}, "Panel1"}, {"Label3", {184, 8, 0, 0}, "Panel2"},
        {"Panel3", {0, 0, 161, 33}, "Panel2"},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.name);
        auto* widget = form.findChild<QWidget*>(p.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), p.parent);
        EXPECT_EQ(widget->pos(), p.geometry.topLeft());
        // Labels size themselves to their text.
        if (!p.geometry.isEmpty()) {
            EXPECT_EQ(widget->size(), p.geometry.size());
        }
    }
    EXPECT_EQ(form.objectName(), "Form1");
    EXPECT_EQ(form.pos(), QPoint(345, 206));
    EXPECT_EQ(form.size(), QSize(741, 473));
    EXPECT_EQ(form.menuBar(), form.MainMenu1);
    // The progress panel stays hidden until a run begins.
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_EQ(form.Panel1->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form.Panel2->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(form.Panel3->frameShadow(), QFrame::Raised);
}

TEST_F(Window, SmallerThanItsControlsTheWindowScrolls) {
    // Lets the layout settle before the scroll bars are read.
    QApplication::processEvents();
    EXPECT_FALSE(form.ClientArea->horizontalScrollBar()->isVisible());
    form.resize(400, 300);
    QApplication::processEvents();
    EXPECT_TRUE(form.ClientArea->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(form.ClientArea->verticalScrollBar()->isVisible());
    // The scrollable width equals Image1's right edge in the layout above, 8 + 705.
    EXPECT_EQ(form.ClientArea->horizontalScrollBar()->maximum() + form.ClientArea->viewport()->width(), 713);
}

TEST_F(Window, IconIsARedAndTealWaveformOnTransparentGround) {
    const QImage icon = form.windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(31, 0).alpha(), 0);
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) colours.insert(icon.pixel(x, y));
    }
    EXPECT_TRUE(colours.contains(qRgb(220, 0, 0)));
    EXPECT_TRUE(colours.contains(qRgb(0, 128, 128)));
    // A flat drawing at 32 px: at most 16 distinct colours, transparency included.
    EXPECT_LE(colours.size(), 16);
}

TEST_F(Window, MenuHoldsTheOpenAndExcelCommandsWithoutMnemonics) {
    ASSERT_EQ(form.MainMenu1->actions().size(), 1);
    EXPECT_EQ(form.MainMenu1->actions().first(), form.FileMenu->menuAction());
    EXPECT_EQ(form.FileMenu->title(), U("Файл"));
    EXPECT_EQ(form.FileMenu->actions(), (QList<QAction*>{form.OpenArchiveAction, form.ExportExcelAction, form.ReportAction,
                                                         form.ViewArchiveAction, form.UnitsAction}));
    EXPECT_EQ(form.ReportAction->text(), U("Отчёт по архивному файлу (PDF)"));
    EXPECT_EQ(form.UnitsAction->text(), U("Единицы кодов…"));
    EXPECT_EQ(form.OpenArchiveAction->text(), U("Открыть архивный файл"));
    EXPECT_EQ(form.ExportExcelAction->text(), U("Экспорт архивного файла в Excel"));
    EXPECT_TRUE(form.OpenArchiveAction->isEnabled());
    EXPECT_TRUE(form.ExportExcelAction->isEnabled());
    EXPECT_EQ(form.ViewArchiveAction->text(), U("Просмотр архивного файла"));
    EXPECT_TRUE(form.ViewArchiveAction->isEnabled());
}

// The user's configuration folder set for the test's life.
class ConfigFolder {
public:
    // Points XDG_CONFIG_HOME at the folder and remembers the old value. The destructor restores
    // it, or unsets the variable when it was unset before. Copying is deleted so the restore
    // happens once.
    explicit ConfigFolder(const std::string& folder) {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~ConfigFolder() {
        if (old_) {
            setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;

private:
    // Empty when the variable was unset at construction.
    std::optional<std::string> old_;
};

// The units dialog's row of the code.
int RowOf(UnitsDialogWindow* dialog, int code) {
    for (int k = 0; k < dialog->Table()->rowCount(); ++k) {
        if (dialog->Table()->item(k, 0)->text() == QString::number(code)) return k;
    }
    return -1;
}

TEST_F(Window, TheUnitsDialogSavesWhatIsTypedToTheUsersFileFromTheMenuAndTheView) {
    // Set before the dialog opens, so the units file goes to dir/config/flowarc/units.conf.
    const ConfigFolder config(dir / "config");
    const std::string file = (dir / "config") + "/flowarc/units.conf";
    FrameBytes later;
    later.year = 2024, later.month = 3, later.day = 14, later.hour = 9, later.min = 1;
    later.flowBits = 0x41460000;
    later.unit = 7;
    // Two frames a minute apart with unit code 7: unlike SmallArchive, the view can plot them.
    FrameBytes first = later;
    first.min = 0;
    WriteFileBytes(dir / "codes.bin", MakeArchive(24, {first, later}));
    {
        // Scoped, so this timer is gone before the next ModalAnswers starts answering.
        ModalAnswers answers;
        answers.Then(AcceptPath(dir / "codes.bin"));
        form.ViewArchiveAction->trigger();
        ASSERT_TRUE(answers.AllAnswered());
    }
    const QList<ArchiveViewWindow*> views = form.findChildren<ArchiveViewWindow*>();
    ASSERT_EQ(views.size(), 1);
    ArchiveViewWindow* view = views.first();
    ASSERT_TRUE(view->View().Plottable()) << *view->View().Problem();

    // From the menu: a unit that does not read is said as flowarc-cli says it, and nothing is written.
    ModalAnswers answers;
    // A bad unit keeps the dialog open with its problem shown and writes no file. The corrected
    // unit and a day start of 10 are then saved.
    answers.Then([&](QWidget* modal) {
        auto* dialog = dynamic_cast<UnitsDialogWindow*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), U("Единицы кодов"));
        const int row = RowOf(dialog, 7);
        ASSERT_GE(row, 0);
        dialog->Table()->item(row, 1)->setText(U("м3"));
        dialog->SaveButton()->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->Problem()->text().toStdString(), flowarc::BadUnitText("7=м3"));
        EXPECT_FALSE(std::filesystem::exists(flowarc::test::PathOf(file)));
        dialog->Table()->item(row, 1)->setText(U("м3/ч"));
        dialog->DayStart()->setText("10");
        dialog->SaveButton()->click();
    });
    form.UnitsAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    // The saved file is parsed back to check what was written.
    const flowarc::UnitsFile saved = flowarc::ParseUnitsText(ReadFileBytes(file));
    EXPECT_TRUE(saved.broken.empty());
    ASSERT_EQ(saved.units.count(7), 1u);
    EXPECT_EQ(saved.units.at(7).Name(), "м3/ч");
    EXPECT_EQ(saved.dayStartHour, 10);

    // From the view: the file's units shown again; a second unit saved relabels the view's pane at once.
    answers.Then([&](QWidget* modal) {
        auto* dialog = dynamic_cast<UnitsDialogWindow*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        const int row = RowOf(dialog, 7);
        ASSERT_GE(row, 0);
        EXPECT_EQ(dialog->Table()->item(row, 1)->text(), U("м3/ч"));
        EXPECT_EQ(dialog->DayStart()->text(), U("10"));
        dialog->Table()->item(row, 1)->setText(U("л/с"));
        dialog->SaveButton()->click();
    });
    // The view's Units button opens the same dialog. The answer queued just above is taken by the
    // same timer.
    view->Button(flowarc::ViewCommand::Units)->click();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(flowarc::ParseUnitsText(ReadFileBytes(file)).units.at(7).Name(), "л/с");
    ASSERT_FALSE(view->Screen().Layout().plot.model.panes.empty());
    // The pane's label is checked against the newly saved unit without reopening the view.
    EXPECT_EQ(view->Screen().Layout().plot.model.panes[0].label, "Расход, л/с");

    // Cancelled: the file as it was.
    const std::string before = ReadFileBytes(file);
    answers.Then([&](QWidget* modal) {
        auto* dialog = dynamic_cast<UnitsDialogWindow*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->Table()->item(RowOf(dialog, 7), 1)->setText(U("т/сут"));
        dialog->reject();
    });
    form.UnitsAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(ReadFileBytes(file), before);
    view->close();
}

TEST_F(Window, ViewCommandOpensAViewWindowOfTheChosenArchiveAndWritesNothing) {
    WriteFileBytes(dir / "arch.bin", SmallArchive());
    ModalAnswers answers;
    answers.Then(AcceptPath(dir / "arch.bin"));
    form.ViewArchiveAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    const QList<ArchiveViewWindow*> views = form.findChildren<ArchiveViewWindow*>();
    ASSERT_EQ(views.size(), 1);
    ArchiveViewWindow* view = views.first();
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->isWindow());
    EXPECT_EQ(view->windowTitle(), U("arch.bin — Просмотр архивного файла"));
    // Both frames of the small archive are at one time: the view says so.
    ASSERT_TRUE(view->View().Problem());
    // Frames recorded at one moment make the view report a problem rather than plot.
    EXPECT_NE(view->View().Problem()->find("записаны в один момент"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));
    // The window goes once closed.
    view->close();
    // Deferred deletions are delivered now, so a window deleted on close is gone before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.findChildren<ArchiveViewWindow*>().isEmpty());
}

TEST_F(Window, FontsAndColoursOfTheDesign) {
    const QFontInfo formFont(form.Client->font());
    EXPECT_EQ(formFont.family(), "Liberation Sans") << "the setup installs fonts-liberation";
    EXPECT_EQ(formFont.pixelSize(), 11);
    for (QLabel* label : {form.Label1, form.Label2, form.Label3}) {
        const QFontInfo labelFont(label->font());
        EXPECT_EQ(labelFont.family(), "Liberation Sans");
        EXPECT_EQ(labelFont.pixelSize(), 19);
    }
    const QImage client = form.Client->grab().toImage();
    // A pixel just inside the bottom-right corner must be the palette's button colour, not the
    // window colour.
    EXPECT_EQ(client.pixelColor(client.width() - 2, client.height() - 2), form.palette().color(QPalette::Button));
}

TEST_F(Window, PhotographIsDrawnUnscaledFromTheTopLeftAndClipped) {
    const QPixmap shown = form.Image1->pixmap();
    ASSERT_FALSE(shown.isNull());
    // The picture is 530 × 440 inside a 705 × 385 area, so it is shown unscaled and cut off at the
    // bottom.
    EXPECT_EQ(shown.size(), QSize(530, 440));
    const QImage area = form.Image1->grab().toImage();
    ASSERT_EQ(area.size(), QSize(705, 385));
    const QImage picture = shown.toImage();
    // The last sampled point, 529,384, is the last pixel both the picture and the area hold.
    for (const QPoint p : {QPoint(0, 0), QPoint(265, 120), QPoint(529, 384)}) {
        EXPECT_EQ(area.pixelColor(p), picture.pixelColor(p)) << p.x() << "," << p.y();
    }
    // Right of the picture the form's background shows.
    EXPECT_EQ(area.pixelColor(600, 100), form.palette().color(QPalette::Window));
}

// Empty bytes, plain text, half a JPEG, and a JPEG whose tail is replaced by filler. The form
// starts with a decoded photograph, so each case also shows that a failure clears the previous
// picture.
TEST_F(Window, PictureThatFailsToDecodeLeavesTheAreaEmpty) {
    QFile file(":/flow_meter.jpg");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray jpeg = file.readAll();
    const QByteArray bad[] = {QByteArray(), QByteArray("not a picture"), jpeg.left(jpeg.size() / 2),
                              jpeg.left(400) + QByteArray(jpeg.size() - 400, '\x55')};
    for (const QByteArray& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        EXPECT_TRUE(DecodeJpeg(bytes).isNull());
        form.ShowPhotograph(bytes);
        EXPECT_TRUE(form.Image1->pixmap().isNull());
        EXPECT_EQ(form.Image1->grab().toImage().pixelColor(10, 10), form.palette().color(QPalette::Window));
    }
    // A good picture after the failures is shown again at its full size.
    form.ShowPhotograph(jpeg);
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(530, 440));
}

TEST_F(Window, UnsupportedArchiveShowsTheWarningAndWritesNothing) {
    // An archive of kind 'K' is refused with a warning, writes no table and never shows the
    // progress panel.
    WriteFileBytes(dir / "other.bin", SmallArchive('K'));
    BoxSeen box;
    ModalAnswers answers;
    answers.Then(AcceptPath(dir / "other.bin"));
    answers.Then(PressOk(box));
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_EQ(box.text, U("Архив не поддерживается этой программой"));
    EXPECT_EQ(box.caption, U("Обработать невозможно!"));
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
    EXPECT_FALSE(form.Panel1->isVisible());
}

TEST_F(Window, FailuresOfTheRunAreWarnings) {
    WriteFileBytes(dir / "table.txt", SmallArchive());
    const std::string missing = dir / "missing.bin";
    struct Case {
        std::string path;
        std::string textStart;
    };
    // A missing path, and a table file chosen as an archive. The table's name would be the chosen
    // file itself, so it must remain unchanged.
    const Case cases[] = {
        // A name that does not exist is accepted by the dialog and reported by the run.
        {missing, "Не удалось открыть архивный файл \"" + missing + "\": "},
        {dir / "table.txt", flowarc::TableIsArchiveText(dir / "table.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BoxSeen box;
        ModalAnswers answers;
        answers.Then(AcceptPath(c.path));
        answers.Then(PressOk(box));
        ChooseMenuCommand();
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(box.text.startsWith(QString::fromStdString(c.textStart))) << box.text.toStdString();
        EXPECT_EQ(box.caption, U("Обработать невозможно!"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttonCount, 1);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "table.txt"), SmallArchive());
}

// Two cancels in a row still offer the last accepted path. The folder holds only the archive
// afterwards.
TEST_F(Window, CancelledDialogDoesNothingAndTheNextOffersTheLastPath) {
    const std::string archive = dir / "other.bin";
    WriteFileBytes(archive, SmallArchive('K'));
    BoxSeen box;
    QStringList offeredAfterCancel, offeredNext;
    ModalAnswers answers;
    answers.Then(AcceptPath(archive));
    answers.Then(PressOk(box));
    ChooseMenuCommand();
    answers.Then(Cancel(&offeredAfterCancel));
    ChooseMenuCommand();
    answers.Then(Cancel(&offeredNext));
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_EQ(offeredAfterCancel, QStringList{QString::fromStdString(archive)});
    EXPECT_EQ(offeredNext, QStringList{QString::fromStdString(archive)});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A drop as Qt delivers it: the enter, then the drop, both to the form.
bool DropFiles(MainWindow& form, const QList<QUrl>& urls) {
    // Lives on the stack until both events have been handled.
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(100, 100);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

// Lets the queued run start and end.
void RunQueued(const std::function<bool()>& done) {
    // Up to 2000 rounds of 5 ms, about 10 s, ending early once done holds. A timeout does not fail
    // here; the checks that follow do.
    for (int i = 0; i < 2000 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(Window, DroppedArchiveIsConvertedAndOfferedByTheDialogNext) {
    const std::string archive = dir / "dropped.bin";
    WriteFileBytes(archive, SmallArchive());
    // A web address is refused at the enter event.
    EXPECT_FALSE(DropFiles(form, {QUrl("https://example.com/a.bin")}));
    ASSERT_TRUE(DropFiles(form, {QUrl::fromLocalFile(QString::fromStdString(archive))}));
    // Waits until the table exists and the presenter has finished.
    RunQueued([&] { return std::filesystem::exists(dir / "dropped.txt") && !form.Presenter().Running(); });
    EXPECT_TRUE(SameTable(ReadFileBytes(dir / "dropped.txt"), CoreTable(archive)));
    EXPECT_FALSE(form.Panel1->isVisible());

    QStringList offered;
    ModalAnswers answers;
    answers.Then(Cancel(&offered));
    ChooseMenuCommand();
    // A drop also sets the path the dialog offers next.
    EXPECT_EQ(offered, QStringList{QString::fromStdString(archive)});
}

TEST_F(Window, ArchiveNamedAtStartIsConvertedOnceTheWindowIsUp) {
    const std::string archive = dir / "started.bin";
    WriteFileBytes(archive, SmallArchive('K'));
    BoxSeen box;
    ModalAnswers answers;
    answers.Then(PressOk(box));
    // Only queues the run; the run's message box is answered once the event loop turns.
    form.OpenArchiveFile(QString::fromStdString(archive));
    EXPECT_FALSE(form.Presenter().Running()) << "the run waits for the event loop";
    RunQueued([&] { return answers.AllAnswered(); });
    EXPECT_EQ(box.text, U("Архив не поддерживается этой программой"));
    EXPECT_FALSE(std::filesystem::exists(dir / "started.txt"));
}

// The window caption, expected as the title of the report box.
const QString ReportCaption = QString::fromUtf8("Разбор архивного файла  V003");

// Each case types names into one dialog and expects a single report. Failures are listed after the
// count in the order typed, with the singular or plural form of the count's words.
TEST_F(Window, DialogAnsweredWithSeveralArchivesConvertsEachAndEndsInOneReport) {
    for (const char* name : {"a.bin", "b.bin"}) WriteFileBytes(dir / name, SmallArchive());
    WriteFileBytes(dir / "other.bin", SmallArchive('K'));
    const std::string a = dir / "a.bin", b = dir / "b.bin", other = dir / "other.bin", missing = dir / "missing.bin";
    const std::string unsupported = " — Архив не поддерживается этой программой";
    const std::string unreadable =
        " — Не удалось открыть архивный файл \"" + missing + "\": нет такого файла или папки";
    struct Case {
        const char* what;
        std::vector<std::string> typed;
        std::string folder;
        QMessageBox::Icon icon;
        std::string text;
    };
    const Case cases[] = {
        {"all converted", {a, b}, {}, QMessageBox::Information, "Преобразовано архивов: 2 из 2"},
        {"in the dialog's folder", {"b.bin", "a.bin"}, dir.path().string(), QMessageBox::Information,
         "Преобразовано архивов: 2 из 2"},
        {"with failures", {other, a, missing}, {}, QMessageBox::Warning,
         "Преобразовано архивов: 1 из 3\n\nНе преобразованы 2 архива:\n" + other + unsupported + "\n" + missing +
             unreadable},
        {"a missing one in the dialog's folder", {"missing.bin", "b.bin"}, dir.path().string(),
         QMessageBox::Warning, "Преобразовано архивов: 1 из 2\n\nНе преобразован 1 архив:\n" + missing + unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases' tables are removed, so each case checks its own output.
        for (const char* table : {"a.txt", "b.txt"}) std::filesystem::remove(dir / table);
        std::vector<int> panelsShownFor;
        QString lastLabel2;
        ModalAnswers answers([&] {
            if (form.Panel1->isVisible() && form.Label2->text() != lastLabel2) {
                lastLabel2 = form.Label2->text();
                panelsShownFor.push_back(1);
            }
        });
        BoxSeen box;
        answers.Then(AcceptPaths(c.typed, c.folder));
        answers.Then(PressOk(box));
        ChooseMenuCommand();
        EXPECT_TRUE(answers.AllAnswered());
        // No warning box of its own for any failure: the report is the only box.
        EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
        EXPECT_EQ(box.caption, ReportCaption);
        EXPECT_EQ(box.icon, c.icon);
        EXPECT_EQ(box.text, QString::fromStdString(c.text));
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(box.buttonCount, 1);
        for (const std::string& typed : c.typed) {
            // Relative names are joined with the folder the dialog was pointed at.
            const std::string archive = c.folder.empty() ? typed : dir / typed;
            if (archive != a && archive != b) continue;
            // Drops the four characters of ".bin" and adds ".txt": dir/a.bin gives dir/a.txt.
            const std::string table = archive.substr(0, archive.size() - 4) + ".txt";
            EXPECT_TRUE(SameTable(ReadFileBytes(table), CoreTable(archive))) << table;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
        EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
        EXPECT_FALSE(form.Panel1->isVisible());
        EXPECT_TRUE(form.OpenArchiveAction->isEnabled());
    }
    // The dialog offers the last archive of the last command next.
    QStringList offered;
    ModalAnswers answers;
    answers.Then(Cancel(&offered));
    ChooseMenuCommand();
    // The last case typed missing.bin and then b.bin, so b.bin is offered.
    EXPECT_EQ(offered, QStringList{QString::fromStdString(b)});
}

TEST_F(Window, SeveralArchivesDroppedOrNamedAtStartAreConvertedInTurnAndReported) {
    const std::string a = dir / "a.bin", b = dir / "b.bin", other = dir / "other.bin";
    WriteFileBytes(a, SmallArchive());
    WriteFileBytes(b, SmallArchive());
    WriteFileBytes(other, SmallArchive('K'));
    // The web address in the drop is not counted: three archives, of which one is refused.
    const QString expected = QString::fromStdString("Преобразовано архивов: 2 из 3\n\nНе преобразован 1 архив:\n" +
                                                    other + " — Архив не поддерживается этой программой");
    const std::function<void()> ways[] = {
        [&] {
            // A web address among the files is left out.
            ASSERT_TRUE(DropFiles(form, {QUrl::fromLocalFile(QString::fromStdString(a)),
                                         QUrl("https://example.com/c.bin"),
                                         QUrl::fromLocalFile(QString::fromStdString(other)),
                                         QUrl::fromLocalFile(QString::fromStdString(b))}));
        },
        [&] { form.OpenArchiveFiles({QString::fromStdString(a), QString::fromStdString(other), QString::fromStdString(b)}); },
    };
    for (const auto& way : ways) {
        for (const char* table : {"a.txt", "b.txt"}) std::filesystem::remove(dir / table);
        BoxSeen box;
        ModalAnswers answers;
        answers.Then(PressOk(box));
        way();
        // Both ways only queue the run.
        EXPECT_FALSE(form.Presenter().Running()) << "the run waits for the event loop";
        RunQueued([&] { return answers.AllAnswered() && !form.Presenter().Running(); });
        EXPECT_TRUE(answers.AllAnswered());
        EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
        EXPECT_EQ(box.caption, ReportCaption);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.text, expected);
        EXPECT_TRUE(SameTable(ReadFileBytes(dir / "a.txt"), CoreTable(a)));
        EXPECT_TRUE(SameTable(ReadFileBytes(dir / "b.txt"), CoreTable(b)));
        EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
        QStringList offered;
        answers.Then(Cancel(&offered));
        ChooseMenuCommand();
        EXPECT_EQ(offered, QStringList{QString::fromStdString(b)});
    }
}

// Closing while the panel is shown lets a.bin's table finish, writes no b.txt, and opens no report
// box. No box answer is queued, so a report would show up as unexpected.
TEST_F(Window, CloseDuringARunOfSeveralEndsItAfterTheCurrentTableWithNoReport) {
    const std::string a = dir / "a.bin", b = dir / "b.bin";
    WriteFileBytes(a, SmallArchive());
    WriteFileBytes(b, SmallArchive());
    bool closeRequested = false;
    ModalAnswers answers([&] {
        if (form.Panel1->isVisible() && !closeRequested) {
            closeRequested = true;
            form.close();
        }
    });
    answers.Then(AcceptPaths({a, b}));
    ChooseMenuCommand();
    EXPECT_TRUE(closeRequested);
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(SameTable(ReadFileBytes(dir / "a.txt"), CoreTable(a)));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));
}

TEST_F(Window, ViewCommandOpensAViewWindowOfEachChosenArchive) {
    WriteFileBytes(dir / "a.bin", SmallArchive());
    WriteFileBytes(dir / "b.bin", SmallArchive());
    ModalAnswers answers;
    answers.Then(AcceptPaths({dir / "a.bin", dir / "b.bin"}));
    form.ViewArchiveAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    QStringList titles;
    for (ArchiveViewWindow* view : form.findChildren<ArchiveViewWindow*>()) {
        EXPECT_TRUE(view->isVisible());
        titles << view->windowTitle();
    }
    titles.sort();
    EXPECT_EQ(titles, (QStringList{U("a.bin — Просмотр архивного файла"), U("b.bin — Просмотр архивного файла")}));
    // Only the two archives remain: viewing writes nothing.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

TEST_F(Window, DialogTakesSeveralFilesAndAnyNameWithNoFilterOrSuffix) {
    // Names that do not exist are taken all the same (FailuresOfTheRunAreWarnings).
    EXPECT_EQ(form.OpenDialog1->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(form.OpenDialog1->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_FALSE(form.OpenDialog1->testOption(QFileDialog::ReadOnly));
    EXPECT_TRUE(form.OpenDialog1->defaultSuffix().isEmpty());
    EXPECT_LE(form.OpenDialog1->nameFilters().size(), 1);
}

// The dialog's file list: the size it holds for the file once it has listed
// it, or -1 when it has not listed it within a few seconds.
qint64 ListedSize(QFileDialog* dialog, const QString& file, qint64 expected) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model) return -1;
    qint64 listed = -1;
    for (int i = 0; i < 500; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const QModelIndex index = model->index(file);
        if (!index.isValid()) continue;
        listed = model->size(index);
        if (listed == expected) break;
    }
    return listed;
}

// The second dialog must show the table at its new size, not a size cached when the first dialog
// listed the folder.
TEST_F(Window, DialogOpenedAgainListsTheTableJustWrittenAtItsSize) {
    const std::string archive = dir / "arch.bin";
    WriteFileBytes(archive, SmallArchive());
    const QString table = QString::fromStdString(dir / "arch.txt");
    qint64 listedBefore = -2, listedAfter = -2, written = -1;
    ModalAnswers answers;
    // The first dialog lists the folder before the table is there.
    answers.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Points the dialog at the folder, so its model lists the archive.
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        listedBefore = ListedSize(dialog, QString::fromStdString(archive), static_cast<qint64>(SmallArchive().size()));
        // Runs AcceptPath's answer directly on the same dialog.
        AcceptPath(archive)(modal);
    });
    ChooseMenuCommand();
    ASSERT_TRUE(std::filesystem::exists(table.toStdString()));
    written = static_cast<qint64>(std::filesystem::file_size(table.toStdString()));
    ASSERT_GT(written, 0);
    answers.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        listedAfter = ListedSize(dialog, table, written);
        dialog->reject();
    });
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_EQ(listedBefore, static_cast<qint64>(SmallArchive().size()));
    EXPECT_EQ(listedAfter, written);
}

// Qt's own texts in the system's language. ctest runs these under
// LANG=ru_RU.UTF-8 (window_qt_texts_russian); under another language they skip.
class RussianWindow : public Window {
protected:
    // Both skip checks come before Window::SetUp, so a skipped test never shows the form.
    void SetUp() override {
        if (QLocale::system().language() != QLocale::Russian) {
            GTEST_SKIP() << "the system's language is not Russian: run under LANG=ru_RU.UTF-8";
        }
        const QString catalog = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm";
        if (!QFile::exists(catalog)) {
            GTEST_SKIP() << "no " << catalog.toStdString()
                         << ": Qt's translations are not installed (Debian: qt6-translations-l10n)";
        }
        Window::SetUp();
    }
};

// True when any character is in the Cyrillic script.
bool Cyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

TEST_F(RussianWindow, FileDialogsLabelsAndButtonsAreRussian) {
    struct Seen {
        const char* english;
        QString shown;
    };
    std::vector<Seen> seen;
    ModalAnswers answers;
    answers.Then([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        const auto label = [dialog](const char* name) {
            auto* widget = dialog->findChild<QLabel*>(name);
            return widget ? widget->text() : QString("<no %1>").arg(name);
        };
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        auto* model = dialog->findChild<QFileSystemModel*>();
        ASSERT_NE(model, nullptr);
        // Pairs each source text with what the dialog shows, so a failure names the untranslated
        // one.
        seen = {
            {"Open", dialog->windowTitle()},
            {"Look in:", label("lookInLabel")},
            {"File &name:", label("fileNameLabel")},
            {"Files of type:", label("fileTypeLabel")},
            {"All Files (*)", types->itemText(0)},
            {"&Open", buttons->button(QDialogButtonBox::Open) ? buttons->button(QDialogButtonBox::Open)->text()
                                                               : "<no Open button>"},
            {"&Cancel", buttons->button(QDialogButtonBox::Cancel)
                            ? buttons->button(QDialogButtonBox::Cancel)->text()
                            : "<no Cancel button>"},
            {"Name", model->headerData(0, Qt::Horizontal).toString()},
            {"Size", model->headerData(1, Qt::Horizontal).toString()},
            {"Date Modified", model->headerData(3, Qt::Horizontal).toString()},
        };
        dialog->reject();
    });
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen) {
        EXPECT_TRUE(Cyrillic(s.shown)) << s.english << " is shown as " << s.shown.toStdString();
        // Mnemonic markers are stripped first, so "&Open" shown as "Open" still counts as
        // untranslated.
        EXPECT_NE(QString(s.shown).remove('&'), QString(s.english).remove('&')) << s.english;
    }
}

// What the form shows while a run is in progress, sampled from its event loop.
struct RunSamples {
    // taken counts the samples made while the panel was visible. percentages keeps each change of
    // Label3's text, without repeats.
    int taken = 0;
    bool panelShown = false;
    bool commandEnabled = false;
    bool formShown = true;
    QStringList percentages;
};

TEST_F(Window, ExportWritesTheCoresTableWithTheCommandOffAndHidesThePanel) {
    const std::string archive = dir / "arch.bin";
    WriteFileBytes(archive, SmallArchive());
    RunSamples during;
    bool secondDialogAttempted = false;
    ModalAnswers answers([&] {
        if (!form.Panel1->isVisible()) return;
        ++during.taken;
        during.panelShown = true;
        // ORed over every sample, so a single enabled moment fails the test.
        during.commandEnabled |= form.OpenArchiveAction->isEnabled() || form.ViewArchiveAction->isEnabled();
        if (during.percentages.isEmpty() || during.percentages.back() != form.Label3->text()) {
            during.percentages << form.Label3->text();
        }
        if (!secondDialogAttempted) {
            // A second run from inside this one's progress report must not start.
            secondDialogAttempted = true;
            // Queued, so that a dialog it wrongly opened would meet the answering timer.
            QMetaObject::invokeMethod(form.OpenArchiveAction, &QAction::trigger, Qt::QueuedConnection);
            QMetaObject::invokeMethod(form.ViewArchiveAction, &QAction::trigger, Qt::QueuedConnection);
        }
    });
    answers.Then(AcceptPath(archive));
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_TRUE(SameTable(ReadFileBytes(dir / "arch.txt"), CoreTable(archive)));
    EXPECT_GT(during.taken, 0);
    EXPECT_FALSE(during.commandEnabled);
    // The figure stops short of 100%; the run ends at 99% with a full bar of 416 px.
    EXPECT_FALSE(during.percentages.contains("100%"));
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_TRUE(form.OpenArchiveAction->isEnabled());
    EXPECT_TRUE(form.ViewArchiveAction->isEnabled());
    // The queued Open and View triggers must have opened no dialog and no view window.
    EXPECT_TRUE(form.findChildren<ArchiveViewWindow*>().isEmpty());
    EXPECT_EQ(form.Label3->text(), "99%");
    EXPECT_EQ(form.Panel3->width(), 416);
}

// The workbook command writes arch.xlsx and no text table. A .xlsx file is a zip archive, so it
// starts with "PK".
TEST_F(Window, ExcelCommandWritesTheWorkbookWithItsOwnTextsAndRemembersItsOwnPath) {
    const std::string archive = dir / "arch.bin", other = dir / "other.bin";
    WriteFileBytes(archive, SmallArchive());
    WriteFileBytes(other, SmallArchive());
    QStringList label1, label2;
    bool commandsEnabled = false;
    ModalAnswers answers([&] {
        if (!form.Panel1->isVisible()) return;
        if (label1.isEmpty() || label1.back() != form.Label1->text()) label1 << form.Label1->text();
        if (label2.isEmpty() || label2.back() != form.Label2->text()) label2 << form.Label2->text();
        commandsEnabled |= form.OpenArchiveAction->isEnabled() || form.ExportExcelAction->isEnabled();
    });
    answers.Then(AcceptPath(archive));
    form.ExportExcelAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_TRUE(answers.Unexpected().isEmpty()) << answers.Unexpected().join("; ").toStdString();
    EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));
    ASSERT_FALSE(label1.isEmpty());
    EXPECT_EQ(label1.front(), U("Идет формирование файла Excel"));
    EXPECT_EQ(label2, QStringList{U("Имя файла Excel: ") + QString::fromStdString(dir / "arch.xlsx")});
    EXPECT_FALSE(commandsEnabled);
    EXPECT_FALSE(form.Panel1->isVisible());

    // Each command's dialog offers the archive that command last took.
    QStringList offeredByOpen, offeredByExcel;
    // Open takes other.bin, then the workbook command offers its own last path, archive. Open then
    // offers other.bin.
    answers.Then(AcceptPath(other));
    ChooseMenuCommand();
    answers.Then(Cancel(&offeredByExcel));
    form.ExportExcelAction->trigger();
    answers.Then(Cancel(&offeredByOpen));
    ChooseMenuCommand();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(offeredByExcel, QStringList{QString::fromStdString(archive)});
    EXPECT_EQ(offeredByOpen, QStringList{QString::fromStdString(other)});
}

// The first sample requests the close. Later samples check that the form stays visible until the
// run ends.
TEST_F(Window, CloseDuringAnExportTakesEffectOnceTheTableIsComplete) {
    const std::string archive = dir / "arch.bin";
    WriteFileBytes(archive, SmallArchive());
    const std::string expected = CoreTable(archive);
    bool closeRequested = false;
    bool shownAfterRequest = true;
    ModalAnswers answers([&] {
        if (!form.Panel1->isVisible()) return;
        if (!closeRequested) {
            closeRequested = true;
            form.close();
        } else {
            shownAfterRequest &= form.isVisible();
        }
    });
    // Reads the table when the form first hides. A table written in full before the hide equals
    // the core's table.
    struct TableAtHide : QObject {
        std::string path, table;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Hide && table.empty()) table = ReadFileBytes(path);
            return false;
        }
    } atHide;
    atHide.path = dir / "arch.txt";
    form.installEventFilter(&atHide);
    answers.Then(AcceptPath(archive));
    ChooseMenuCommand();
    EXPECT_TRUE(closeRequested);
    EXPECT_TRUE(shownAfterRequest);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(SameTable(atHide.table, expected));
    form.removeEventFilter(&atHide);
}

// A path with an ampersand and tags must show verbatim: the label's width is checked against the
// plain text's width.
TEST_F(Window, ProgressLabelsAndBarFollowTheRatio) {
    const std::string textPath = "/data/R&D <b>logs</b>/arch.txt";
    form.Presenter().BeginExport(textPath);
    EXPECT_TRUE(form.Panel1->isVisible());
    EXPECT_EQ(form.Label1->text(), U("Идет формирование текстового файла архива"));
    const QString shownPath = U("Имя текстового файла архива: ") + QString::fromStdString(textPath);
    EXPECT_EQ(form.Label2->text(), shownPath);
    // Shown as it is: neither a mnemonic nor markup takes characters away.
    EXPECT_NEAR(form.Label2->width(), QFontMetrics(form.Label2->font()).horizontalAdvance(shownPath), 1);
    EXPECT_EQ(form.Label3->text(), "0%");
    EXPECT_EQ(form.Panel3->width(), 0);

    struct Case {
        std::uint32_t frame;
        const char* percent;
        int barWidth;
    };
    // Frame, expected percentage and bar width in pixels. 58149 and 58150 share 44% but differ in
    // bar width, so the bar and the figure round separately.
    const Case cases[] = {
        {0, "0%", 0}, {1311, "1%", 4}, {58149, "44%", 184}, {58150, "44%", 185},
        {65535, "49%", 208}, {65536, "50%", 208}, {129761, "99%", 412}, {131070, "99%", 416},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // A display frame after the last drawing: the values reach the widgets at once.
        std::this_thread::sleep_for(DisplayFrame);
        form.Presenter().ReportProgress(flowarc::ProgressRatio(c.frame));
        EXPECT_EQ(form.Label3->text(), c.percent);
        EXPECT_NEAR(form.Label3->width(), QFontMetrics(form.Label3->font()).horizontalAdvance(c.percent), 1);
        EXPECT_EQ(form.Panel3->width(), c.barWidth);
        EXPECT_EQ(form.Panel3->x(), 0);
    }
    // Within a frame of the last drawing they are held; the frame's end shows the last of them.
    form.Presenter().ReportProgress(flowarc::ProgressRatio(1311));
    form.Presenter().ReportProgress(flowarc::ProgressRatio(58150));
    std::this_thread::sleep_for(DisplayFrame);
    form.HandlePendingEvents();
    EXPECT_EQ(form.Label3->text(), "44%");
    EXPECT_EQ(form.Panel3->width(), 185);
    // And the panel's end leaves them there, drawn or not.
    form.Presenter().ReportProgress(flowarc::ProgressRatio(131070));
    form.Presenter().EndExport();
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_EQ(form.Label3->text(), "99%");
    EXPECT_EQ(form.Panel3->width(), 416);
}

// Records the text of a label each time it is painted.
struct PaintedTexts : QObject {
    // Records a label's text each time it is painted, skipping repeats. The filter is removed in
    // the destructor, so the label must outlive this object.
    explicit PaintedTexts(QLabel* watched) : label(watched) { label->installEventFilter(this); }
    ~PaintedTexts() override { label->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != label->text())) {
            texts << label->text();
        }
        return false;
    }
    QLabel* label;
    QStringList texts;
};

TEST_F(Window, PanelIsDrawnWithEachPhasesStatusAndTheFigureNeverGoesBack) {
    const std::string archive = dir / "arch.bin";
    WriteFileBytes(archive, SmallArchive());
    PaintedTexts status(form.Label1), figure(form.Label3);
    ModalAnswers answers;
    answers.Then(AcceptPath(archive));
    form.ExportExcelAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    // The packing follows the rows within a display frame, and handles no
    // events until it ends: its notice must still be drawn before it.
    EXPECT_EQ(status.texts, QStringList({U("Идет формирование файла Excel"), U("Идет упаковка файла Excel")}));
    ASSERT_FALSE(figure.texts.isEmpty());
    int last = -1;
    for (const QString& text : figure.texts) {
        // Drops the trailing '%': "44%" gives 44. Each painted figure must be greater than the one
        // before.
        const int percent = text.chopped(1).toInt();
        EXPECT_GT(percent, last) << text.toStdString();
        last = percent;
    }
}

// Counts the pixels of the percentage's area that are not the bar's colour.
int UncoveredPercentPixels(MainWindow& form) {
    const QImage trough = form.Panel2->grab().toImage();
    // The label's area within the trough, leaving out its 1 px frame.
    const QRect area = form.Label3->geometry() & QRect(1, 1, trough.width() - 2, trough.height() - 2);
    int uncovered = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) uncovered += trough.pixelColor(x, y) != BarColour;
    }
    return uncovered;
}

TEST_F(Window, BarCoversThePercentage) {
    form.Presenter().BeginExport("/data/arch.txt");
    form.Presenter().ReportProgress(0);
    // At 0 the figure must show, with more than 20 pixels not in the bar's colour.
    EXPECT_GT(UncoveredPercentPixels(form), 20) << "the figure is seen while the bar is short";
    form.Presenter().ReportProgress(flowarc::ProgressRatio(131'070));
    // At the last frame the bar covers every pixel of the figure.
    EXPECT_EQ(UncoveredPercentPixels(form), 0);
    form.Presenter().EndExport();
}

// A form whose run fails by an exception half way through the table.
template <typename Thrown>
class FailingForm : public MainWindow {
public:
    // thrown is copied into the form, and a copy is thrown. The exception comes at the first bar
    // width of at least half of Panel2's width.
    explicit FailingForm(Thrown thrown) : thrown_(std::move(thrown)) {}
    void SetBarWidth(int width) override {
        if (width >= Panel2->width() / 2) throw thrown_;
        MainWindow::SetBarWidth(width);
    }

private:
    Thrown thrown_;
};

template <typename Thrown>
void ExpectExceptionBox(Thrown thrown, const QString& expectedText) {
    TempDir dir;
    const std::string archive = dir / "arch.bin";
    WriteFileBytes(archive, SmallArchive());
    FailingForm<Thrown> form(std::move(thrown));
    form.show();
    BoxSeen box;
    ModalAnswers answers;
    answers.Then(AcceptPath(archive));
    answers.Then(PressOk(box));
    form.OpenArchiveAction->trigger();
    EXPECT_TRUE(answers.AllAnswered());
    EXPECT_EQ(box.text, expectedText);
    // The title rule applied to this program's executable name.
    EXPECT_EQ(box.caption, "flowarc_window_tests");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttonCount, 1);
    EXPECT_EQ(box.buttons, QMessageBox::Ok);
    // The program goes on: the window is usable again.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Panel1->isVisible());
    EXPECT_TRUE(form.OpenArchiveAction->isEnabled());
}

TEST(WindowExceptions, ExceptionOutOfTheMenuCommandIsShownAndTheProgramGoesOn) {
    // A message without a final full stop gets one, a message with one is shown as it is, and a
    // thrown int gives an empty text.
    ExpectExceptionBox(std::runtime_error("Нет связи с прибором"), U("Нет связи с прибором."));
    ExpectExceptionBox(std::runtime_error("Сбой."), U("Сбой."));
    ExpectExceptionBox(42, QString());
}

}  // namespace
