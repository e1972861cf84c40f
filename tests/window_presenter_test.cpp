/*
 * Drives WindowPresenter through RecordingSurface, a fake window that logs each call it receives
 * as a short line of text, and checks the order of those lines. That order is the dialog, the
 * commands going off, the panel's labels and bar, the event passes, the panel being hidden and the
 * commands coming back. The fixture points the surface back at its presenter, so that each menu
 * change can ask which commands are on at that moment. The surface's onEvents and onClose hooks
 * let a test act from inside a run's event pass or at the close: it can start a second command,
 * ask to close, drop archives or throw. Archives are written into a temporary directory, and each
 * output is compared with CoreTable, checked for its first bytes or checked for whether it exists.
 */
#include "presenter/window_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "archive/flow_units.h"
#include "presenter/messages.h"
#include "test_support.h"

namespace flowarc {
namespace {

using test::CoreTable;
using test::FileNames;
using test::FrameBytes;
using test::MakeArchive;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// A window that records what the presenter asks of it, one line a call.
class RecordingSurface : public WindowSurface {
public:
    // An empty chosen list acts as a cancelled dialog; the Excel title alone is logged as "dialog
    // xlsx", so a test can tell that dialog from the others by the call log alone.
    std::vector<std::string> ChooseArchives(const std::string& title, const std::string& offered) override {
        calls.push_back(title == MenuExportExcel ? "dialog xlsx" : "dialog");
        titles.push_back(title);
        offers.push_back(offered);
        return chosen;
    }
    // Both states are logged, so a test can count how often the panel is hidden and where that
    // happens in the sequence.
    void SetPanelVisible(bool visible) override { calls.push_back(visible ? "panel shown" : "panel hidden"); }
    void SetLabel(PanelLabel label, const std::string& text) override {
        // The label's enum value plus one, so the first PanelLabel logs as label1; every
        // expectation below matches on the prefixes label1 to label4.
        calls.push_back("label" + std::to_string(static_cast<int>(label) + 1) + " " + text);
    }
    // A fixed trough width; with it, the export test expects the bar to end at 416 and to grow by
    // one at a time.
    int TroughWidth() const override { return 417; }
    void SetBarWidth(int width) override { calls.push_back("bar " + std::to_string(width)); }
    // Apart from the calls: the line stays as set whatever else happens.
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    // The call is logged before the hook runs, so inside the hook the last logged call is this
    // "events" and the one before it is the last change.
    void HandlePendingEvents() override {
        calls.push_back("events");
        if (onEvents) onEvents();
    }
    void ShowWarning(const std::string& text) override { calls.push_back("warning " + text); }
    // The flag picks the word in the log; a run of several ends in a warning report when something
    // failed and in an information report when all succeeded.
    void ShowReport(const std::string& text, bool warning) override {
        calls.push_back((warning ? "report warning " : "report information ") + text);
    }
    // The window's menu as it would draw it: the open command stands for
    // those a run turns off, and the units command must stay on.
    void CommandsChanged() override {
        EXPECT_TRUE(presenter->CommandEnabled(WindowCommand::Units));
        calls.push_back(presenter->CommandEnabled(WindowCommand::ConvertArchive) ? "commands on" : "commands off");
        EXPECT_EQ(presenter->CommandEnabled(WindowCommand::ExportExcel),
                  presenter->CommandEnabled(WindowCommand::ConvertArchive));
        EXPECT_EQ(presenter->CommandEnabled(WindowCommand::ViewArchive),
                  presenter->CommandEnabled(WindowCommand::ConvertArchive));
    }
    void ShowUnitsDialog() override { calls.push_back("units dialog"); }
    void ShowArchiveView(const std::string& archivePath) override { calls.push_back("view " + archivePath); }
    // onClose runs at the moment of closing, so a test can inspect the outputs exactly as they are
    // when the window goes.
    void Close() override {
        calls.push_back("close");
        if (onClose) onClose();
    }

