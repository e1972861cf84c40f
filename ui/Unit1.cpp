#include "Unit1.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>

#include "archive_view_window.h"
#include "exception_box.h"
#include "jpeg_picture.h"
#include "messages.h"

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
    setWindowIcon(QIcon(":/flowarc.png"));
    N1->setTitle(QString::fromUtf8(flowarc::MenuFile));
    N2->setText(QString::fromUtf8(flowarc::MenuOpenArchive));

    // The form's ground is the system's button face; the bar keeps its stored colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    Client->setFont(FormFont(FormFontPixels));
    for (QLabel* label : {Label1, Label2, Label3}) label->setFont(FormFont(LabelFontPixels));

    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setObjectName("OpenDialog1");
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist is accepted; the run reports it.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog behaves the same on every desktop and under a bare X server.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);

    connect(N2, &QAction::triggered, this, [this] { RunHandler(this, [this] { N2Click(); }); });
    ViewArchiveAction = N1->addAction(QString::fromUtf8(flowarc::MenuViewArchive));
    ViewArchiveAction->setObjectName("ViewArchiveAction");
    connect(ViewArchiveAction, &QAction::triggered, this, [this] { RunHandler(this, [this] { ViewArchiveClick(); }); });

    QFile photograph(":/flow_meter.jpg");
    ShowPhotograph(photograph.open(QIODevice::ReadOnly) ? photograph.readAll() : QByteArray());
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    setWindowTitle(QString::fromUtf8(flowarc::WindowCaption));
}

void TForm1::N2Click() { presenter_.ConvertChosenArchive(); }

void TForm1::ViewArchiveClick() { presenter_.ViewChosenArchive(); }

void TForm1::ShowArchiveView(const std::string& archivePath) {
    auto* view = new ArchiveViewWindow(archivePath, this);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
}

std::optional<std::string> TForm1::ChooseArchive() {
    OpenDialog1->selectFile(fileName_);
    if (OpenDialog1->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    fileName_ = files.first();
    // The dialog's name completion list may outlive the dialog on a desktop
    // without a window manager; it must not cover the window during the run.
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>()) {
        if (completer->popup()) completer->popup()->hide();
    }
    return QFile::encodeName(fileName_).toStdString();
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

void TForm1::SetPanelVisible(bool visible) { Panel1->setVisible(visible); }

void TForm1::SetLabel(flowarc::PanelLabel label, const std::string& text) {
    QLabel* const labels[] = {Label1, Label2, Label3};
    // Plain text: an "&" or a "<" in a path is shown as it is.
    SetLabelText(labels[static_cast<int>(label)], QString::fromStdString(text));
}

int TForm1::TroughWidth() const { return Panel2->width(); }

void TForm1::SetBarWidth(int width) { Panel3->resize(width, Panel3->height()); }

// The run has no thread of its own: the window repaints and takes input here.
void TForm1::HandlePendingEvents() { QCoreApplication::processEvents(); }

void TForm1::EnableCommands(bool enabled) {
    N2->setEnabled(enabled);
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
