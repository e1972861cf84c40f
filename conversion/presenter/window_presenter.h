#pragma once

// The behaviour both windows share, with no toolkit: the run guard, the
// deferred close, the progress panel's texts and bar, the warnings. Each
// window implements WindowSurface with its own toolkit and nothing more.

#include <cstdint>
#include <string>
#include <vector>

#include <map>

#include "presenter/messages.h"
#include "presenter/units_dialog.h"
#include "run/conversion_run.h"

namespace flowarc {

// The progress panel's lines: what is being written, the output's name, the
// percentage in the trough, and below the name which archive of a run of several.
enum class PanelLabel { Status, FileName, Percent, ArchiveOfRun };

// The main window's commands, in its menu's order, with their texts.
enum class WindowCommand { ConvertArchive, ExportExcel, Report, ViewArchive, Units };
struct MenuCommand {
    WindowCommand command;
    const char* text;
};
inline constexpr MenuCommand MainMenuCommands[] = {
    {WindowCommand::ConvertArchive, MenuOpenArchive},
    {WindowCommand::ExportExcel, MenuExportExcel},
    {WindowCommand::Report, MenuReport},
    {WindowCommand::ViewArchive, MenuViewArchive},
    {WindowCommand::Units, MenuUnits},
};

class WindowSurface {
public:
    virtual ~WindowSurface() = default;
    // The file dialog of a command, titled after it, its name box holding
    // offered: the archives chosen, in the dialog's order; none when cancelled.
    virtual std::vector<std::string> ChooseArchives(const std::string& title, const std::string& offered) = 0;
    virtual void SetPanelVisible(bool visible) = 0;
    virtual void SetLabel(PanelLabel label, const std::string& text) = 0;
    virtual int TroughWidth() const = 0;
    virtual void SetBarWidth(int width) = 0;
    // The line at the window's foot: what the last run wrote and where;
    // empty clears it.
    virtual void SetStatus(const std::string& text) = 0;
    // Repaints and takes the user's input that arrived meanwhile.
    virtual void HandlePendingEvents() = 0;
    // A modal warning box; returns once it is dismissed.
    virtual void ShowWarning(const std::string& text) = 0;
    // The modal box that ends a run of several archives, captioned with the
    // window's caption: a warning icon when some failed, else an information one.
    virtual void ShowReport(const std::string& text, bool warning) = 0;
    // Which commands are on has changed: the window asks CommandEnabled of each.
    virtual void CommandsChanged() = 0;
    // The units dialog, modal over the window.
    virtual void ShowUnitsDialog() = 0;
    // Opens a view window of the archive beside this one.
    virtual void ShowArchiveView(const std::string& archivePath) = 0;
    // Closes the window for good.
    virtual void Close() = 0;
};

class WindowPresenter final : public ConversionView {
public:
    explicit WindowPresenter(WindowSurface& surface) : surface_(surface) {}
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // A command of the main menu. The commands that start a dialog and a
    // run are off during a run, which may be handling events inside its
    // progress reports, and ignored if they come all the same.
    void Run(WindowCommand command);
    bool CommandEnabled(WindowCommand command) const;
    // A conversion command: the dialog, then the run.
    void ConvertChosenArchive(OutputFormat format = OutputFormat::Table);
    // The view command: the dialog, then a view window of each archive.
    // Ignored during a run, as the dialog would run inside its progress reports.
    void ViewChosenArchive();
    // Archives dropped on the window or named at start, once the event that
    // brought them has been answered: converted as by the open command, and
    // the last of them offered by its dialog next. Ignored during a run.
    void OpenArchives(const std::vector<std::string>& archivePaths);
    // Whether a drop would be taken now: not during a run.
    bool TakesDrops() const { return !running_; }
    // What the dialogs for this output offer next: the last archive chosen
    // for it, by a dialog, a drop or the start (the view's dialog shares the
    // table's); empty before any.
    const std::string& OfferedArchive(OutputFormat format) const;

    // The run for an archive the window already has a path for.
    void ConvertArchive(const std::string& archivePath, OutputFormat format = OutputFormat::Table);
    // One run for several: each archive in turn as by ConvertArchive, except
    // that, for more than one, their failures are told together in one
    // report at the end instead of a warning each.
    void ConvertArchives(const std::vector<std::string>& archivePaths, OutputFormat format = OutputFormat::Table);

    // The user asked to close the window: true when it may close now.
    // During a run the close is carried out once the output is complete; the
    // archives after it are not started.
    bool RequestClose();
    bool Running() const { return running_; }
    // How often the window was asked to handle pending events.
    std::uint64_t EventPasses() const { return eventPasses_; }

    void ReportUnsupportedArchive() override;
    void ReportUnreadableArchive(const std::string& archivePath, const ArchiveLoadError& error) override;
    void ReportEmptyRange(const std::string& archivePath, TimeWindow window) override;
    // The panel's texts name the output: the table, the workbook or the CSV file.
    void BeginExport(const std::string& path, OutputFormat format = OutputFormat::Table) override;
    void ReportProgress(float ratio) override;
    // Packing a workbook takes a second or more after its last row: the
    // panel says so before it starts.
    void ReportFinishing() override;
    void EndExport() override;
    void ReportOutcome(const OutputOutcome& outcome) override;

private:
    class RunInProgress;
    void HandlePendingEvents();
    // A failure of the archive in progress: warned of at once, or kept for
    // the report of a run of several.
    void Fail(const std::string& text);
    // The dialog of a command offering this output's last archive, which
    // the archives chosen then replace.
    std::vector<std::string> ChooseArchives(OutputFormat format, const char* title);

    WindowSurface& surface_;
    ArchiveConverter converter_;
    ProgressTracker progress_;
    OutputFormat format_ = OutputFormat::Table;
    std::uint64_t eventPasses_ = 0;
    bool running_ = false;
    bool closeRequested_ = false;
    // A run of several archives is in progress: the one being converted and
    // the failures so far.
    bool severalArchives_ = false;
    std::size_t archiveNumber_ = 0, archives_ = 0;
    std::string archiveInProgress_;
    std::vector<ArchiveFailure> failures_;
    std::map<OutputFormat, std::string> offered_;
};

}  // namespace flowarc
