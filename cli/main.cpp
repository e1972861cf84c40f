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
#include "presenter/messages.h"
#include "view/summary_text.h"
#include "platform/utf16.h"
#include "platform/wildcards.h"
#include "text/time_text.h"

namespace {

constexpr int ExitConverted = 0;
constexpr int ExitNotConverted = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage =
    "Использование: flowarc-cli [параметры] АРХИВ...\n"
    "Преобразует архивные файлы расходомера в текстовые таблицы.\n"
    "Таблица каждого архива записывается рядом с ним, с расширением .txt.\n"
#ifdef _WIN32
    "Архивы можно указать шаблоном: * - любые символы, ? - один символ\n"
    "(в последней части пути; скрытые и системные файлы пропускаются).\n"
#endif
    "\n"
    "Параметры:\n"
    "  -f, --format=ФОРМАТ  table - текстовая таблица (по умолчанию), xlsx - книга\n"
    "                 Excel (.xlsx), csv - файл CSV (.csv), pdf - отчет (.pdf):\n"
    "                 график и сводка; несколько через запятую\n"
    "  -o, --output-dir=ПАПКА\n"
    "                 записывать выходные файлы в эту папку (она должна\n"
    "                 существовать), а не рядом с архивами\n"
    "  -q, --quiet    не показывать ход преобразования\n"
    "  -j, --jobs=N   преобразовывать до N архивов одновременно (по умолчанию\n"
    "                 по числу ядер); сообщения идут в порядке архивов\n"
    "  --summary[=text|json]\n"
    "                 вывести сводку по каждому архиву: период, кадры, кадры\n"
    "                 с ошибкой, расход и объем по кодам единиц; json - по объекту\n"
    "                 JSON в строке. Таблицы при этом не записываются,\n"
    "                 если не указан и --format\n"
    "  --from=ВРЕМЯ --to=ВРЕМЯ\n"
    "                 только кадры с верной датой и временем от --from\n"
    "                 (включая) до --to (не включая), для xlsx, csv, pdf и --summary;\n"
    "                 ВРЕМЯ: ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс.\n"
    "                 Файлы диапазона называются АРХИВ_ОТ_ДО.xlsx, .csv и .pdf\n"
    "                 и полных не заменяют\n"
    "  --unit=КОД=ОБЪЕМ/ВРЕМЯ\n"
    "                 единица кода единиц архива на этот запуск, например 3=м3/ч\n"
    "                 или 4=л/с; ВРЕМЯ: с, мин, ч, сут (s, min, h, d). Можно\n"
    "                 указать несколько раз. По единице считается объем\n"
    "  --units=ФАЙЛ   единицы кодов из этого файла, а не из файла пользователя\n"
#ifdef _WIN32
    "                 %APPDATA%\\flowarc\\units.conf; строки вида 3 = м3/ч\n"
#else
    "                 ~/.config/flowarc/units.conf; строки вида 3 = м3/ч\n"
#endif
    "  --periods=hour|day\n"
    "                 в --summary и объемы по часам (hour) или по суткам (day)\n"
    "  --day-start=Ч  час начала суток для объемов по суткам, от 0 до 23\n"
    "                 (по умолчанию 0), в --summary и в книге xlsx\n"
    "  -h, --help     показать эту справку\n"
    "  -V, --version  показать версию\n"
    "\n"
    "Код завершения: 0 - все архивы преобразованы; 1 - хотя бы один архив\n"
    "не поддерживается, не прочитан, таблица не записана или в диапазоне нет\n"
    "ни одного кадра; 2 - ошибка в параметрах.\n";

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
        return CodePageOf(flowarc::Wide("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№"), console);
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

// Standard error, shared by the runs of a batch: the progress line belongs
// to the archive whose outcome is to be told next. Once the batch is
// interrupted (ending), its report alone is told.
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

    void ReportUnsupportedArchive() override { Fail(flowarc::UnsupportedArchiveText); }
    void ReportNoMatchingFiles() { Fail(flowarc::NoMatchingFilesText); }
    // What the batch refuses the archive, or what ended its run.
    void ReportRefusal(const std::string& text) { Fail(text); }

    void ReportUnreadableArchive(const std::string& archivePath, const flowarc::ArchiveLoadError& error) override {
        Fail(flowarc::ArchiveLoadFailedText(archivePath, error));
    }