    // Set in the fixture's SetUp (or repointed by a test); CommandsChanged dereferences it, so it
    // must be set before any command runs.
    const WindowPresenter* presenter = nullptr;
    // Returned by every dialog; tests set it before a command and clear it to cancel.
    std::vector<std::string> chosen;
    // Either may be empty; HandlePendingEvents and Close test them before calling.
    std::function<void()> onEvents, onClose;
    // titles and offers record each dialog's arguments; statuses is kept apart from calls because
    // the status line is checked as its own sequence.
    std::vector<std::string> calls, titles, offers, statuses;
};

// Two identical frames on one date. The default kind 'k' gives an archive the presenter converts;
// 'K' gives one it rejects as unsupported in these tests.
std::string Archive(char kind = 'k') {
    FrameBytes frame;
    frame.year = 2024;
    frame.month = 3;
    frame.day = 14;
    frame.flowBits = 0x41460000;  // 12.375
    return MakeArchive(24, {frame, frame}, kind);
}

// Both helpers clip n to the log's size, so a log shorter than expected is compared whole instead
// of running out of range.
std::vector<std::string> Head(const std::vector<std::string>& calls, std::size_t n) {
    return {calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(std::min(n, calls.size()))};
}

std::vector<std::string> Tail(const std::vector<std::string>& calls, std::size_t n) {
    return {calls.end() - static_cast<std::ptrdiff_t>(std::min(n, calls.size())), calls.end()};
}

// surface is declared before presenter, so it is constructed first and the presenter is given a
// reference to a built object; SetUp then closes the loop with the back pointer.
class Presenter : public ::testing::Test {
protected:
    TempDir dir;
    RecordingSurface surface;
    WindowPresenter presenter{surface};
    void SetUp() override { surface.presenter = &presenter; }
};

// Checks the head of the call sequence exactly, the tail exactly, and between them only single
// steps of progress, each followed by one event pass.
TEST_F(Presenter, ExportShowsThePanelSetsWhatChangedInFrameOrderAndHandlesEventsOnlyThen) {
    WriteFileBytes(dir / "arch.bin", Archive());
    surface.chosen = {dir / "arch.bin"};
    presenter.ConvertChosenArchive();

    const std::vector<std::string> head = {
        "dialog",
        "commands off",
        std::string("label1 ") + ExportStatusText,
        std::string("label2 ") + ExportFileLabel + (dir / "arch.txt"),
        "label3 0%",
        "label4 ",
        "bar 0",
        "panel shown",
    };
    // The panel is filled in before it is shown, so the first frame is never drawn with stale
    // labels.
    EXPECT_EQ(Head(surface.calls, head.size()), head);
    // The last change (the bar reaching 416 at frame 130,757) is followed
    // by its pass, and the end of the frames by one more.
    const std::vector<std::string> tail = {"bar 416", "events", "events", "panel hidden", "panel hidden",
                                           "commands on"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);

    // Between the head and the end: changes only, each run of them followed
    // by one pass, the figure and the bar never going back.
    int percent = 0, bar = 0, passes = 0;
    bool changedSincePass = false;
    // Stops before the last four calls: the final "events" (the pass after the frames end) and the
    // closing calls. "bar 416" and its pass stay inside the loop.
    for (std::size_t k = head.size(); k + 4 < surface.calls.size(); ++k) {
        const std::string& call = surface.calls[k];
        if (call == "events") {
            // Every pass must follow at least one change, so the presenter never hands control to
            // the event loop with nothing new to draw.
            EXPECT_TRUE(changedSincePass) << "a pass with nothing changed, call " << k;
            changedSincePass = false;
            ++passes;
        } else if (call.rfind("label3 ", 0) == 0) {
            // Skips the seven characters of "label3 "; stoi stops at the '%'.
            const int shown = std::stoi(call.substr(7));
            EXPECT_EQ(shown, percent + 1) << call;
            percent = shown;
            changedSincePass = true;
        } else if (call.rfind("bar ", 0) == 0) {
            const int width = std::stoi(call.substr(4));
            // Like the percent, the bar may only grow by exactly one per change, so a jump or a
            // step back fails here.
            EXPECT_EQ(width, bar + 1) << call;
            bar = width;
            changedSincePass = true;
        } else {
            ADD_FAILURE() << "unexpected call during the export: " << call;
        }
    }
    // The figure ends at 99 and the bar at 416; neither reaches the end value shown by the tail,
    // which holds no label3 change.
    EXPECT_EQ(percent, 99);
    EXPECT_EQ(bar, 416);
    // Bounds on the number of passes, given that percent and bar changes may share a pass.
    EXPECT_GT(passes, 400);
    EXPECT_LT(passes, 520);
    // EventPasses also counts the pass after the frames, which the loop left out, hence the one
    // added.
    EXPECT_EQ(presenter.EventPasses(), static_cast<std::uint64_t>(passes) + 1);
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), CoreTable(dir / "arch.bin"));
    EXPECT_FALSE(presenter.Running());
}

