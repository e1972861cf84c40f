#include "presenter/window_presenter.h"

#include "presenter/messages.h"

namespace flowarc {

// The command is off while a run is in progress, so that no second run starts
// from inside this one's progress reports. Also when the run ends by an
// exception, the panel is hidden and the command given back; a close asked
// for meanwhile is carried out now, the output being complete.
class WindowPresenter::RunInProgress {
public:
    explicit RunInProgress(WindowPresenter& presenter) : presenter_(presenter) {
        presenter_.running_ = true;
        presenter_.surface_.EnableCommands(false);
    }
    ~RunInProgress() {
        WindowSurface& surface = presenter_.surface_;
        surface.SetPanelVisible(false);
        surface.EnableCommands(true);
        presenter_.running_ = false;
        if (presenter_.closeRequested_) surface.Close();
    }
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

private:
    WindowPresenter& presenter_;
};

void WindowPresenter::ConvertChosenArchive(OutputFormat format) {
    if (running_) return;
    const std::optional<std::string> path = surface_.ChooseArchive(format);
    if (path) ConvertArchive(*path, format);
}

void WindowPresenter::ViewChosenArchive() {
    if (running_) return;
    // The view offers the archive last opened for the table.
    const std::optional<std::string> path = surface_.ChooseArchive(OutputFormat::Table);
    if (path) surface_.ShowArchiveView(*path);
}

void WindowPresenter::ConvertArchive(const std::string& archivePath, OutputFormat format) {
    if (running_) return;
    RunInProgress run(*this);
    const OutputFormat formats[] = {format};
    converter_.ConvertArchive(archivePath, *this, formats);
}

bool WindowPresenter::RequestClose() {
    if (!running_) return true;
    closeRequested_ = true;
    return false;
}

void WindowPresenter::HandlePendingEvents() {
    ++eventPasses_;
    surface_.HandlePendingEvents();
}

void WindowPresenter::ReportUnsupportedArchive() { surface_.ShowWarning(UnsupportedArchiveText); }

void WindowPresenter::ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) {
    surface_.ShowWarning(ArchiveLoadFailedText(archivePath, error));
}

void WindowPresenter::ReportOutcome(const OutputOutcome& outcome) {
    if (outcome.result != OutputOutcome::Result::Written) surface_.ShowWarning(OutputFailureText(outcome));
}

void WindowPresenter::BeginExport(const std::string& path, OutputFormat format) {
    format_ = format;
    surface_.SetLabel(PanelLabel::Label1, ExportStatusTextFor(format));
    surface_.SetLabel(PanelLabel::Label2, ExportFileLabelFor(format) + path);
    surface_.SetLabel(PanelLabel::Label3, "0%");
    surface_.SetBarWidth(0);
    surface_.SetPanelVisible(true);
    progress_.Start(surface_.TroughWidth());
}

void WindowPresenter::ReportProgress(float ratio) {
    // Only what changed is touched, and only then are events handled: the
    // figure changes 99 times an export and the bar 416, while this runs
    // 131,071 times, and every pass of a dispatcher costs a system call.
    const ProgressTracker::Change change = progress_.Update(ratio);
    if (change.percent) surface_.SetLabel(PanelLabel::Label3, std::to_string(progress_.Percent()) + "%");
    if (change.bar) surface_.SetBarWidth(progress_.BarWidth());
    if (change.Any()) HandlePendingEvents();
}

void WindowPresenter::ReportFinishing() {
    if (format_ != OutputFormat::Xlsx) return;
    surface_.SetLabel(PanelLabel::Label1, XlsxPackingText);
    // Shown before the packing starts, which handles no events until it ends.
    HandlePendingEvents();
}

void WindowPresenter::EndExport() {
    // Input that came after the last change is taken before the run returns.
    HandlePendingEvents();
    surface_.SetPanelVisible(false);
}

}  // namespace flowarc