    void ReportEmptyRange(const std::string& archivePath, flowarc::TimeWindow window) override {
        Fail(flowarc::EmptyRangeText(archivePath, window));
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
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        if (outcome.result == flowarc::OutputOutcome::Result::Written) {
            Keep(std::string("готово. ") + flowarc::ExportFileLabelFor(outcome.format) + outcome.path);
        } else {
            cutShort_ = cutShort_ || flowarc::Interrupted();
            Fail(flowarc::OutputFailureText(outcome));
        }
    }

    // The outcome, on standard error, counted among the converted when it
    // is one and counts; the next archive's progress may follow.
    void Tell(bool counts) {
        std::lock_guard<std::mutex> guard(terminal_.lock);
        if (terminal_.ending) return;
        Write(stderr, told_);
        if (counts && Converted()) ++terminal_.converted;
        terminal_.telling = index_ + 1;
    }
    // Once its run has returned: its lines, and whether an interruption
    // failed one of its outputs.
    const std::string& Told() const { return told_; }
    bool CutShort() const { return cutShort_; }

private:
    void Fail(const std::string& text) {
        failed_ = true;
        Keep(text);
    }
    void Keep(const std::string& text) { told_ += flowarc::EscapedForTerminal(archivePath_ + ": " + text) + "\n"; }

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

// Once the staged files are removed: each archive the interruption cut
// short by name, after the lines of those not yet told, how many never
// began, and the count. (The lines told already stand.)
void SayInterrupted() {
    interruptedLock.lock();
    if (!interruptedBatch) return;
    InterruptedBatch& batch = *interruptedBatch;
    std::lock_guard<std::mutex> guard(batch.terminal.lock);
    batch.terminal.ending = true;
    std::string text = batch.showProgress ? "\r\033[K" : "";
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
            converted += view.Converted() && batch.counts[i];
        }
        if (!ran || view.CutShort()) {
            text += flowarc::EscapedForTerminal(view.ArchivePath() + ": " +
                                                flowarc::InterruptedArchiveText(view.ArchivePath())) +
                    "\n";
        }
    }
    if (notBegun != 0) text += flowarc::NotBegunArchivesText(notBegun) + "\n";
    if (count > 1) text += flowarc::BatchCountText(count, converted) + "\n";
    // Standard error may be the pipe whose reader is gone: the program is
    // ending all the same.
    Write(stderr, text, false);
    std::fflush(stderr);
}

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

// The fault in one line and where to read more: the whole help would bury it.
int UsageError(const std::string& fault) {
    Write(stderr, "flowarc-cli: " + flowarc::EscapedForTerminal(fault) + "\nПодробнее: flowarc-cli --help\n");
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

enum class SummaryStyle { None, Text, Json };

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

// Prints each archive's summary, of the window's frames when there is one,
// on standard output; returns which had one.
std::vector<char> PrintSummaries(const std::vector<std::string>& archives, const std::vector<char>& unmatched,
                                 SummaryStyle style, const std::optional<flowarc::TimeWindow>& window,
                                 const flowarc::VolumeSettings& settings, std::optional<flowarc::Period> periods) {
    std::vector<char> summarized(archives.size(), 0);
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::string& archive = archives[i];
        if (unmatched[i]) {
            Write(stderr, flowarc::EscapedForTerminal(archive + ": " + flowarc::NoMatchingFilesText) + "\n");
            continue;
        }
        flowarc::SummaryOutcome outcome;
        try {
            outcome = flowarc::SummarizeArchiveFile(archive, window, &settings, periods);
        } catch (const std::bad_alloc&) {
            outcome = {};
            outcome.problem = flowarc::ArchiveOutOfMemoryText(archive);
        }
        const flowarc::FrameRange* range = outcome.range ? &*outcome.range : nullptr;
        const flowarc::Volumes* volumes = outcome.volumes ? &*outcome.volumes : nullptr;
        summarized[i] = outcome.summary.has_value();
        if (style == SummaryStyle::Json) {
            // Scripts get one object per archive, a failed one included.
            Write(stdout,
                  outcome.summary ? flowarc::SummaryJson(archive, *outcome.summary, range, volumes)
                                  : flowarc::SummaryJsonProblem(archive, outcome.problem));
        } else if (outcome.summary) {
            Write(stdout, (i != 0 ? "\n" : "") +
                              flowarc::SummaryText(flowarc::EscapedForTerminal(archive), *outcome.summary, range,
                                                   volumes));
        }
        if (!outcome.summary) Write(stderr, flowarc::EscapedForTerminal(archive + ": " + outcome.problem) + "\n");
        // In a file as soon as its archive is done, as the lines are.
        Flush(stdout);
    }
    return summarized;
}