// A rejected archive and a missing one: each gives a warning and never shows the panel, but the
// panel is still hidden before the commands return.
TEST_F(Presenter, OutcomesWithoutAnExportAreWarningsBetweenTheCommandGoingOffAndComingBack) {
    WriteFileBytes(dir / "other.bin", Archive('K'));
    const struct {
        std::string archive, warning;
    } cases[] = {
        {dir / "other.bin", UnsupportedArchiveText},
        {dir / "missing.bin", ArchiveOpenFailedText(dir / "missing.bin", "нет такого файла или папки")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        surface.calls.clear();
        surface.chosen = {c.archive};
        presenter.ConvertChosenArchive();
        const std::vector<std::string> calls = {"dialog", "commands off", "warning " + c.warning, "panel hidden",
                                                "commands on"};
        EXPECT_EQ(surface.calls, calls);
    }
    // Neither failure leaves an output behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.txt"));
}

TEST_F(Presenter, TableThatCannotBeWrittenIsWarnedOfAfterThePanelIsHidden) {
    WriteFileBytes(dir / "a.bin", Archive());
    // A directory standing where the table goes makes writing the table fail after the frames are
    // done.
    std::filesystem::create_directory(dir / "a.txt");
    surface.chosen = {dir / "a.bin"};
    presenter.ConvertChosenArchive();
    // The warning comes between two hides: one ends the export and the other ends the run.
    const std::vector<std::string> tail = {
        "panel shown", "events", "panel hidden",
        "warning " + TableWriteFailedText(dir / "a.txt", "это папка, а не файл"), "panel hidden", "commands on"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
}

TEST_F(Presenter, ExcelCommandNamesTheWorkbookAndSaysSoBeforePackingIt) {
    WriteFileBytes(dir / "arch.bin", Archive());
    surface.chosen = {dir / "arch.bin"};
    // Whether the workbook was in place when the packing was announced.
    std::optional<bool> workbookAtPackingNotice;
    // Runs at every pass but records only once, on the pass right after the packing notice (second
    // to last, since "events" is last).
    surface.onEvents = [&] {
        if (!workbookAtPackingNotice && surface.calls.size() >= 2 &&
            surface.calls[surface.calls.size() - 2] == std::string("label1 ") + XlsxPackingText) {
            workbookAtPackingNotice = std::filesystem::exists(dir / "arch.xlsx");
        }
    };
    presenter.ConvertChosenArchive(OutputFormat::Xlsx);
    const std::vector<std::string> head = {
        "dialog xlsx",
        "commands off",
        "label1 Идет формирование файла Excel",
        "label2 Имя файла Excel: " + (dir / "arch.xlsx"),
        "label3 0%",
        "label4 ",
        "bar 0",
        "panel shown",
    };
    EXPECT_EQ(Head(surface.calls, head.size()), head);
    // After the last frame's change: the notice, a pass to show it, then the
    // packing, and the end as for the table.
    const std::vector<std::string> tail = {"label1 Идет упаковка файла Excel", "events", "events", "panel hidden",
                                           "panel hidden", "commands on"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
    // false shows that the notice was drawn before the workbook file existed, so the notice comes
    // before the packing.
    EXPECT_EQ(workbookAtPackingNotice, std::optional<bool>(false));
    // An xlsx workbook is a ZIP package, whose files start with "PK".
    EXPECT_EQ(ReadFileBytes(dir / "arch.xlsx").substr(0, 2), "PK");
    // The Excel command writes no table next to the workbook.
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));
}

TEST_F(Presenter, CancelledDialogStartsNothing) {
    // chosen is empty, so the dialog is cancelled and no menu change follows.
    presenter.ConvertChosenArchive();
    EXPECT_EQ(surface.calls, std::vector<std::string>{"dialog"});
}

TEST_F(Presenter, CloseDuringAnExportIsCarriedOutOnceTheTableIsComplete) {
    WriteFileBytes(dir / "arch.bin", Archive());
    surface.chosen = {dir / "arch.bin"};
    const std::string expected = CoreTable(dir / "arch.bin");
    std::vector<bool> answers;
    surface.onEvents = [&] {
        // Asks only on the first pass; the false answer means the close was put off, not refused.
        if (answers.empty()) answers.push_back(presenter.RequestClose());
    };
    std::string tableAtClose;
    // The table read at the close must equal the full one, which proves that the close waited for
    // the export to finish.
    surface.onClose = [&] { tableAtClose = ReadFileBytes(dir / "arch.txt"); };
    presenter.ConvertChosenArchive();
    EXPECT_EQ(answers, std::vector<bool>{false});
    // The close is carried out exactly once, after the commands come back.
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "close"), 1);
    const std::vector<std::string> tail = {"panel hidden", "commands on", "close"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
    EXPECT_EQ(tableAtClose, expected);
    // Outside a run the window closes at once.
    EXPECT_TRUE(presenter.RequestClose());
}

TEST_F(Presenter, SecondCommandDuringAnExportIsIgnored) {
    WriteFileBytes(dir / "arch.bin", Archive());
    WriteFileBytes(dir / "other.bin", Archive());
    surface.chosen = {dir / "arch.bin"};
    // On every pass, both the dialog path and the direct path are tried and must be ignored while
    // running.
    surface.onEvents = [&] {
        EXPECT_TRUE(presenter.Running());
        surface.chosen = {dir / "other.bin"};
        presenter.ConvertChosenArchive();
        presenter.ConvertArchive(dir / "other.bin");
    };
    presenter.ConvertChosenArchive();
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "dialog"), 1);
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "panel shown"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
    // The first export is not disturbed by the ignored attempts.
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), CoreTable(dir / "arch.bin"));
}

TEST_F(Presenter, ViewCommandOpensAViewOfTheChosenArchiveWritingNothingAndNotDuringARun) {
    // chosen is still empty, so only the cancelled dialog is logged.
    presenter.ViewChosenArchive();
    EXPECT_EQ(surface.calls, std::vector<std::string>{"dialog"});

    WriteFileBytes(dir / "arch.bin", Archive());
    surface.chosen = {dir / "arch.bin"};
    surface.calls.clear();
    presenter.ViewChosenArchive();
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"dialog", "view " + (dir / "arch.bin")}));
    // A view writes no output.
    EXPECT_FALSE(std::filesystem::exists(dir / "arch.txt"));

    surface.calls.clear();
    surface.onEvents = [&] {
        // Tries the view once, at the first pass; it must be ignored, so neither its dialog nor a
        // view appears.
        if (std::count(surface.calls.begin(), surface.calls.end(), "events") == 1) presenter.ViewChosenArchive();
    };
    presenter.ConvertChosenArchive();
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "dialog"), 1);
    EXPECT_EQ(std::count_if(surface.calls.begin(), surface.calls.end(),
                            [](const std::string& c) { return c.rfind("view ", 0) == 0; }),
              0);
}

