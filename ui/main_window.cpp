#include "main_window.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

#include "archive_view_window.h"
#include "exception_box.h"
#include "units_dialog.h"
#include "jpeg_picture.h"
#include "presenter/messages.h"

namespace {

// uic keeps only the stored size of a main window; the position comes here.
constexpr QPoint StoredPosition(345, 206);

// Metric-close to the design's "MS Sans Serif", and in Debian.
constexpr const char* FormFontFamily = "Liberation Sans";
constexpr int FormFontPixels = 11;
constexpr int LabelFontPixels = 19;
constexpr int StatusFontPixels = 13;
constexpr int StatusGap = 12;

QFont FormFont(int pixels) {
    QFont font(FormFontFamily);
    font.setPixelSize(pixels);
    return font;
}

void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

// Qt's dialog taking several files. In this mode it refuses a name that does
// not exist with a box of its own, and leaves one of several typed in quotes
// out without a word: such names are taken here, for the run to report.
class ArchivesDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // The archives of the last accept.
    const QStringList& Chosen() const { return chosen_; }

protected:
    void accept() override {
        QStringList selected;
        for (const QString& file : selectedFiles()) selected << directory().absoluteFilePath(file);
        // Qt's selection holds the names that exist, as paths or, once it has
        // rewritten the name box, as bare names; the typed order is kept.
        chosen_.clear();
        for (const QString& name : QuotedNames()) {
            const QString path = directory().absoluteFilePath(name);
            const auto found = std::find_if(selected.cbegin(), selected.cend(), [&](const QString& file) {
                return file == path || QFileInfo(file).fileName() == name;
            });
            chosen_ << (found == selected.cend() ? path : *found);
        }
        for (const QString& file : selected) {
            if (!chosen_.contains(file)) chosen_ << file;
        }
        const auto missing = [](const QString& file) { return !QFileInfo::exists(file); };
        const auto folder = [](const QString& file) { return QFileInfo(file).isDir(); };
        // A folder is opened by Qt's own accept.
        if (std::any_of(chosen_.cbegin(), chosen_.cend(), missing) &&
            std::none_of(chosen_.cbegin(), chosen_.cend(), folder)) {
            QDialog::accept();
        } else {
            QFileDialog::accept();
        }
    }

private:
    QStringList QuotedNames() const {
        auto* box = findChild<QLineEdit*>("fileNameEdit");
        QStringList names;
        if (!box) return names;
        const QStringList parts = box->text().split(u'"');
        // Every other part is a name, the rest what separates them.
        for (qsizetype i = 1; i + 1 < parts.size(); i += 2) {
            if (!parts[i].isEmpty()) names << parts[i];
        }
        return names;
    }

    QStringList chosen_;
};

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    move(StoredPosition);
    // Each size drawn for itself: the title bar, the task bar and the
    // window switcher each take the one nearest theirs.
    QIcon icon(":/flowarc.png");
    for (const char* size : {"16", "48", "256"}) icon.addFile(QString(":/flowarc-%1.png").arg(size));
    setWindowIcon(icon);
    FileMenu->setTitle(QString::fromUtf8(flowarc::MenuFile));

    // The form's ground is the system's button face; the bar keeps its stored colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    Client->setFont(FormFont(FormFontPixels));
    Label4 = new QLabel(Panel1);
    Label4->setObjectName("Label4");
    Label4->setTextFormat(Qt::PlainText);
    Label4->move(Label2->x(), 2 * Label2->y() - Label1->y());
    for (QLabel* label : {Label1, Label2, Label3, Label4}) label->setFont(FormFont(LabelFontPixels));
    // Below the photograph, in the client's stored height: what the last run wrote.
    StatusLine = new QLabel(Client);
    StatusLine->setObjectName("StatusLine");
    StatusLine->setTextFormat(Qt::PlainText);
    StatusLine->setFont(FormFont(StatusFontPixels));
    StatusLine->setGeometry(Image1->x(), Image1->geometry().bottom() + 1 + StatusGap,
                            Client->minimumWidth() - 2 * Image1->x(), StatusFontPixels * 2);

    OpenDialog1 = MakeOpenDialog();

    setAcceptDrops(true);
    // The form's design has the first two; the rest are made here, in the menu's order.
    for (const flowarc::MenuCommand& c : flowarc::MainMenuCommands) {
        QAction* action = c.command == flowarc::WindowCommand::ConvertArchive ? OpenArchiveAction
                          : c.command == flowarc::WindowCommand::ExportExcel  ? ExportExcelAction
                                                                              : FileMenu->addAction(QString());
        action->setText(QString::fromUtf8(c.text));
        const flowarc::WindowCommand command = c.command;
        connect(action, &QAction::triggered, this, [this, command] { RunHandler(this, [this, command] { presenter_.Run(command); }); });
        commands_[command] = action;
    }
    ViewArchiveAction = commands_.at(flowarc::WindowCommand::ViewArchive);
    ReportAction = commands_.at(flowarc::WindowCommand::Report);
    ReportAction->setObjectName("ReportAction");
    ViewArchiveAction->setObjectName("ViewArchiveAction");
    UnitsAction = commands_.at(flowarc::WindowCommand::Units);
    UnitsAction->setObjectName("UnitsAction");

    QFile photograph(":/flow_meter.jpg");
    ShowPhotograph(photograph.open(QIODevice::ReadOnly) ? photograph.readAll() : QByteArray());
    ShowCaption();
}