// The units of the file named, or of the user's file: a broken line is told
// and skipped, and the user's file that cannot be read is told and left
// out. Only a file named that cannot be read is a usage error, said.
std::optional<std::string> ReadUnits(const std::optional<std::string>& named, flowarc::UnitTable& units,
                                     std::optional<int>& dayStartHour) {
    const std::string path = named ? *named : flowarc::UserUnitsPath();
    if (path.empty()) return std::nullopt;
    const flowarc::UnitsFileRead read = flowarc::ReadUnitsFile(path);
    if (read.error || (named && !read.file)) {
        const std::string text = read.error ? flowarc::UnitsFileFailedText(path, *read.error)
                                            : flowarc::UnitsFileFailedText(path, flowarc::SystemErrorReason(ENOENT));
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

int Run(const std::vector<std::string>& args) {
    bool quiet = false;
    // One converter a core by default: a table is written on one core.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<flowarc::OutputFormat> formats = {flowarc::OutputFormat::Table};
    SummaryStyle summary = SummaryStyle::None;
    bool formatGiven = false;
    std::string outputFolder;
    std::optional<std::int64_t> from, to;
    std::vector<std::string> archives;
    flowarc::VolumeSettings settings;
    flowarc::UnitTable unitsGiven;
    std::optional<std::string> unitsFile;
    // --day-start wins over the units file's day start.
    bool dayStartGiven = false;
    std::optional<flowarc::Period> periods;
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help" || (Windows && arg == "/?"))) {
            Write(stdout, Usage);
            return ExitConverted;
        } else if (options && (arg == "-V" || arg == "--version")) {
            Write(stdout, std::string("flowarc-cli ") + FLOWARC_VERSION + "\n");
            return ExitConverted;
        } else if (options && (arg == "-o" || arg == "--output-dir" || arg.starts_with("--output-dir="))) {
            const bool attached = arg.starts_with("--output-dir=");
            if (!attached && i + 1 == args.size()) return UsageError("для параметра \"" + args[i] + "\" не указана папка");
            outputFolder = attached ? args[i].substr(13) : args[++i];
            if (outputFolder.empty()) return UsageError("для параметра \"" + std::string(arg) + "\" не указана папка");
            if (auto error = flowarc::RequireFolder(outputFolder)) {
                return UsageError("папка для выходных файлов \"" + outputFolder + "\": " + error->reason);
            }
        } else if (options && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (options && (arg == "-f" || arg.rfind("--format=", 0) == 0 || arg == "--format")) {
            const bool attached = arg.rfind("--format=", 0) == 0;
            if (!attached && i + 1 == args.size()) return UsageError("для параметра \"" + args[i] + "\" не указан формат");
            const std::string list = attached ? args[i].substr(9) : args[++i];
            if (!ParseFormats(list, formats)) return UsageError("неизвестный формат \"" + list + "\" (table, xlsx, csv или pdf)");
            formatGiven = true;
        } else if (options && (arg == "-j" || arg.starts_with("--jobs") || (arg.starts_with("-j") && arg.size() > 2))) {
            std::string_view value;
            if (arg == "-j" || arg == "--jobs") {
                if (++i == args.size()) return UsageError("не указано число для " + std::string(arg));
                value = args[i];
            } else if (arg.starts_with("--jobs=")) {
                value = arg.substr(7);
            } else if (arg.starts_with("-j")) {
                value = arg.substr(2);
            } else {
                return UsageError("неизвестный параметр \"" + args[i] + "\"");
            }
            unsigned n = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size() || n == 0 || n > 1024) {
                return UsageError("число одновременных преобразований должно быть от 1 до 1024: \"" +
                                  std::string(value) + "\"");
            }
            jobs = n;
        } else if (options && (arg == "--summary" || arg == "--summary=text")) {
            summary = SummaryStyle::Text;
        } else if (options && arg == "--summary=json") {
            summary = SummaryStyle::Json;
        } else if (options && (arg == "--unit" || arg.starts_with("--unit=") || arg == "--units" ||
                               arg.starts_with("--units=") || arg == "--periods" || arg.starts_with("--periods=") ||
                               arg == "--day-start" || arg.starts_with("--day-start="))) {
            const std::size_t equals = arg.find('=');
            const std::string name(arg.substr(0, equals));
            std::string value;
            if (equals == std::string_view::npos) {
                if (++i == args.size()) return UsageError("не указано значение для " + name);
                value = args[i];
            } else {
                value = std::string(arg.substr(equals + 1));
            }
            if (name == "--unit") {
                const auto unit = flowarc::ParseUnitAssignment(value);
                if (!unit) return UsageError(flowarc::BadUnitText(value));
                unitsGiven[unit->first] = unit->second;
            } else if (name == "--units") {
                if (value.empty()) return UsageError("для параметра --units не указан файл");
                unitsFile = value;
            } else if (name == "--periods") {
                if (value != "hour" && value != "day") {
                    return UsageError("--periods: \"" + value + "\" - не hour и не day");
                }
                periods = value == "hour" ? flowarc::Period::Hour : flowarc::Period::Day;
            } else {
                int hour = -1;
                const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hour);
                if (error != std::errc() || end != value.data() + value.size() || hour < 0 || hour > 23) {
                    return UsageError(flowarc::BadDayStartText(value));
                }
                settings.dayStartHour = hour;
                dayStartGiven = true;
            }
        } else if (options && (arg.starts_with("--from") || arg.starts_with("--to"))) {
            const bool isFrom = arg.starts_with("--from");
            const std::string_view name = isFrom ? "--from" : "--to";
            std::string_view value;
            if (arg == name) {
                if (++i == args.size()) return UsageError("не указано время для " + std::string(name));
                value = args[i];
            } else if (arg.size() > name.size() && arg[name.size()] == '=') {
                value = arg.substr(name.size() + 1);
            } else {
                return UsageError("неизвестный параметр \"" + args[i] + "\"");
            }
            const flowarc::IsoTimeRead time = flowarc::ReadIsoDateTime(value);
            const std::string given = "время " + std::string(name) + " \"" + std::string(value) + "\"";
            switch (time.fault) {
                case flowarc::IsoTimeRead::Fault::None: break;
                case flowarc::IsoTimeRead::Fault::Form:
                    return UsageError(given + " не в виде ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс");
                case flowarc::IsoTimeRead::Fault::NoSuchDay:
                    return UsageError(given + ": такого дня нет в календаре");
                case flowarc::IsoTimeRead::Fault::NoSuchTime:
                    return UsageError(given + ": такого времени суток нет (часы от 00 до 23, минуты и секунды от 00 до 59)");
            }
            (isFrom ? from : to) = time.seconds;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("неизвестный параметр \"" + args[i] + "\"");
        } else {
            archives.emplace_back(arg);
        }
    }
    if (archives.empty()) return UsageError("не указан архивный файл");
    if (periods && summary == SummaryStyle::None) return UsageError("--periods указывается вместе с --summary");
    std::optional<int> fileDayStart;
    if (auto usage = ReadUnits(unitsFile, settings.units, fileDayStart)) return UsageError(*usage);
    if (fileDayStart && !dayStartGiven) settings.dayStartHour = *fileDayStart;
    for (const auto& [code, unit] : unitsGiven) settings.units[code] = unit;
    std::optional<flowarc::TimeWindow> window;
    if (from || to) {
        if (!from || !to) return UsageError("--from и --to указываются вместе");
        if (*from >= *to) return UsageError("время --from должно быть раньше времени --to");
        if (summary == SummaryStyle::None && !formatGiven) {
            return UsageError("для диапазона укажите --format=xlsx, csv, pdf или --summary");
        }
        const auto wholeOnly = [](flowarc::OutputFormat f) { return !flowarc::Describe(f).takesRange; };
        if (formatGiven && std::any_of(formats.begin(), formats.end(), wholeOnly)) {
            return UsageError("текстовая таблица всегда содержит все кадры: для диапазона формат xlsx, csv или pdf");
        }
        window = flowarc::TimeWindow{*from, *to};
    }
    // Patterns that match nothing are told in their place among the archives.
    std::vector<char> unmatched(archives.size(), 0);
    if (Windows) ExpandPatterns(archives, unmatched);
    // An archive named twice is one archive, converted and counted once.
    if (const auto first = flowarc::FirstNamings(archives); first.size() != archives.size()) {
        std::vector<std::string> once;
        std::vector<char> marks;
        for (const std::size_t i : first) {
            once.push_back(std::move(archives[i]));
            marks.push_back(unmatched[i]);
        }
        archives = std::move(once);
        unmatched = std::move(marks);
    }

    // An archive whose summary was asked for and could not be made is not
    // converted, whatever its outputs: the batch line says what the exit
    // status says.
    std::vector<char> summarized(archives.size(), 1);
    if (summary != SummaryStyle::None) summarized = PrintSummaries(archives, unmatched, summary, window, settings, periods);
    const bool allSummarized = std::find(summarized.begin(), summarized.end(), 0) == summarized.end();
    // A summary alone writes no table.
    const bool writeTables = summary == SummaryStyle::None || formatGiven;
    if (!writeTables) return allSummarized ? ExitConverted : ExitNotConverted;

    // An output that is another archive of the batch is written by no one,
    // and one two archives would share goes to the first only: refused before
    // anything is written, so that no run ever destroys an archive still to
    // be read or overwrites another's output, at one job or at many.
    std::vector<std::vector<flowarc::OutputFormat>> formatsOf(archives.size(), formats);
    std::vector<std::vector<std::string>> refusals(archives.size());
    for (const flowarc::SharedOutput& shared : flowarc::FindSharedOutputs(archives, formats, outputFolder, window)) {
        if (unmatched[shared.archive]) continue;
        auto& left = formatsOf[shared.archive];
        left.erase(std::find(left.begin(), left.end(), shared.format));
        refusals[shared.archive].push_back(flowarc::RefusedOutputText(shared, archives));
    }

    const bool showProgress = !quiet && CanShowProgress();
    Terminal terminal;
    std::vector<TerminalView> views;
    views.reserve(archives.size());
    for (std::size_t i = 0; i < archives.size(); ++i) views.emplace_back(archives[i], i, showProgress, terminal);
    std::vector<std::atomic<RunState>> states(archives.size());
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
    flowarc::ConvertBatch(
        archives.size(), jobs,
        [&](flowarc::ArchiveConverter& converter, std::size_t i) {
            states[i] = RunState::Running;
            struct Ran {
                std::atomic<RunState>& state;
                ~Ran() { state = RunState::Ran; }
            } ran{states[i]};
            if (unmatched[i]) {
                views[i].ReportNoMatchingFiles();
                return;
            }
            // Out of memory part way, this archive fails and the batch goes
            // on: the memory its run held is free again.
            try {
                converter.SetVolumeSettings(settings);
                for (const std::string& refusal : refusals[i]) views[i].ReportRefusal(refusal);
                if (formatsOf[i].empty()) return;
                if (window) {
                    converter.ConvertRange(archives[i], *window, views[i], formatsOf[i], outputFolder);
                } else {
                    converter.ConvertArchive(archives[i], views[i], formatsOf[i], outputFolder);
                }
            } catch (const std::bad_alloc&) {
                WhenMemoryAllows([&] { views[i].ReportRefusal(flowarc::ArchiveOutOfMemoryText(archives[i])); });
            }
        },
        [&](std::size_t i) { WhenMemoryAllows([&] { views[i].Tell(summarized[i] != 0); }); });
    // Every output refused once interrupted, the batch may end before the
    // interruption's report: the report ends the program.
    flowarc::AwaitInterruptionsEnd();
    std::lock_guard<std::mutex> guard(terminal.lock);
    const std::size_t converted = terminal.converted;
    if (archives.size() > 1 && !terminal.ending) {
        Write(stderr, flowarc::BatchCountText(archives.size(), converted) + "\n");
    }
    return converted == archives.size() ? ExitConverted : ExitNotConverted;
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