TEST_F(Presenter, ExceptionOutOfTheRunHidesThePanelAndGivesTheCommandBack) {
    WriteFileBytes(dir / "arch.bin", Archive());
    // Throws out of the first pass, which is inside the run.
    surface.onEvents = [] { throw std::runtime_error("boom"); };
    // Called directly, so there is no dialog; the exception reaches the caller after the cleanup
    // calls.
    EXPECT_THROW(presenter.ConvertArchive(dir / "arch.bin"), std::runtime_error);
    const std::vector<std::string> tail = {"events", "panel hidden", "commands on"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
    EXPECT_FALSE(presenter.Running());
    // And the next command runs.
    surface.onEvents = nullptr;
    surface.calls.clear();
    // The run state was reset by the exception's path, so a plain run succeeds.
    presenter.ConvertArchive(dir / "arch.bin");
    EXPECT_EQ(ReadFileBytes(dir / "arch.txt"), CoreTable(dir / "arch.bin"));
}

// The calls that start with this prefix, the prefix taken off.
std::vector<std::string> CallsStarting(const std::vector<std::string>& calls, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        // rfind with position 0 only matches at the start, so this tests whether the call starts
        // with the prefix.
        if (call.rfind(prefix, 0) == 0) found.push_back(call.substr(prefix.size()));
    }
    return found;
}

// Each command's dialog is titled after it, and a run of one archive ends
// with the status line saying what it wrote and where; a failed one leaves
// it empty, as its warning says what happened.
TEST_F(Presenter, DialogsAreTitledAfterTheirCommandAndTheStatusLineSaysWhatWasWritten) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "other.bin", Archive('K'));
    // chosen is empty throughout, so all four dialogs are cancelled and only their titles are
    // recorded.
    presenter.ConvertChosenArchive();
    presenter.ConvertChosenArchive(OutputFormat::Xlsx);
    presenter.ConvertChosenArchive(OutputFormat::Pdf);
    presenter.ViewChosenArchive();
    EXPECT_EQ(surface.titles,
              (std::vector<std::string>{MenuOpenArchive, MenuExportExcel, MenuReport, MenuViewArchive}));
    EXPECT_TRUE(surface.statuses.empty()) << "a cancelled dialog starts no run";

    const struct {
        OutputFormat format;
        std::string archive, status;
    } cases[] = {
        {OutputFormat::Table, dir / "a.bin", "Записан текстовый файл архива: " + (dir / "a.txt")},
        {OutputFormat::Xlsx, dir / "a.bin", "Записан файл Excel: " + (dir / "a.xlsx")},
        {OutputFormat::Csv, dir / "a.bin", "Записан файл CSV: " + (dir / "a.csv")},
        {OutputFormat::Pdf, dir / "a.bin", "Записан отчет PDF: " + (dir / "a.pdf")},
        {OutputFormat::Table, dir / "other.bin", ""},
        {OutputFormat::Table, dir / "missing.bin", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive + " " + c.status);
        surface.statuses.clear();
        // Called directly with each format, so no dialog is involved.
        presenter.ConvertArchive(c.archive, c.format);
        // Cleared as the run starts, then the outcome's.
        std::vector<std::string> statuses = {""};
        // A failed run leaves only the cleared status.
        if (!c.status.empty()) statuses.push_back(c.status);
        EXPECT_EQ(surface.statuses, statuses);
    }
}

#ifndef _WIN32
// The report's days follow the user's units file as it is at the command,
// as the workbook's do.
TEST_F(Presenter, TheReportsDaysTakeTheUsersUnitsFile) {
    // Three frames one minute apart with unit code 3, the code the units file below defines.
    std::vector<FrameBytes> frames(3);
    for (std::uint8_t k = 0; k < 3; ++k) {
        frames[k].year = 2024;
        frames[k].month = 3;
        frames[k].day = 14;
        frames[k].min = k;
        frames[k].flowBits = 0x42700000;  // 60 units an hour: one a minute
        frames[k].unit = 3;
    }
    WriteFileBytes(dir / "a.bin", MakeArchive(24, frames));
    // The user's config directory is moved into the temporary directory, so UserUnitsPath points
    // there; the old value is kept to restore it afterwards.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    const auto daysOfReport = [&] {
        presenter.ConvertArchive(dir / "a.bin", OutputFormat::Pdf);
        std::string text;
        // pdftotext -layout keeps the report's columns on their lines; if popen fails, the text
        // stays empty and no table is found.
        if (FILE* p = popen(("pdftotext -layout '" + (dir / "a.pdf") + "' - 2>&1").c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) != 0;) text.append(buf, n);
            pclose(p);
        }
        // Returns the line from the searched label to the next newline, or empty if the label is
        // missing.
        const std::size_t table = text.find("Итого");
        return table == std::string::npos ? std::string() : text.substr(table, text.find('\n', table) - table);
    };
    // Before any units file is written, the report has no such line.
    EXPECT_EQ(daysOfReport(), "") << "no units, no days' table";
    // The test takes nullopt from WriteUnitsFile as success; the file is written between two
    // reports so the second one picks it up.
    ASSERT_EQ(WriteUnitsFile(UserUnitsPath(), {{3, {"м3", "ч", 3600}}}), std::nullopt);
    EXPECT_NE(daysOfReport().find("3,000 м3"), std::string::npos);
    // Puts back the variable as it was, or unsets it if it was unset.
    if (old) {
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}
#endif