MainWindow::~MainWindow() = default;

QFileDialog* MainWindow::MakeOpenDialog() {
    auto* dialog = new ArchivesDialog(this);
    dialog->setObjectName("OpenDialog1");
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // Several archives at once; a name that does not exist is accepted, and
    // the run reports it.
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog behaves the same on every desktop and under a bare X server.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The list's sizes and dates whole, not cut to "41…ты"; no type column,
    // whose "Folder" Qt's Russian translation leaves in English. Widths set
    // once: sized to their contents, the columns would be measured anew at
    // every change of the folder's list.
    dialog->resize(820, 460);
    if (auto* list = dialog->findChild<QTreeView*>("treeView")) {
        list->hideColumn(2);
        const QFontMetrics metrics(list->font());
        list->header()->resizeSection(1, metrics.horizontalAdvance("0000,00 KiB") + 24);
        list->header()->resizeSection(3, metrics.horizontalAdvance("00.00.0000 00:00") + 24);
    }
    return dialog;
}

bool LoadQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QLocale::system(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

void MainWindow::ShowCaption() {
    setWindowTitle(QString::fromUtf8(flowarc::WindowCaption));
}

void MainWindow::ShowArchiveView(const std::string& archivePath) {
    auto* view = new ArchiveViewWindow(archivePath, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

namespace {

std::vector<std::string> EncodedNames(const QStringList& paths) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(paths.size()));
    for (const QString& path : paths) names.push_back(QFile::encodeName(path).toStdString());
    return names;
}

}  // namespace

void MainWindow::OpenArchiveFiles(const QStringList& paths) {
    // After the drop or the start has returned to the event loop: the run
    // handles events itself, and the sender of a drop waits for its answer.
    QTimer::singleShot(0, this, [this, paths] {
        RunHandler(this, [this, &paths] { presenter_.OpenArchives(EncodedNames(paths)); });
    });
}

namespace {

// The local files a drop carries, in its order; anything else is left out.
QStringList DroppedFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) files << url.toLocalFile();
    }
    return files;
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    draggedFiles_ = presenter_.TakesDrops() ? DroppedFiles(event->mimeData()) : QStringList();
    if (!draggedFiles_.isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    // The data is asked of the sender again at the drop, and with some senders
    // that second answer is empty; the drag's files cannot have changed since.
    QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty()) paths = draggedFiles_;
    draggedFiles_.clear();
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    OpenArchiveFiles(paths);
}

