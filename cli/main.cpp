// flowarc-cli: converts archives to text tables in a batch, on the window's core.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
#include <mutex>
#include <optional>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "archive/flow_units.h"
#include "output/output_formats.h"
#include "platform/file_io.h"
#include "platform/interruption.h"
#include "run/batch.h"
#include "run/conversion_run.h"
#include "run/output_plan.h"
#include "run/summary_run.h"
#include "presenter/cli_texts.h"
#include "presenter/messages.h"
#include "presenter/summary_text.h"
#include "platform/utf16.h"
#include "platform/wildcards.h"
#include "text/time_text.h"

namespace {

constexpr int ExitConverted = 0;
constexpr int ExitNotConverted = 1;
constexpr int ExitUsage = 2;

#ifdef _WIN32
// A console shows UTF-16 through WriteConsoleW whatever its code page.
// Anything else (a file, a pipe) is read by cmd's type and more, and by
// PowerShell, in the console's code page (the OEM one, 866 under Russian
// settings, where there is no console): the text goes in that code page when
// it has the Russian letters, what else it lacks as '?'. One that has none
// (437, 1252) would turn every letter into '?': there the text goes as
// UTF-8, which Notepad and PowerShell's Get-Content -Encoding UTF8 read.
// JSON is ASCII alone, the same bytes in either: one file can take both.
bool IsConsole(std::FILE* stream) {
    DWORD mode;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

UINT CodePageOf(const std::wstring& wide, UINT codePage) {
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), nullptr,
                                      0, nullptr, &lost);
    return n > 0 && !lost ? codePage : CP_UTF8;
}

UINT RedirectedCodePage() {
    static const UINT codePage = [] {
        UINT console = GetConsoleOutputCP();
        if (console == 0) console = GetOEMCP();
        if (console == CP_UTF8) return console;
        return CodePageOf(flowarc::Wide(flowarc::RussianLetters), console);
    }();
    return codePage;
}

std::string InRedirectedCodePage(const std::string& utf8) {
    const UINT codePage = RedirectedCodePage();
    if (codePage == CP_UTF8 || utf8.empty()) return utf8;
    const std::wstring wide = flowarc::Wide(utf8);
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// The C library holds what goes to a file until its buffer fills or the
// program ends: flushed at once, each line is in a log when its archive
// ends, even of a batch that is killed later.
void Write(std::FILE* stream, const std::string& utf8, bool endOnBrokenPipe = true) {
    if (!IsConsole(stream)) {
        const std::string bytes = InRedirectedCodePage(utf8);
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() && std::fflush(stream) == 0;
        if (!written && errno == EPIPE && endOnBrokenPipe) flowarc::EndOnBrokenPipe();
        return;
    }
    std::fflush(stream);
    const std::wstring wide = flowarc::Wide(utf8);
    DWORD written;
    WriteConsoleW(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
}

// The one-line display redraws itself with "\r" and an erase sequence,
// which a console understands once asked to.
bool CanShowProgress() {
    if (!IsConsole(stderr)) return false;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stderr)));
    DWORD mode = 0;
    GetConsoleMode(console, &mode);
    return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
// A reader gone from the pipe ends the program as SIGPIPE does, once the
// temporary files are removed (EndOnBrokenPipe).
void Write(std::FILE* stream, const std::string& utf8, bool endOnBrokenPipe = true) {
    if (std::fwrite(utf8.data(), 1, utf8.size(), stream) != utf8.size() && errno == EPIPE && endOnBrokenPipe) {
        flowarc::EndOnBrokenPipe();
    }
}
bool CanShowProgress() { return isatty(fileno(stderr)) != 0; }
#endif

void Flush(std::FILE* stream) {
    if (std::fflush(stream) != 0 && errno == EPIPE) flowarc::EndOnBrokenPipe();
}

enum class SummaryStyle { None, Text, Json };