// A run of one after a run of several clears the line of which archive.
TEST_F(Presenter, ArchiveOfARunOfSeveralIsClearedForARunOfOne) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "b.bin", Archive());
    // A run of several writes "archive k of n" into the fourth label; the single run after it
    // clears that label to empty.
    presenter.ConvertArchives({dir / "a.bin", dir / "b.bin"}, OutputFormat::Xlsx);
    presenter.ConvertArchive(dir / "a.bin");
    EXPECT_EQ(CallsStarting(surface.calls, "label4 "),
              (std::vector<std::string>{"архив 1 из 2", "архив 2 из 2", ""}));
    // Each run clears the status first; the run of several leaves its count and the single run
    // leaves its output's path.
    EXPECT_EQ(surface.statuses, (std::vector<std::string>{"", "Преобразовано архивов: 2 из 2", "",
                                                          "Записан текстовый файл архива: " + (dir / "a.txt")}));
}


TEST_F(Presenter, SeveralArchivesRunInTurnUnderOneGuardAndEndInOneReportOfTheFailures) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "other.bin", Archive('K'));
    WriteFileBytes(dir / "c.bin", Archive());
    WriteFileBytes(dir / "d.bin", Archive());
    // d's table will fail to be written, like the directory in the single-archive test.
    std::filesystem::create_directory(dir / "d.txt");
    surface.chosen = {dir / "a.bin", dir / "other.bin", dir / "missing.bin", dir / "c.bin", dir / "d.bin"};
    presenter.ConvertChosenArchive();

    // Each archive that got as far as its output has the panel of a run of it alone.
    EXPECT_EQ(CallsStarting(surface.calls, "label2 "),
              (std::vector<std::string>{ExportFileLabel + (dir / "a.txt"), ExportFileLabel + (dir / "c.txt"),
                                        ExportFileLabel + (dir / "d.txt")}));
    // Only the three archives that reached their output show the export panel.
    EXPECT_EQ(CallsStarting(surface.calls, "label1 "), std::vector<std::string>(3, ExportStatusText));
    // Which of the five is being converted.
    EXPECT_EQ(CallsStarting(surface.calls, "label4 "),
              (std::vector<std::string>{"архив 1 из 5", "архив 4 из 5", "архив 5 из 5"}));
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "panel shown"), 3);
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "label3 0%"), 3);
    // No failure is warned of alone; all are gathered into the final report.
    EXPECT_TRUE(CallsStarting(surface.calls, "warning ").empty());

    // A count line, a blank line, a header with the number of failures, then one line per failure:
    // the archive's path, a dash and the same text a single run would warn.
    const std::string report =
        "Преобразовано архивов: 2 из 5\n"
        "\n"
        "Не преобразованы 3 архива:\n" +
        (dir / "other.bin") + " — Архив не поддерживается этой программой\n" + (dir / "missing.bin") +
        " — Не удалось открыть архивный файл \"" + (dir / "missing.bin") + "\": нет такого файла или папки\n" +
        (dir / "d.bin") + " — Не удалось записать текстовый файл \"" + (dir / "d.txt") + "\": это папка, а не файл";
    const std::vector<std::string> ends = {"dialog", "commands off", "panel hidden", "report warning " + report,
                                           "panel hidden", "commands on"};
    // Only the ends are compared exactly, since the middle holds the three exports.
    EXPECT_EQ(Head(surface.calls, 2), Head(ends, 2));
    EXPECT_EQ(Tail(surface.calls, 4), Tail(ends, 4));
    // Cleared as the run starts; the report's count stays once its box is gone.
    EXPECT_EQ(surface.statuses, (std::vector<std::string>{"", "Преобразовано архивов: 2 из 5"}));
    // One guard for the whole list: the commands go off once and come back once.
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "commands off"), 1);
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "commands on"), 1);
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), CoreTable(dir / "a.bin"));
    EXPECT_EQ(ReadFileBytes(dir / "c.txt"), CoreTable(dir / "c.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "other.txt"));
    EXPECT_FALSE(presenter.Running());
}

// Dropped together, as a batch of the command line: no archive's output
// overwrites another of the archives, and none writes another's output.
TEST_F(Presenter, SeveralArchivesNeverOverwriteOneAnotherNorShareAnOutput) {
    const std::string kept = Archive('k');
    WriteFileBytes(dir / "a.bin", Archive());
    // a.txt holds an archive, so it is both a chosen archive and the output a.bin would write.
    WriteFileBytes(dir / "a.txt", kept);
    WriteFileBytes(dir / "b.bin", Archive());
    WriteFileBytes(dir / "b.dat", Archive());
    // a.bin's table would overwrite the chosen a.txt, a.txt is refused as an archive whose table
    // would be itself, and b.bin and b.dat both map to b.txt, of which only the first is written.
    surface.chosen = {dir / "a.bin", dir / "a.txt", dir / "b.bin", dir / "b.dat"};
    presenter.ConvertChosenArchive();

    const std::string report =
        "Преобразовано архивов: 1 из 4\n"
        "\n"
        "Не преобразованы 3 архива:\n" +
        (dir / "a.bin") + " — " + OutputIsOtherArchiveText(OutputFormat::Table, dir / "a.txt", dir / "a.txt") + "\n" +
        (dir / "a.txt") + " — " + TableIsArchiveText(dir / "a.txt") + "\n" + (dir / "b.dat") + " — " +
        OutputSharedText(OutputFormat::Table, dir / "b.txt", dir / "b.bin", dir / "b.dat");
    EXPECT_EQ(CallsStarting(surface.calls, "report "), (std::vector<std::string>{"warning " + report}));
    EXPECT_EQ(CallsStarting(surface.calls, "label2 "), (std::vector<std::string>{ExportFileLabel + (dir / "b.txt")}));
    // The refused conversion leaves a.txt's bytes untouched.
    EXPECT_EQ(ReadFileBytes(dir / "a.txt"), kept);
    EXPECT_EQ(ReadFileBytes(dir / "b.txt"), CoreTable(dir / "b.bin"));
}

TEST_F(Presenter, SeveralArchivesAllConvertedAreReportedWithoutAWarning) {
    const struct {
        OutputFormat format;
        const char* extension;
    } cases[] = {{OutputFormat::Table, ".txt"}, {OutputFormat::Xlsx, ".xlsx"}};
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "b.bin", Archive());
    // The same two archives are converted as tables and then as workbooks; with no failures, the
    // report is information.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        surface.calls.clear();
        surface.chosen = {dir / "a.bin", dir / "b.bin"};
        presenter.ConvertChosenArchive(c.format);
        const std::vector<std::string> tail = {"report information Преобразовано архивов: 2 из 2", "panel hidden",
                                               "commands on"};
        EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
        // ExportFileLabelFor picks the label of the format, so the Excel run names its xlsx
        // outputs.
        EXPECT_EQ(CallsStarting(surface.calls, "label2 "),
                  (std::vector<std::string>{ExportFileLabelFor(c.format) + (dir / ("a" + std::string(c.extension))),
                                            ExportFileLabelFor(c.format) + (dir / ("b" + std::string(c.extension)))}));
        EXPECT_TRUE(std::filesystem::exists(dir / ("a" + std::string(c.extension))));
        EXPECT_TRUE(std::filesystem::exists(dir / ("b" + std::string(c.extension))));
    }
}

