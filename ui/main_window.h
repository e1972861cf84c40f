#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

#include "presenter/window_presenter.h"
#include "ui_main_window.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFileDialog;

// The main window: the photograph, the menu of the presenter's commands,
// and the progress panel, drawn with Qt for the presenter that runs them.
class MainWindow : public QMainWindow, public Ui::MainWindowForm, public flowarc::WindowSurface {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void ShowCaption();
    // Archives dropped on the window or named on the program's command line,
    // handed to the presenter once the event loop has them.
    void OpenArchiveFiles(const QStringList& paths);
    void OpenArchiveFile(const QString& path) { OpenArchiveFiles({path}); }

    // A picture that fails to decode leaves the image area empty.
    void ShowPhotograph(const QByteArray& jpeg);

    // The view of every conversion run.
    flowarc::WindowPresenter& Presenter() { return presenter_; }

    std::vector<std::string> ChooseArchives(const std::string& title, const std::string& offered) override;
    void SetPanelVisible(bool visible) override;
    void SetLabel(flowarc::PanelLabel label, const std::string& text) override;
    int TroughWidth() const override;
    void SetBarWidth(int width) override;
    void SetStatus(const std::string& text) override;
    void HandlePendingEvents() override;
    void ShowWarning(const std::string& text) override;
    void ShowReport(const std::string& text, bool warning) override;
    void CommandsChanged() override;
    void ShowUnitsDialog() override;
    void ShowArchiveView(const std::string& archivePath) override;
    void Close() override;

    // Made in code: Designer has no file dialog component.
    QFileDialog* OpenDialog1 = nullptr;
    // Made in code, after the commands of the form's design.
    QAction* ReportAction = nullptr;
    QAction* ViewArchiveAction = nullptr;
    QAction* UnitsAction = nullptr;
    // Made in code, below Label2: which archive of a run of several.
    QLabel* Label4 = nullptr;
    // Made in code, below the photograph: what the last run wrote and where.
    QLabel* StatusLine = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QFileDialog* MakeOpenDialog();
    bool PanelFrameOver() const;
    void ShowHeldPanelValues();

    flowarc::WindowPresenter presenter_{*this};
    // The menu's item of each command.
    std::map<flowarc::WindowCommand, QAction*> commands_;
    // The files of the drag in progress, as its entry showed them.
    QStringList draggedFiles_;
    // When the progress panel was last drawn during a run, and what was set
    // on it since, to be drawn when the display's frame is over.
    QElapsedTimer panelDrawn_;
    struct HeldPanelValues {
        struct Label {
            std::string text;
            bool pending = false;
        };
        Label labels[4];
        int barWidth = 0;
        bool barPending = false;
    } heldPanel_;
};

// Qt's own texts (the file dialog's labels and buttons, the standard buttons)
// in the system's language, from the translations of Qt the system has
// (Debian: qt6-translations-l10n). Before any window is made; false when
// there are none for the language.
bool LoadQtTranslations();