// Out of memory while the batch's other runs hold theirs, what is to be told
// of an archive waits for them to give some back (a few seconds at most)
// rather than end the batch with a message of no archive.
template <class Telling>
void WhenMemoryAllows(const Telling& tell) {
    for (int attempt = 0;; ++attempt) {
        try {
            return tell();
        } catch (const std::bad_alloc&) {
            if (attempt == 200) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
}

// Standard error, shared by the runs of a batch: the progress line belongs
// to the archive whose outcome is to be told next. Once the batch is
// interrupted (ending), its report alone is told.
// Once the reader of standard error is gone (SIGPIPE): nothing more is told.
// Not under a lock: the thread whose write found the pipe closed may hold the
// terminal's.
std::atomic<bool> silenced{false};
struct Terminal {
    std::mutex lock;
    std::atomic<std::size_t> telling{0};
    // Under lock.
    std::size_t converted = 0;
    bool ending = false;
};

// Reports one archive's run: its outcome is kept until it is told, in the
// order of the arguments, on standard error.
class TerminalView final : public flowarc::ConversionView {
public:
    TerminalView(std::string archivePath, std::size_t index, bool showProgress, Terminal& terminal)
        : archivePath_(std::move(archivePath)), index_(index), showProgress_(showProgress), terminal_(terminal) {}

    bool Converted() const { return exported_ && !failed_; }
    const std::string& ArchivePath() const { return archivePath_; }

    void ReportUnsupportedArchive() override { FailArchive(flowarc::UnsupportedFailure()); }
    void ReportNoMatchingFiles() { FailArchive(flowarc::NoMatchingFilesFailure()); }
    void ReportOutOfMemory() { FailArchive(flowarc::OutOfMemoryFailure(archivePath_)); }
    // An output the batch refuses the archive before its run.
    void ReportRefusal(const flowarc::OutputFate& refused) {
        outputs_.push_back(refused);
        Fail(refused.message);
    }

    void ReportUnreadableArchive(const std::string& archivePath, const flowarc::ArchiveLoadError& error) override {
        FailArchive(flowarc::LoadFailure(archivePath, error));
    }

    void ReportEmptyRange(const std::string& archivePath, flowarc::TimeWindow window) override {
        FailArchive(flowarc::EmptyRangeFailure(archivePath, window));
    }

    // The archive's summary, told before its lines; with outputs, the JSON
    // tells each one's fate too.
    void SetSummary(flowarc::SummaryOutcome outcome, const std::optional<flowarc::TimeWindow>& window) {
        summary_ = std::move(outcome);
        if (!summary_->summary) FailArchive(flowarc::SummaryFailure(archivePath_, *summary_, window));
    }
    // Before the batch begins: an interruption may tell the archive before
    // its summary is made.
    void SetSummaryStyle(SummaryStyle style, bool withOutputs) {
        style_ = style;
        withOutputs_ = withOutputs;
    }

    void BeginExport(const std::string& path, flowarc::OutputFormat format = flowarc::OutputFormat::Table) override {
        label_ = flowarc::ExportFileLabelFor(format);
        textPath_ = path;
        exported_ = true;
    }

    bool FollowsProgress() const override { return showProgress_; }

    void ReportProgress(float ratio) override {
        if (!showProgress_) return;
        // The line shows only the figure: redrawn when it changes.
        if (!shown_) {
            progress_.Start(0);
            progress_.Update(ratio);
        } else if (!progress_.Update(ratio).percent) {
            return;
        }
        if (terminal_.telling != index_) return;
        std::lock_guard<std::mutex> guard(terminal_.lock);
        shown_ = true;
        Write(stderr, "\r" + flowarc::EscapedForTerminal(label_ + textPath_) + "  " +
                          std::to_string(progress_.Percent()) + "%");
        std::fflush(stderr);
    }

    void EndExport() override {
        if (shown_) {
            std::lock_guard<std::mutex> guard(terminal_.lock);
            Write(stderr, "\r\033[K");
        }
        shown_ = false;
    }

    // Each output's line, in the order of the outputs: what was written is
    // named even when another output of the archive failed.
    // An output written is told so whatever memory the other runs hold at
    // this moment: the texts are made first, then kept with nothing more to
    // allocate, so a try that fails leaves nothing half told.
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        const bool written = outcome.result == flowarc::OutputOutcome::Result::Written;
        WhenMemoryAllows([&] {
            flowarc::OutputFate fate = flowarc::FateOf(outcome);
            const std::string line = Line(written ? flowarc::OutputDoneText(flowarc::ExportFileLabelFor(outcome.format),
                                                                            outcome.path)
                                                  : flowarc::OutputFailureText(outcome));
            outputs_.reserve(outputs_.size() + 1);
            told_.reserve(told_.size() + line.size());
            outputs_.push_back(std::move(fate));
            told_ += line;
        });
        if (!written) {
            failed_ = true;
            cutShort_ = cutShort_ || flowarc::Interrupted();
        }
    }

    // The outcome, on standard error, counted among the converted when it
    // is one and counts; the next archive's progress may follow.
    void Tell(bool counts) {
        std::lock_guard<std::mutex> guard(terminal_.lock);
        if (terminal_.ending || silenced) return;
        if (const std::string out = SummaryOut(); !out.empty()) {
            Write(stdout, out);
            // In a file as soon as its archive is done, as the lines are.
            Flush(stdout);
        }
        Write(stderr, told_);
        if (counts && Converted()) ++terminal_.converted;
        terminal_.telling = index_ + 1;
    }
    // Once its run has returned: its lines, and whether an interruption
    // failed one of its outputs.
    const std::string& Told() const { return told_; }
    bool CutShort() const { return cutShort_; }

    // What goes on standard output: the summary, text or JSON, or the JSON
    // of the archive's failure; nothing without --summary.
    std::string SummaryOut() const {
        const std::vector<flowarc::OutputFate>* outputs = withOutputs_ ? &outputs_ : nullptr;
        const flowarc::ArchiveSummary* summary = summary_ && summary_->summary ? &*summary_->summary : nullptr;
        const flowarc::FrameRange* range = summary_ && summary_->range ? &*summary_->range : nullptr;
        const flowarc::Volumes* volumes = summary_ && summary_->volumes ? &*summary_->volumes : nullptr;
        switch (style_) {
            case SummaryStyle::None: break;
            case SummaryStyle::Json:
                if (summary) return flowarc::SummaryJson(archivePath_, *summary, range, volumes, outputs);
                return flowarc::SummaryJsonProblem(archivePath_, failure_.value_or(flowarc::ArchiveFailureReason{}),
                                                   outputs);
            case SummaryStyle::Text:
                if (!summary) break;
                return (index_ != 0 ? "\n" : "") +
                       flowarc::SummaryText(flowarc::EscapedForTerminal(archivePath_), *summary, range, volumes);
        }
        return {};
    }
    // The JSON told for an archive the interruption cut short.
    std::string InterruptedJson() const {
        if (style_ != SummaryStyle::Json) return {};
        return flowarc::SummaryJsonProblem(archivePath_, flowarc::InterruptedFailure(archivePath_));
    }

private:
    // The archive's own failure, which the JSON tells as its "error": the
    // first, when a summary's and a run's might both be.
    void FailArchive(const flowarc::ArchiveFailureReason& failure) {
        if (!failure_) failure_ = failure;
        Fail(failure.message);
    }
    void Fail(const std::string& text) {
        failed_ = true;
        Keep(text);
    }
    void Keep(const std::string& text) { told_ += Line(text); }
    std::string Line(const std::string& text) const {
        return flowarc::EscapedForTerminal(archivePath_ + ": " + text) + "\n";
    }

    std::string archivePath_;
    std::size_t index_;
    std::string textPath_;
    std::string told_;
    std::string label_ = flowarc::ExportFileLabel;
    bool showProgress_;
    Terminal& terminal_;
    bool exported_ = false;
    bool failed_ = false;
    bool cutShort_ = false;
    bool shown_ = false;
    flowarc::ProgressTracker progress_;
    std::optional<flowarc::SummaryOutcome> summary_;
    std::optional<flowarc::ArchiveFailureReason> failure_;
    std::vector<flowarc::OutputFate> outputs_;
    SummaryStyle style_ = SummaryStyle::None;
    bool withOutputs_ = false;
};

enum class RunState { NotBegun, Running, Ran };

// What an interruption of the batch tells (SayInterrupted).
struct InterruptedBatch {
    std::vector<TerminalView>& views;
    std::vector<std::atomic<RunState>>& states;
    const std::vector<char>& counts;
    Terminal& terminal;
    bool showProgress;
};
// Held from the report on to the program's end, so the batch outlives it.
std::mutex interruptedLock;
InterruptedBatch* interruptedBatch = nullptr;
// The archives named, for an interruption before the batch has begun (the
// archives' folders are probed as they are listed, and the outputs' as
// they are planned).
std::atomic<std::size_t> archivesNamed{0};

// Once the staged files are removed: each archive the interruption cut
// short by name, after the lines of those not yet told, how many never
// began, and the count. (The lines told already stand.) Not told, nothing
// more is: no run's line either.
void SayInterrupted(bool tell) {
    if (!tell) {
        silenced = true;
        return;
    }
    interruptedLock.lock();
    if (!interruptedBatch) {
        if (const std::size_t count = archivesNamed.load()) {
            std::string text = flowarc::NotBegunArchivesText(count) + "\n";
            if (count > 1) text += flowarc::BatchCountText(count, 0) + "\n";
            Write(stderr, text, false);
        }
        return;
    }
    InterruptedBatch& batch = *interruptedBatch;
    std::lock_guard<std::mutex> guard(batch.terminal.lock);
    batch.terminal.ending = true;
    std::string text = batch.showProgress ? "\r\033[K" : "";
    std::string out;
    std::size_t converted = batch.terminal.converted, notBegun = 0;
    const std::size_t count = batch.views.size();
    for (std::size_t i = 0; i < count; ++i) {
        const TerminalView& view = batch.views[i];
        const RunState state = batch.states[i].load();
        if (state == RunState::NotBegun) {
            ++notBegun;
            continue;
        }
        const bool ran = state == RunState::Ran;
        if (ran && i >= batch.terminal.telling) {
            text += view.Told();
            out += view.SummaryOut();
            converted += view.Converted() && batch.counts[i];
        }
        if (!ran || view.CutShort()) {
            text += flowarc::EscapedForTerminal(view.ArchivePath() + ": " +
                                                flowarc::InterruptedArchiveText(view.ArchivePath())) +
                    "\n";
            // A run still going is not to be read: its JSON is of its
            // archive alone.
            if (!ran) out += view.InterruptedJson();
        }
    }
    if (notBegun != 0) text += flowarc::NotBegunArchivesText(notBegun) + "\n";
    if (count > 1) text += flowarc::BatchCountText(count, converted) + "\n";
    // Either may be the pipe whose reader is gone: the program is ending
    // all the same.
    Write(stdout, out, false);
    std::fflush(stdout);
    Write(stderr, text, false);
    std::fflush(stderr);
}

// The fault in one line and where to read more: the whole help would bury it.
int UsageError(const std::string& fault) {
    Write(stderr, flowarc::CliUsageText(fault));
    return ExitUsage;
}

// "xlsx,csv" into formats, in order, each once; false for a name not known.
bool ParseFormats(std::string_view list, std::vector<flowarc::OutputFormat>& formats) {
    formats.clear();
    for (;;) {
        const std::size_t comma = list.find(',');
        const auto format = flowarc::OutputFormatNamed(list.substr(0, comma));
        if (!format) return false;
        if (std::find(formats.begin(), formats.end(), *format) == formats.end()) formats.push_back(*format);
        if (comma == std::string_view::npos) return true;
        list.remove_prefix(comma + 1);
    }
}

#ifdef _WIN32
constexpr bool Windows = true;

// Each argument with '*' or '?' in its last part becomes the files it
// matches, in their order; one that matches none stays, marked unmatched.
void ExpandPatterns(std::vector<std::string>& archives, std::vector<char>& unmatched) {
    std::vector<std::string> expanded;
    std::vector<char> marks;
    for (const std::string& archive : archives) {
        std::vector<std::string> matches;
        if (flowarc::HasWildcards(archive)) matches = flowarc::ExpandWildcards(archive);
        if (!flowarc::HasWildcards(archive) || matches.empty()) {
            expanded.push_back(archive);
            marks.push_back(flowarc::HasWildcards(archive) ? 1 : 0);
        }
        for (std::string& match : matches) {
            expanded.push_back(std::move(match));
            marks.push_back(0);
        }
    }
    archives = std::move(expanded);
    unmatched = std::move(marks);
}
#else
// A Unix shell has expanded the patterns: what is left is a name.
constexpr bool Windows = false;
void ExpandPatterns(std::vector<std::string>&, std::vector<char>&) {}
#endif

// The units of the file named, or of the user's file: a broken line is told
// and skipped, and the user's file that cannot be read is told and left
// out. Only a file named that cannot be read is a usage error, said.
std::optional<std::string> ReadUnits(const std::optional<std::string>& named, flowarc::UnitTable& units,
                                     std::optional<int>& dayStartHour) {
    const std::string path = named ? *named : flowarc::UserUnitsPath();
    if (path.empty()) return std::nullopt;
    const flowarc::UnitsFileRead read = flowarc::ReadUnitsFile(path);
    if (read.error || (named && !read.file)) {
        const std::string text = flowarc::UnitsFileFailedText(
            path, flowarc::ReasonText(read.error ? *read.error : flowarc::SystemError(ENOENT)));
        if (named) return text;
        Write(stderr, "flowarc-cli: " + flowarc::EscapedForTerminal(text) + "\n");
        return std::nullopt;
    }
    if (!read.file) return std::nullopt;
    for (const auto& [line, text] : read.file->broken) {
        Write(stderr, "flowarc-cli: " + flowarc::EscapedForTerminal(flowarc::BrokenUnitsLineText(path, line, text)) + "\n");
    }
    units = read.file->units;
    dayStartHour = read.file->dayStartHour;
    return std::nullopt;
}

// What the arguments ask for.
struct Options {
    bool quiet = false;
    // One converter a core by default: a table is written on one core.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<flowarc::OutputFormat> formats = {flowarc::OutputFormat::Table};
    SummaryStyle summary = SummaryStyle::None;
    bool formatGiven = false;
    std::string outputFolder;
    std::optional<std::int64_t> from, to;
    std::optional<flowarc::TimeWindow> window;
    std::vector<std::string> archives;
    flowarc::VolumeSettings settings;
    flowarc::UnitTable unitsGiven;
    std::optional<std::string> unitsFile;
    // --day-start wins over the units file's day start.
    bool dayStartGiven = false;
    std::optional<flowarc::Period> periods;
};

// An option read, or the program's end: its exit status, once said why.
using Parsed = std::optional<int>;
constexpr Parsed GoOn = std::nullopt;

// The value of "-x VALUE", "--name VALUE" or "--name=VALUE" at args[i]; i
// moves past a separate value. Nothing when none follows.
std::optional<std::string> ValueOf(const std::vector<std::string>& args, std::size_t& i) {
    const std::size_t equals = args[i].find('=');
    if (args[i].starts_with("--") && equals != std::string::npos) return args[i].substr(equals + 1);
    if (i + 1 == args.size()) return std::nullopt;
    return args[++i];
}

Parsed ParseOutputFolder(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    const std::string option = args[i];
    const auto folder = ValueOf(args, i);
    if (!folder || folder->empty()) return UsageError(flowarc::NoFolderGivenText(option));
    o.outputFolder = *folder;
    if (auto error = flowarc::RequireFolder(o.outputFolder)) {
        return UsageError(flowarc::OutputFolderFailedText(o.outputFolder, flowarc::ReasonText(*error)));
    }
    return GoOn;
}

Parsed ParseFormat(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    const std::string option = args[i];
    const auto list = ValueOf(args, i);
    if (!list) return UsageError(flowarc::NoFormatGivenText(option));
    if (!ParseFormats(*list, o.formats)) return UsageError(flowarc::UnknownFormatText(*list));
    o.formatGiven = true;
    return GoOn;
}

Parsed ParseJobs(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    const std::string_view arg = args[i];
    std::string value;
    if (arg == "-j" || arg == "--jobs") {
        if (++i == args.size()) return UsageError(flowarc::NoNumberGivenText(std::string(arg)));
        value = args[i];
    } else if (arg.starts_with("--jobs=")) {
        value = arg.substr(7);
    } else if (arg.starts_with("-j") && !arg.starts_with("--")) {
        value = arg.substr(2);
    } else {
        return UsageError(flowarc::UnknownOptionText(args[i]));
    }
    unsigned n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size() || n == 0 || n > 1024) {
        return UsageError(flowarc::BadJobsText(value));
    }
    o.jobs = n;
    return GoOn;
}

