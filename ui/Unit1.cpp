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

// Marks a run as in progress: the menu command is off meanwhile, so that no
// second run starts from inside this one's progress reports. Also when the run
// ends by an exception, the panel is hidden and the command given back.
class TForm1::RunInProgress {
public:
    explicit RunInProgress(TForm1& form) : form_(form) {
        form_.running_ = true;
        form_.N2->setEnabled(false);
    }
    ~RunInProgress() {
        form_.Panel1->hide();
        form_.N2->setEnabled(true);
        form_.running_ = false;
        if (form_.closeRequested_) form_.close();
    }
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

private:
    TForm1& form_;
};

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

    QFile photograph(":/flow_meter.jpg");
    ShowPhotograph(photograph.open(QIODevice::ReadOnly) ? photograph.readAll() : QByteArray());
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    setWindowTitle(QString::fromUtf8(flowarc::WindowCaption));
}

void TForm1::N2Click() {
    if (running_) return;
    OpenDialog1->selectFile(fileName_);
    if (OpenDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = OpenDialog1->selectedFiles();
    if (files.isEmpty()) return;
    fileName_ = files.first();
    // The dialog's name completion list may outlive the dialog on a desktop
    // without a window manager; it must not cover the window during the run.
    for (QCompleter* completer : OpenDialog1->findChildren<QCompleter*>()) {
        if (completer->popup()) completer->popup()->hide();
    }
    RunInProgress run(*this);
    converter_.ConvertArchive(QFile::encodeName(fileName_).toStdString(), *this);
}

void TForm1::ShowPhotograph(const QByteArray& jpeg) {
    const QImage picture = DecodeJpeg(jpeg);
    if (picture.isNull()) {
        Image1->clear();
    } else {
        Image1->setPixmap(QPixmap::fromImage(picture));
    }
}

void TForm1::ReportUnsupportedArchive() {
    ShowWarning(QString::fromUtf8(flowarc::UnsupportedArchiveText));
}

void TForm1::ReportFailure(const std::string& message) {
    ShowWarning(QString::fromStdString(message));
}

void TForm1::ShowWarning(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(flowarc::WarningCaption), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::BeginExport(const std::string& textPath) {
    SetLabelText(Label1, QString::fromUtf8(flowarc::ExportStatusText));
    // Plain text: an "&" or a "<" in a path is shown as it is.
    SetLabelText(Label2, QString::fromUtf8(flowarc::ExportFileLabel) + QFile::decodeName(textPath.c_str()));
    SetLabelText(Label3, QStringLiteral("0%"));
    shownPercent_ = 0;
    Panel3->resize(0, Panel3->height());
    Panel1->show();
}

void TForm1::ReportProgress(float ratio) {
    // Only what changed is touched: the figure changes 99 times an export and
    // the bar 416, while this runs 131,071 times.
    const int percent = flowarc::ProgressPercent(ratio);
    if (percent != shownPercent_) {
        shownPercent_ = percent;
        SetLabelText(Label3, QString::number(percent) + QLatin1Char('%'));
    }
    const int width = flowarc::ProgressBarWidth(ratio, Panel2->width());
    if (width != Panel3->width()) Panel3->resize(width, Panel3->height());
    // The run has no thread of its own: the window repaints and takes input here.
    QCoreApplication::processEvents();
}

void TForm1::EndExport() {
    Panel1->hide();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close during a run takes effect once the table is complete.
    if (running_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
