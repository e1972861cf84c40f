#pragma once

#include <QMainWindow>
#include <QString>

#include "conversion_run.h"
#include "ui_Unit1.h"

class QCloseEvent;
class QFileDialog;

// The main window: the photograph, the menu command that converts an archive,
// and the progress panel. It is the view of every conversion run.
class TForm1 : public QMainWindow, public Ui::TForm1, public flowarc::ConversionView {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    // "Файл" -> "Открыть архивный файл".
    void N2Click();

    // A picture that fails to decode leaves the image area empty.
    void ShowPhotograph(const QByteArray& jpeg);

    void ReportUnsupportedArchive() override;
    void BeginExport(const std::string& textPath) override;
    void ReportProgress(float ratio) override;
    void EndExport() override;
    void ReportFailure(const std::string& message) override;

    // Made in code: Designer has no file dialog component.
    QFileDialog* OpenDialog1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class RunInProgress;
    void ShowWarning(const QString& text);

    flowarc::ArchiveConverter converter_;
    // The dialog's file name: offered again by the next dialog, kept when it is cancelled.
    QString fileName_;
    bool running_ = false;
    bool closeRequested_ = false;
    int shownPercent_ = -1;  // the figure Label3 shows
};

// The one main window, from start-up to exit.
extern TForm1* Form1;