// --unit, --units, --periods and --day-start.
Parsed ParseVolumeOption(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    const std::string name = args[i].substr(0, args[i].find('='));
    const auto given = ValueOf(args, i);
    if (!given) return UsageError(flowarc::NoValueGivenText(name));
    const std::string& value = *given;
    if (name == "--unit") {
        const auto unit = flowarc::ParseUnitAssignment(value);
        if (!unit) return UsageError(flowarc::BadUnitText(value));
        o.unitsGiven[unit->first] = unit->second;
    } else if (name == "--units") {
        if (value.empty()) return UsageError(flowarc::NoUnitsFileGivenText);
        o.unitsFile = value;
    } else if (name == "--periods") {
        if (value != "hour" && value != "day") return UsageError(flowarc::BadPeriodsText(value));
        o.periods = value == "hour" ? flowarc::Period::Hour : flowarc::Period::Day;
    } else {
        int hour = -1;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hour);
        if (error != std::errc() || end != value.data() + value.size() || hour < 0 || hour > 23) {
            return UsageError(flowarc::BadDayStartText(value));
        }
        o.settings.dayStartHour = hour;
        o.dayStartGiven = true;
    }
    return GoOn;
}

// --from and --to.
Parsed ParseTime(const std::vector<std::string>& args, std::size_t& i, Options& o) {
    const std::string_view arg = args[i];
    const bool isFrom = arg.starts_with("--from");
    const std::string name = isFrom ? "--from" : "--to";
    if (arg != name && (arg.size() <= name.size() || arg[name.size()] != '=')) {
        return UsageError(flowarc::UnknownOptionText(args[i]));
    }
    const auto value = ValueOf(args, i);
    if (!value) return UsageError(flowarc::NoTimeGivenText(name));
    const flowarc::IsoTimeRead time = flowarc::ReadIsoDateTime(*value);
    switch (time.fault) {
        case flowarc::IsoTimeRead::Fault::None: break;
        case flowarc::IsoTimeRead::Fault::Form: return UsageError(flowarc::BadTimeFormText(name, *value));
        case flowarc::IsoTimeRead::Fault::NoSuchDay: return UsageError(flowarc::NoSuchDayText(name, *value));
        case flowarc::IsoTimeRead::Fault::NoSuchTime: return UsageError(flowarc::NoSuchTimeText(name, *value));
    }
    (isFrom ? o.from : o.to) = time.seconds;
    return GoOn;
}

