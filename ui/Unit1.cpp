#include "Unit1.h"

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
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>

#include "archive_view_window.h"
#include "exception_box.h"
#include "jpeg_picture.h"
#include "presenter/messages.h"

TForm1* Form1 = nullptr;

namespace {

// uic keeps only the stored size of a main window; the position comes here.
constexpr QPoint StoredPosition(345, 206);

// Metric-close to the design's "MS Sans Serif", and in Debian.
constexpr const char* FormFontFamily = "Liberation Sans";
constexpr int FormFontPixels = 11;
constexpr int LabelFontPixels = 19;

QFont FormFont(int pixels) {
    QFont font(FormFontFamily);
    font.setPixelSize(pixels);
    return font;
}

void SetLabelText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setupUi(this);
    move(StoredPosition);
    // Each size drawn for itself: the title bar, the task bar and the
    // window switcher each take the one nearest theirs.
    QIcon icon(":/flowarc.png");
    for (const char* size : {"16", "48", "256"}) icon.addFile(QString(":/flowarc-%1.png").arg(size));
    setWindowIcon(icon);
    N1->setTitle(QString::fromUtf8(flowarc::MenuFile));
    N2->setText(QString::fromUtf8(flowarc::MenuOpenArchive));
    N3->setText(QString::fromUtf8(flowarc::MenuExportExcel));

    // The form's ground is the system's button face; the bar keeps its stored colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    Client->setFont(FormFont(FormFontPixels));
    for (QLabel* label : {Label1, Label2, Label3}) label->setFont(FormFont(LabelFontPixels));

    OpenDialog1 = MakeOpenDialog();

    setAcceptDrops(true);
    connect(N2, &QAction::triggered, this, [this] { RunHandler(this, [this] { N2Click(); }); });
    connect(N3, &QAction::triggered, this, [this] { RunHandler(this, [this] { N3Click(); }); });
    ViewArchiveAction = N1->addAction(QString::fromUtf8(flowarc::MenuViewArchive));
    ViewArchiveAction->setObjectName("ViewArchiveAction");
    connect(ViewArchiveAction, &QAction::triggered, this, [this] { RunHandler(this, [this] { ViewArchiveClick(); }); });

    QFile photograph(":/flow_meter.jpg");
    ShowPhotograph(photograph.open(QIODevice::ReadOnly) ? photograph.readAll() : QByteArray());
    FormCreate();
}

TForm1::~TForm1() = default;

QFileDialog* TForm1::MakeOpenDialog() {
    auto* dialog = new QFileDialog(this);
    dialog->setObjectName("OpenDialog1");
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is accepted; the run reports it.
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and under a bare X server.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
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

void TForm1::FormCreate() {
    setWindowTitle(QString::fromUtf8(flowarc::WindowCaption));
}

void TForm1::N2Click() { presenter_.ConvertChosenArchive(); }

void TForm1::N3Click() { presenter_.ConvertChosenArchive(flowarc::OutputFormat::Xlsx); }

void TForm1::ViewArchiveClick() { presenter_.ViewChosenArchive(); }

void TForm1::ShowArchiveView(const std::string& archivePath) {
    auto* view = new ArchiveViewWindow(archivePath, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

void TForm1::OpenArchiveFile(const QString& path) {
    // After the drop or the start has returned to the event loop: the run
    // handles events itself, and the sender of a drop waits for its answer.
    QTimer::singleShot(0, this, [this, path] {
        RunHandler(this, [this, &path] {
            if (presenter_.Running()) return;
            fileNames_[flowarc::OutputFormat::Table] = path;
            presenter_.ConvertArchive(QFile::encodeName(path).toStdString());
        });
    });
}

namespace {

// The one local file a drop carries, or nothing.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1) return QString();
    const QUrl url = data->urls().first();
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    draggedFile_ = presenter_.Running() ? QString() : DroppedFile(event->mimeData());
    if (!draggedFile_.isEmpty()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    // The data is asked of the sender again at the drop, and with some senders
    // that second answer is empty; the drag's file cannot have changed since.
    QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) path = draggedFile_;
    draggedFile_.clear();
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    OpenArchiveFile(path);
}

std::optional<std::string> TForm1::ChooseArchive(flowarc::OutputFormat command) {
    // A new dialog each time, with the last one's folder history and view:
    // a dialog's file list keeps each file as it first saw it, and would show
    // the table just written at the size it had when it was created, 0 bytes.
    QFileDialog* previous = OpenDialog1;
    OpenDialog1 = MakeOpenDialog();
    OpenDialog1->restoreState(previous->saveState());
    delete previous;
    QString& fileName = fileNames_[command];
    OpenDialog1->selectFile(fileName);
    if (OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    fileName = files.first();
    // The dialog's name completion list may outlive the dialog on a desktop
    // without a window manager; it must not cover the window during the run.
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>()) {
        if (completer->popup()) completer->popup()->hide();
    }
    return QFile::encodeName(fileName).toStdString();
}

void TForm1::ShowPhotograph(const QByteArray& jpeg) {
    const QImage picture = DecodeJpeg(jpeg);
    if (picture.isNull()) {
        Image1->clear();
    } else {
        Image1->setPixmap(QPixmap::fromImage(picture));
    }
}

void TForm1::ShowWarning(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(flowarc::WarningCaption), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::SetPanelVisible(bool visible) {
    ShowHeldPanelValues();
    panelDrawn_.invalidate();
    Panel1->setVisible(visible);
}

void TForm1::SetLabel(flowarc::PanelLabel label, const std::string& text) {
    HeldPanelValues::Label& held = heldPanel_.labels[static_cast<int>(label)];
    held.text = text;
    held.pending = true;
    // The status line changes as a phase begins, after which the panel may
    // stand still for seconds (a workbook's packing): drawn at the next pass.
    if (label == flowarc::PanelLabel::Label1) panelDrawn_.invalidate();
    if (PanelFrameOver()) ShowHeldPanelValues();
}

int TForm1::TroughWidth() const { return Panel2->width(); }

void TForm1::SetBarWidth(int width) {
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

bool TForm1::PanelFrameOver() const { return !panelDrawn_.isValid() || panelDrawn_.elapsed() >= DisplayFrameMs; }

void TForm1::ShowHeldPanelValues() {
    QLabel* const labels[] = {Label1, Label2, Label3};
    for (int n = 0; n < 3; ++n) {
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
void TForm1::HandlePendingEvents() {
    if (Panel1->isVisible() && PanelFrameOver()) {
        ShowHeldPanelValues();
        panelDrawn_.start();
    }
    QCoreApplication::processEvents();
}

void TForm1::EnableCommands(bool enabled) {
    N2->setEnabled(enabled);
    N3->setEnabled(enabled);
    ViewArchiveAction->setEnabled(enabled);
}

void TForm1::Close() { close(); }

void TForm1::closeEvent(QCloseEvent* event) {
    // A close during a run takes effect once the table is complete.
    if (!presenter_.RequestClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