// An archive dropped with itself under another path is one archive: converted
// once, and counted once in the report.
TEST_F(Presenter, AnArchiveChosenTwiceIsConvertedOnce) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "b.bin", Archive());
    // dir/./a.bin names the same file as dir/a.bin, so the three paths are two archives.
    surface.chosen = {dir / "a.bin", (dir / ".") + "/a.bin", dir / "b.bin"};
    presenter.ConvertChosenArchive();
    const std::vector<std::string> tail = {"report information Преобразовано архивов: 2 из 2", "panel hidden",
                                           "commands on"};
    EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
    EXPECT_EQ(CallsStarting(surface.calls, "label2 "),
              (std::vector<std::string>{ExportFileLabel + (dir / "a.txt"), ExportFileLabel + (dir / "b.txt")}));
    // The duplicate is dropped without a warning and is not counted as a failure.
    EXPECT_TRUE(CallsStarting(surface.calls, "warning ").empty());
}

TEST_F(Presenter, OneArchiveGivenAsAListIsWarnedOfAsAloneWithNoReport) {
    WriteFileBytes(dir / "other.bin", Archive('K'));
    // A list of one behaves like ConvertArchive: its warning is shown on its own, not in a report.
    presenter.ConvertArchives({dir / "other.bin"});
    const std::vector<std::string> calls = {"commands off", std::string("warning ") + UnsupportedArchiveText,
                                            "panel hidden", "commands on"};
    EXPECT_EQ(surface.calls, calls);
    // And an empty list starts nothing.
    surface.calls.clear();
    // An empty list does not even switch the commands off.
    presenter.ConvertArchives({});
    EXPECT_TRUE(surface.calls.empty());
}