// Each argument in turn; --help and --version end the program there.
Parsed ParseArguments(const std::vector<std::string>& args, Options& o) {
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        Parsed parsed = GoOn;
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help" || (Windows && arg == "/?"))) {
            Write(stdout, flowarc::CliHelpText(Windows));
            return ExitConverted;
        } else if (!options || arg.size() <= 1 || arg[0] != '-') {
            o.archives.emplace_back(arg);
        } else if (arg == "-V" || arg == "--version") {
            Write(stdout, flowarc::CliVersionText(FLOWARC_VERSION));
            return ExitConverted;
        } else if (arg == "-o" || arg == "--output-dir" || arg.starts_with("--output-dir=")) {
            parsed = ParseOutputFolder(args, i, o);
        } else if (arg == "-q" || arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "-f" || arg == "--format" || arg.starts_with("--format=")) {
            parsed = ParseFormat(args, i, o);
        } else if (arg.starts_with("-j") || arg.starts_with("--jobs")) {
            parsed = ParseJobs(args, i, o);
        } else if (arg == "--summary" || arg == "--summary=text") {
            o.summary = SummaryStyle::Text;
        } else if (arg == "--summary=json") {
            o.summary = SummaryStyle::Json;
        } else if (arg == "--unit" || arg.starts_with("--unit=") || arg == "--units" || arg.starts_with("--units=") ||
                   arg == "--periods" || arg.starts_with("--periods=") || arg == "--day-start" ||
                   arg.starts_with("--day-start=")) {
            parsed = ParseVolumeOption(args, i, o);
        } else if (arg.starts_with("--from") || arg.starts_with("--to")) {
            parsed = ParseTime(args, i, o);
        } else {
            parsed = UsageError(flowarc::UnknownOptionText(args[i]));
        }
        if (parsed) return parsed;
    }
    return GoOn;
}