std::vector<std::string> MainWindow::ChooseArchives(const std::string& title, const std::string& offered) {
    // A new dialog each time, with the last one's folder history and view:
    // a dialog's file list keeps each file as it first saw it, and would show
    // the table just written at the size it had when it was created, 0 bytes.
    QFileDialog* previous = OpenDialog1;
    OpenDialog1 = MakeOpenDialog();
    OpenDialog1->restoreState(previous->saveState());
    delete previous;
    OpenDialog1->selectFile(QFile::decodeName(QByteArray::fromStdString(offered)));
    OpenDialog1->setWindowTitle(QString::fromStdString(title));
    if (OpenDialog1->exec() != QDialog::Accepted) return {};
    const QStringList files = static_cast<ArchivesDialog*>(OpenDialog1)->Chosen();
    if (files.isEmpty()) return {};
    // The dialog's name completion list may outlive the dialog on a desktop
    // without a window manager; it must not cover the window during the run.
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>()) {
        if (completer->popup()) completer->popup()->hide();
    }
    return EncodedNames(files);
}

void MainWindow::ShowPhotograph(const QByteArray& jpeg) {
    const QImage picture = DecodeJpeg(jpeg);
    if (picture.isNull()) {
        Image1->clear();
    } else {
        Image1->setPixmap(QPixmap::fromImage(picture));
    }
}

void MainWindow::ShowWarning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(flowarc::WarningCaption), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::ShowReport(const std::string& text, bool warning) {
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information,
                    QString::fromUtf8(flowarc::WindowCaption), QString::fromStdString(text), QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void MainWindow::SetPanelVisible(bool visible) {
    ShowHeldPanelValues();
    panelDrawn_.invalidate();
    Panel1->setVisible(visible);
}

void MainWindow::SetLabel(flowarc::PanelLabel label, const std::string& text) {
    HeldPanelValues::Label& held = heldPanel_.labels[static_cast<int>(label)];
    held.text = text;
    held.pending = true;
    // The status line changes as a phase begins, after which the panel may
    // stand still for seconds (a workbook's packing): drawn at the next pass.
    if (label == flowarc::PanelLabel::Status) panelDrawn_.invalidate();
    if (PanelFrameOver()) ShowHeldPanelValues();
}

int MainWindow::TroughWidth() const { return Panel2->width(); }

void MainWindow::SetStatus(const std::string& text) {
    // The folder is the part a long path would lose: cut in the middle.
    StatusLine->setText(StatusLine->fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideMiddle,
                                                             StatusLine->width()));
    StatusLine->setToolTip(QString::fromStdString(text));
}

void MainWindow::SetBarWidth(int width) {
    heldPanel_.barWidth = width;
    heldPanel_.barPending = true;
    if (PanelFrameOver()) ShowHeldPanelValues();
}

// Input is taken at every pass, the panel drawn at most once a display frame:
// each of Qt's flushes to an X server costs a round trip, some 50 µs here,
// which over 517 passes would cost the export several times its own time,
// and a screen shows no more than its frames anyway. Values set within a
// frame of the last drawing are held, the last of each, and given to the
// widgets when the frame is over: laying out a label's text costs more than
// the pass itself, and no screen would show the values in between.
constexpr qint64 DisplayFrameMs = 16;

bool MainWindow::PanelFrameOver() const { return !panelDrawn_.isValid() || panelDrawn_.elapsed() >= DisplayFrameMs; }

void MainWindow::ShowHeldPanelValues() {
    QLabel* const labels[] = {Label1, Label2, Label3, Label4};
    for (int n = 0; n < 4; ++n) {
        HeldPanelValues::Label& held = heldPanel_.labels[n];
        if (!held.pending) continue;
        held.pending = false;
        // Plain text: an "&" or a "<" in a path is shown as it is.
        SetLabelText(labels[n], QString::fromStdString(held.text));
    }
    if (heldPanel_.barPending) {
        heldPanel_.barPending = false;
        Panel3->resize(heldPanel_.barWidth, Panel3->height());
    }
}

// The run has no thread of its own: the window repaints and takes input here.
void MainWindow::HandlePendingEvents() {
    if (Panel1->isVisible() && PanelFrameOver()) {
        ShowHeldPanelValues();
        panelDrawn_.start();
    }
    QCoreApplication::processEvents();
}

void MainWindow::CommandsChanged() {
    for (const auto& [command, action] : commands_) action->setEnabled(presenter_.CommandEnabled(command));
}

void MainWindow::ShowUnitsDialog() { RunUnitsDialog(this); }

void MainWindow::Close() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close during a run takes effect once the table is complete.
    if (!presenter_.RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