TEST_F(Presenter, CloseDuringARunOfSeveralEndsItOnceTheCurrentOutputIsCompleteWithNoReport) {
    const struct {
        int closedDuring;  // the archive, from 1, whose export asks for the close
    } cases[] = {{1}, {2}, {3}};
    const std::vector<std::string> archives = {"a.bin", "b.bin", "c.bin"}, tables = {"a.txt", "b.txt", "c.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closedDuring);
        TempDir run;
        // A fresh presenter per case, so the previous case's close does not carry over; the
        // surface's back pointer is moved to it for CommandsChanged.
        WindowPresenter fresh{surface};
        surface.presenter = &fresh;
        surface.calls.clear();
        surface.chosen.clear();
        for (const std::string& name : archives) {
            WriteFileBytes(run / name, Archive());
            surface.chosen.push_back(run / name);
        }
        std::vector<bool> answers;
        surface.onEvents = [&] {
            if (answers.empty() &&
                std::count(surface.calls.begin(), surface.calls.end(), "panel shown") == c.closedDuring) {
                answers.push_back(fresh.RequestClose());
            }
        };
        std::vector<bool> tablesAtClose;
        surface.onClose = [&] {
            for (const std::string& name : tables) tablesAtClose.push_back(std::filesystem::exists(run / name));
        };
        fresh.ConvertChosenArchive();
        surface.onEvents = nullptr;
        surface.onClose = nullptr;
        // The close is put off, the current output finishes and the archives after it are never
        // started.
        EXPECT_EQ(answers, std::vector<bool>{false});
        const std::vector<std::string> tail = {"panel hidden", "commands on", "close"};
        EXPECT_EQ(Tail(surface.calls, tail.size()), tail);
        EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "close"), 1);
        EXPECT_TRUE(CallsStarting(surface.calls, "report ").empty());
        // The archives up to the one in progress converted, that one in full; none after it started.
        std::vector<bool> expected(archives.size(), false);
        // Archives 1 to closedDuring have tables at the close; later ones do not.
        for (int k = 0; k < c.closedDuring; ++k) expected[k] = true;
        EXPECT_EQ(tablesAtClose, expected);
        EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "panel shown"), c.closedDuring);
        // The archive in progress was written in full, not cut off.
        EXPECT_EQ(ReadFileBytes(run / tables[c.closedDuring - 1]), CoreTable(run / archives[c.closedDuring - 1]));
        // Once closed, the window closes at once when asked again.
        EXPECT_TRUE(fresh.RequestClose());
    }
}

TEST_F(Presenter, ExceptionDuringARunOfSeveralShowsNoReportAndTheNextRunWarnsAsAlone) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "b.bin", Archive());
    WriteFileBytes(dir / "other.bin", Archive('K'));
    surface.onEvents = [] { throw std::runtime_error("boom"); };
    // The first pass of the first archive throws, so b.bin is never started.
    EXPECT_THROW(presenter.ConvertArchives({dir / "a.bin", dir / "b.bin"}), std::runtime_error);
    EXPECT_TRUE(CallsStarting(surface.calls, "report ").empty());
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "panel shown"), 1);
    // The panel is hidden and the commands come back even on the exception's path.
    EXPECT_EQ(Tail(surface.calls, 2), (std::vector<std::string>{"panel hidden", "commands on"}));
    EXPECT_FALSE(presenter.Running());

    surface.onEvents = nullptr;
    surface.calls.clear();
    // Warned of alone, so no state of the interrupted run of several remains.
    presenter.ConvertArchive(dir / "other.bin");
    const std::vector<std::string> calls = {"commands off", std::string("warning ") + UnsupportedArchiveText,
                                            "panel hidden", "commands on"};
    EXPECT_EQ(surface.calls, calls);
}

TEST_F(Presenter, ViewCommandOpensAViewOfEachChosenArchiveInTurn) {
    WriteFileBytes(dir / "a.bin", Archive());
    WriteFileBytes(dir / "b.bin", Archive());
    // The missing archive is still passed to a view; the view reports the problem itself.
    surface.chosen = {dir / "a.bin", dir / "missing.bin", dir / "b.bin"};
    presenter.ViewChosenArchive();
    // A view says itself why it cannot plot an archive: nothing is warned of here.
    const std::vector<std::string> calls = {"dialog", "view " + (dir / "a.bin"), "view " + (dir / "missing.bin"),
                                            "view " + (dir / "b.bin")};
    EXPECT_EQ(surface.calls, calls);
    // Views write nothing: the directory holds only the two archives.
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"a.bin", "b.bin"}));
}