// What the options ask for together; the units file read.
Parsed CheckOptions(Options& o) {
    if (o.archives.empty()) return UsageError(flowarc::NoArchiveGivenText);
    if (o.periods && o.summary == SummaryStyle::None) return UsageError(flowarc::PeriodsWithoutSummaryText);
    std::optional<int> fileDayStart;
    if (auto usage = ReadUnits(o.unitsFile, o.settings.units, fileDayStart)) return UsageError(*usage);
    if (fileDayStart && !o.dayStartGiven) o.settings.dayStartHour = *fileDayStart;
    for (const auto& [code, unit] : o.unitsGiven) o.settings.units[code] = unit;
    if (!o.from && !o.to) return GoOn;
    if (!o.from || !o.to) return UsageError(flowarc::FromWithoutToText);
    if (*o.from >= *o.to) return UsageError(flowarc::FromNotBeforeToText);
    if (o.summary == SummaryStyle::None && !o.formatGiven) return UsageError(flowarc::RangeWithoutOutputText);
    const auto wholeOnly = [](flowarc::OutputFormat f) { return !flowarc::Describe(f).takesRange; };
    if (o.formatGiven && std::any_of(o.formats.begin(), o.formats.end(), wholeOnly)) {
        return UsageError(flowarc::TableOfRangeAskedText());
    }
    o.window = flowarc::TimeWindow{*o.from, *o.to};
    return GoOn;
}

