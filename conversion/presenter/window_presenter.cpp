#include "presenter/window_presenter.h"

#include "archive/flow_units.h"
#include "output/output_formats.h"
#include "presenter/messages.h"

namespace flowarc {

// The command is off while a run is in progress, so that no second run starts
// from inside this one's progress reports. Also when the run ends by an
// exception, the panel is hidden and the command given back; a close asked
// for meanwhile is carried out now, the output being complete, and only once.
class WindowPresenter::RunInProgress {
public:
    explicit RunInProgress(WindowPresenter& presenter) : presenter_(presenter) {
        presenter_.running_ = true;
        presenter_.surface_.CommandsChanged();
    }
    ~RunInProgress() {
        WindowSurface& surface = presenter_.surface_;
        surface.SetPanelVisible(false);
        presenter_.running_ = false;
        surface.CommandsChanged();
        presenter_.severalArchives_ = false;
        if (presenter_.closeRequested_) {
            presenter_.closeRequested_ = false;
            surface.Close();
        }
    }
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;

private:
    WindowPresenter& presenter_;
};

void WindowPresenter::Run(WindowCommand command) {
    switch (command) {
        case WindowCommand::ConvertArchive: ConvertChosenArchive(); break;
        case WindowCommand::ExportExcel: ConvertChosenArchive(OutputFormat::Xlsx); break;
        case WindowCommand::Report: ConvertChosenArchive(OutputFormat::Pdf); break;
        case WindowCommand::ViewArchive: ViewChosenArchive(); break;
        // Off during a run like the others: its save relabels the views, and
        // a modal dialog inside the run's event pass would hold the run.
        case WindowCommand::Units:
            if (!running_) surface_.ShowUnitsDialog();
            break;
    }
}

// Every command is off during a run.
bool WindowPresenter::CommandEnabled(WindowCommand) const { return !running_; }

std::vector<std::string> WindowPresenter::ChooseArchives(OutputFormat format, const char* title) {
    std::vector<std::string> chosen = surface_.ChooseArchives(title, OfferedArchive(format));
    // A cancelled dialog keeps what it offered.
    if (!chosen.empty()) offered_[format] = chosen.back();
    return chosen;
}

const std::string& WindowPresenter::OfferedArchive(OutputFormat format) const {
    static const std::string none;
    const auto found = offered_.find(format);
    return found == offered_.end() ? none : found->second;
}

void WindowPresenter::ConvertChosenArchive(OutputFormat format) {
    if (running_) return;
    ConvertArchives(ChooseArchives(format, ChooseArchivesTitleFor(format)), format);
}

void WindowPresenter::ViewChosenArchive() {
    if (running_) return;
    // The view offers the archive last opened for the table.
    for (const std::string& path : ChooseArchives(OutputFormat::Table, MenuViewArchive)) surface_.ShowArchiveView(path);
}

void WindowPresenter::OpenArchives(const std::vector<std::string>& archivePaths) {
    if (running_ || archivePaths.empty()) return;
    offered_[OutputFormat::Table] = archivePaths.back();
    ConvertArchives(archivePaths);
}

void WindowPresenter::ConvertArchive(const std::string& archivePath, OutputFormat format) {
    ConvertArchives({archivePath}, format);
}

void WindowPresenter::ConvertArchives(const std::vector<std::string>& chosen, OutputFormat format) {
    if (running_ || chosen.empty()) return;
    // An archive chosen twice (dropped with itself) is converted once.
    std::vector<std::string> archivePaths;
    for (const std::size_t i : FirstNamings(chosen)) archivePaths.push_back(chosen[i]);
    RunInProgress run(*this);
    const OutputFormat formats[] = {format};
    severalArchives_ = archivePaths.size() > 1;
    archives_ = archivePaths.size();
    failures_.clear();
    surface_.SetStatus({});
    // As in a batch of the command line: an output that is another of the
    // archives, or that an earlier one writes, is refused before anything is
    // written, so that dropping a.bin with a.txt never destroys a.txt.
    std::vector<std::string> refused(archivePaths.size());
    for (const SharedOutput& shared : FindSharedOutputs(archivePaths, formats)) {
        refused[shared.archive] = RefusedOutputText(shared, archivePaths);
    }
    // The workbook's and the report's volumes follow the user's units file
    // as it is now; its broken lines are the view's to tell.
    if (Describe(format).takesVolumes) converter_.SetVolumeSettings(UserVolumeSettings());
    for (std::size_t i = 0; i < archivePaths.size(); ++i) {
        if (closeRequested_) break;
        archiveInProgress_ = archivePaths[i];
        archiveNumber_ = i + 1;
        if (refused[i].empty()) {
            converter_.ConvertArchive(archivePaths[i], *this, formats);
        } else {
            Fail(refused[i]);
        }
    }
    // The user who closed the window waits for no report.
    if (severalArchives_ && !closeRequested_) {
        const std::string report = ArchivesReportText(archivePaths.size(), failures_);
        // The box's first line stays on the window once the box is gone.
        surface_.SetStatus(report.substr(0, report.find('\n')));
        surface_.ShowReport(report, !failures_.empty());
    }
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

void WindowPresenter::Fail(const std::string& text) {
    if (severalArchives_) {
        failures_.push_back({archiveInProgress_, text});
    } else {
        surface_.ShowWarning(text);
    }
}

void WindowPresenter::ReportUnsupportedArchive() { Fail(UnsupportedArchiveText); }

void WindowPresenter::ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) {
    Fail(ArchiveLoadFailedText(archivePath, error));
}

void WindowPresenter::ReportEmptyRange(const std::string& archivePath, TimeWindow window) {
    Fail(EmptyRangeText(archivePath, window));
}

void WindowPresenter::ReportOutcome(const OutputOutcome& outcome) {
    if (outcome.result != OutputOutcome::Result::Written) {
        Fail(OutputFailureText(outcome));
    } else if (!severalArchives_) {
        surface_.SetStatus(OutputWrittenText(outcome.format, outcome.path));
    }
}

void WindowPresenter::BeginExport(const std::string& path, OutputFormat format) {
    format_ = format;
    surface_.SetLabel(PanelLabel::Status, ExportStatusTextFor(format));
    surface_.SetLabel(PanelLabel::FileName, ExportFileLabelFor(format) + path);
    surface_.SetLabel(PanelLabel::Percent, "0%");
    surface_.SetLabel(PanelLabel::ArchiveOfRun, severalArchives_ ? ArchiveOfRunText(archiveNumber_, archives_) : "");
    surface_.SetBarWidth(0);
    surface_.SetPanelVisible(true);
    progress_.Start(surface_.TroughWidth());
}

void WindowPresenter::ReportProgress(float ratio) {
    // Only what changed is touched, and only then are events handled: the
    // figure changes 99 times an export and the bar 416, while this runs
    // 131,071 times, and every pass of a dispatcher costs a system call.
    const ProgressTracker::Change change = progress_.Update(ratio);
    if (change.percent) surface_.SetLabel(PanelLabel::Percent, std::to_string(progress_.Percent()) + "%");
    if (change.bar) surface_.SetBarWidth(progress_.BarWidth());
    if (change.Any()) HandlePendingEvents();
}

void WindowPresenter::ReportFinishing() {
    const char* finishing = ExportFinishingTextFor(format_);
    if (!finishing) return;
    surface_.SetLabel(PanelLabel::Status, finishing);
    // Shown before the packing starts, which handles no events until it ends.
    HandlePendingEvents();
}

void WindowPresenter::EndExport() {
    // Input that came after the last change is taken before the run returns.
    HandlePendingEvents();
    surface_.SetPanelVisible(false);
}

}  // namespace flowarc