// What each command's dialog offers: the last archive chosen for its
// output, by a dialog, a drop or the start; the view's dialog shares the
// table's; a cancelled dialog keeps its offer.
TEST_F(Presenter, EachDialogOffersTheLastArchiveOfItsOutputAndADropOrTheStartSetsTheTables) {
    for (const char* name : {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"}) WriteFileBytes(dir / name, Archive());
    const struct {
        const char* step;
        WindowCommand command;
        std::vector<std::string> chosen;  // what the dialog answers; nothing: cancelled
        std::string offered;
    } steps[] = {
        {"first open", WindowCommand::ConvertArchive, {dir / "a.bin"}, ""},
        {"open again, cancelled", WindowCommand::ConvertArchive, {}, dir / "a.bin"},
        {"open after a cancel", WindowCommand::ConvertArchive, {}, dir / "a.bin"},
        {"first export", WindowCommand::ExportExcel, {dir / "b.bin"}, ""},
        {"open after the export", WindowCommand::ConvertArchive, {}, dir / "a.bin"},
        {"view offers the table's", WindowCommand::ViewArchive, {dir / "c.bin"}, dir / "a.bin"},
        {"open after the view", WindowCommand::ConvertArchive, {}, dir / "c.bin"},
        {"export keeps its own", WindowCommand::ExportExcel, {}, dir / "b.bin"},
    };
    // Each step sets the dialog's answer, runs the command through the menu path and checks what
    // its dialog offered. The view and table commands share one offer, while Excel keeps its own.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        surface.chosen = s.chosen;
        surface.offers.clear();
        presenter.Run(s.command);
        EXPECT_EQ(surface.offers, std::vector<std::string>{s.offered});
    }
    // A drop of several: the table's dialog offers the last, the workbook's keeps its own.
    presenter.OpenArchives({dir / "d.bin", dir / "e.bin"});
    EXPECT_EQ(ReadFileBytes(dir / "e.txt"), CoreTable(dir / "e.bin"));
    EXPECT_EQ(presenter.OfferedArchive(OutputFormat::Table), dir / "e.bin");
    // The workbook's offer is still the one chosen in its own dialog.
    EXPECT_EQ(presenter.OfferedArchive(OutputFormat::Xlsx), dir / "b.bin");
    surface.chosen.clear();
    surface.offers.clear();
    presenter.Run(WindowCommand::ViewArchive);
    EXPECT_EQ(surface.offers, std::vector<std::string>{dir / "e.bin"});
}

// A drop that comes while a run handles events converts nothing and changes
// no offer; the window is told not to take one meanwhile.
TEST_F(Presenter, ADropDuringARunIsIgnored) {
    WriteFileBytes(dir / "arch.bin", Archive());
    WriteFileBytes(dir / "dropped.bin", Archive());
    EXPECT_TRUE(presenter.TakesDrops());
    std::vector<bool> takesDrops;
    surface.chosen = {dir / "arch.bin"};
    surface.onEvents = [&] {
        // Recorded at every pass: the window must not take drops while a run is going.
        takesDrops.push_back(presenter.TakesDrops());
        presenter.OpenArchives({dir / "dropped.bin"});
    };
    presenter.Run(WindowCommand::ConvertArchive);
    surface.onEvents = nullptr;
    ASSERT_FALSE(takesDrops.empty());
    EXPECT_EQ(std::count(takesDrops.begin(), takesDrops.end(), true), 0);
    EXPECT_TRUE(presenter.TakesDrops());
    EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "panel shown"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "dropped.txt"));
    // The ignored drop did not move the table offer either.
    EXPECT_EQ(presenter.OfferedArchive(OutputFormat::Table), dir / "arch.bin");
    // After the run the same drop is taken.
    presenter.OpenArchives({dir / "dropped.bin"});
    EXPECT_EQ(ReadFileBytes(dir / "dropped.txt"), CoreTable(dir / "dropped.bin"));
}

// Each menu command does its own thing; during a run only the units dialog
// opens, the others being off.
TEST_F(Presenter, MenuCommandsRunTheirCommandAndOnlyTheUnitsDialogOpensDuringARun) {
    const struct {
        WindowCommand command;
        const char* call;
        const char* title;  // of the dialog, if any
    } cases[] = {
        {WindowCommand::ConvertArchive, "dialog", MenuOpenArchive},
        {WindowCommand::ExportExcel, "dialog xlsx", MenuExportExcel},
        {WindowCommand::ViewArchive, "dialog", MenuViewArchive},
        {WindowCommand::Units, "units dialog", nullptr},
    };
    WriteFileBytes(dir / "arch.bin", Archive());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        surface.calls.clear();
        surface.titles.clear();
        surface.chosen.clear();
        // Outside a run every command is on.
        EXPECT_TRUE(presenter.CommandEnabled(c.command));
        presenter.Run(c.command);
        // chosen is empty, so each dialog is cancelled and logs only itself; the units command
        // logs its dialog and shows no file dialog.
        EXPECT_EQ(surface.calls, std::vector<std::string>{c.call});
        EXPECT_EQ(surface.titles, c.title ? std::vector<std::string>{c.title} : std::vector<std::string>{});

        // The same command from inside a run's event pass.
        surface.calls.clear();
        surface.chosen = {dir / "arch.bin"};
        bool asked = false;
        surface.onEvents = [&] {
            if (asked) return;
            asked = true;
            // During a run only the units command stays on.
            EXPECT_EQ(presenter.CommandEnabled(c.command), c.command == WindowCommand::Units);
            surface.chosen.clear();
            presenter.Run(c.command);
        };
        presenter.Run(WindowCommand::ConvertArchive);
        surface.onEvents = nullptr;
        EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "units dialog"),
                  c.command == WindowCommand::Units ? 1 : 0);
        // Exactly one "dialog": the outer run's own. Any inner command other than units is
        // ignored, so no second dialog appears.
        EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "dialog"), 1);
        EXPECT_EQ(std::count(surface.calls.begin(), surface.calls.end(), "dialog xlsx"), 0);
    }
}

}  // namespace
}  // namespace flowarc