// The archives to convert, patterns expanded, each once: an archive named
// twice is one archive, converted and counted once. Those marked in
// unmatched are patterns that match nothing, told in their place.
void ListArchives(std::vector<std::string>& archives, std::vector<char>& unmatched) {
    unmatched.assign(archives.size(), 0);
    if (Windows) ExpandPatterns(archives, unmatched);
    const auto first = flowarc::FirstNamings(archives);
    if (first.size() == archives.size()) return;
    std::vector<std::string> once;
    std::vector<char> marks;
    for (const std::size_t i : first) {
        once.push_back(std::move(archives[i]));
        marks.push_back(unmatched[i]);
    }
    archives = std::move(once);
    unmatched = std::move(marks);
}

// What each archive is to write, and what the batch refuses it: an output
// that is another archive of the batch is written by no one, and one two
// archives would share goes to the first only, refused before anything is
// written, so that no run ever destroys an archive still to be read or
// overwrites another's output, at one job or at many.
struct Plan {
    std::vector<std::vector<flowarc::OutputFormat>> formatsOf;
    std::vector<std::vector<flowarc::OutputFate>> refusals;
};
Plan PlanOutputs(const Options& o, const std::vector<char>& unmatched) {
    Plan plan{std::vector<std::vector<flowarc::OutputFormat>>(o.archives.size(), o.formats),
              std::vector<std::vector<flowarc::OutputFate>>(o.archives.size())};
    if (o.summary != SummaryStyle::None && !o.formatGiven) {
        for (auto& formats : plan.formatsOf) formats.clear();
        return plan;
    }
    for (const flowarc::SharedOutput& shared :
         flowarc::FindSharedOutputs(o.archives, o.formats, o.outputFolder, o.window)) {
        if (unmatched[shared.archive]) continue;
        auto& left = plan.formatsOf[shared.archive];
        left.erase(std::find(left.begin(), left.end(), shared.format));
        plan.refusals[shared.archive].push_back(flowarc::FateOf(shared, o.archives));
    }
    return plan;
}

// The summary asked for, told by the view before the archive's lines; false
// when the archive is not to be converted after it (ConvertAfterSummary).
bool Summarize(const Options& o, TerminalView& view, char& summarized) {
    flowarc::SummaryOutcome outcome;
    try {
        outcome = flowarc::SummarizeArchiveFile(view.ArchivePath(), o.window, &o.settings, o.periods);
    } catch (const std::bad_alloc&) {
        outcome = {};
    }
    summarized = outcome.summary.has_value();
    const bool goOn = flowarc::ConvertAfterSummary(outcome);
    view.SetSummary(std::move(outcome), o.window);
    return goOn;
}

// One archive of the batch: its summary, its refusals, its run.
void ConvertOne(const Options& o, const Plan& plan, bool unmatched, flowarc::ArchiveConverter& converter,
                TerminalView& view, std::size_t i, char& summarized) {
    if (unmatched) {
        summarized = 0;
        view.ReportNoMatchingFiles();
        return;
    }
    // Out of memory part way, this archive fails and the batch goes on: the
    // memory its run held is free again.
    try {
        if (o.summary != SummaryStyle::None && !Summarize(o, view, summarized)) return;
        converter.SetVolumeSettings(o.settings);
        for (const flowarc::OutputFate& refusal : plan.refusals[i]) view.ReportRefusal(refusal);
        if (plan.formatsOf[i].empty()) return;
        if (o.window) {
            converter.ConvertRange(o.archives[i], *o.window, view, plan.formatsOf[i], o.outputFolder);
        } else {
            converter.ConvertArchive(o.archives[i], view, plan.formatsOf[i], o.outputFolder);
        }
    } catch (const std::bad_alloc&) {
        WhenMemoryAllows([&] { view.ReportOutOfMemory(); });
    }
}

// Converts the archives on the jobs asked for, telling each in order; the
// number of those converted, or, of a summary alone, of those summed up.
std::size_t ConvertArchives(const Options& o, const std::vector<char>& unmatched) {
    const std::vector<std::string>& archives = o.archives;
    const bool showProgress = !o.quiet && CanShowProgress();
    Terminal terminal;
    std::vector<TerminalView> views;
    views.reserve(archives.size());
    for (std::size_t i = 0; i < archives.size(); ++i) {
        views.emplace_back(archives[i], i, showProgress, terminal);
        views.back().SetSummaryStyle(o.summary, o.formatGiven);
    }
    std::vector<std::atomic<RunState>> states(archives.size());
    // An archive whose summary was asked for and could not be made is not
    // converted, whatever its outputs: the batch line says what the exit
    // status says.
    std::vector<char> summarized(archives.size(), 1);
    InterruptedBatch interrupted{views, states, summarized, terminal, showProgress};
    // Told while the batch lasts; an interruption's report, once begun,
    // holds the lock until the program ends.
    struct Registered {
        explicit Registered(InterruptedBatch& batch) {
            std::lock_guard<std::mutex> guard(interruptedLock);
            interruptedBatch = &batch;
        }
        ~Registered() {
            std::lock_guard<std::mutex> guard(interruptedLock);
            interruptedBatch = nullptr;
        }
    } registered{interrupted};
    flowarc::SetInterruptionReport(SayInterrupted);
    // Planned once an interruption has the batch to tell: the plan probes the
    // output folders, which takes a while for many.
    const Plan plan = PlanOutputs(o, unmatched);
    flowarc::ConvertBatch(
        archives.size(), o.jobs,
        [&](flowarc::ArchiveConverter& converter, std::size_t i) {
            states[i] = RunState::Running;
            struct Ran {
                std::atomic<RunState>& state;
                ~Ran() { state = RunState::Ran; }
            } ran{states[i]};
            ConvertOne(o, plan, unmatched[i] != 0, converter, views[i], i, summarized[i]);
        },
        [&](std::size_t i) { WhenMemoryAllows([&] { views[i].Tell(summarized[i] != 0); }); });
    // Every output refused once interrupted, the batch may end before the
    // interruption's report: the report ends the program.
    flowarc::AwaitInterruptionsEnd();
    std::lock_guard<std::mutex> guard(terminal.lock);
    const bool summaryAlone = o.summary != SummaryStyle::None && !o.formatGiven;
    if (summaryAlone) return static_cast<std::size_t>(std::count(summarized.begin(), summarized.end(), 1));
    if (archives.size() > 1 && !terminal.ending && !silenced) {
        Write(stderr, flowarc::BatchCountText(archives.size(), terminal.converted) + "\n");
    }
    return terminal.converted;
}

int Run(const std::vector<std::string>& args) {
    Options options;
    if (const Parsed ended = ParseArguments(args, options)) return *ended;
    if (const Parsed ended = CheckOptions(options)) return *ended;
    std::vector<char> unmatched;
    archivesNamed = options.archives.size();
    flowarc::SetInterruptionReport(SayInterrupted);
    ListArchives(options.archives, unmatched);
    archivesNamed = options.archives.size();
    const std::size_t converted = ConvertArchives(options, unmatched);
    return converted == options.archives.size() ? ExitConverted : ExitNotConverted;
}

// Past every other layer's care: what remains is to say so and fail.
int RunWithinMemory(const std::function<std::vector<std::string>()>& args) {
    try {
        return Run(args());
    } catch (const std::bad_alloc&) {
        // Nothing allocated: there may be no memory for a string.
        std::fputs("flowarc-cli: ", stderr);
        std::fputs(flowarc::OutOfMemoryText, stderr);
        std::fputs("\n", stderr);
        return ExitNotConverted;
    }
}

}  // namespace

#ifdef _WIN32
// Wide arguments: a Cyrillic or other name outside the ANSI code page
// arrives intact.
int wmain(int argc, wchar_t** argv) {
    flowarc::CleanUpOnInterruption();
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    return RunWithinMemory([&] {
        std::vector<std::string> args;
        for (int i = 0; i < argc; ++i) args.push_back(flowarc::Utf8(argv[i]));
        return args;
    });
}
#else
int main(int argc, char** argv) {
    flowarc::CleanUpOnInterruption();
    // Past a file size limit a write must fail with EFBIG and be reported,
    // not kill the process with the table half written.
    std::signal(SIGXFSZ, SIG_IGN);
    return RunWithinMemory([&] { return std::vector<std::string>(argv, argv + argc); });
}
#endif
