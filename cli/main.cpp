// flowarc-cli: converts archives to text tables in a batch, on the window's core.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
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

#include "run/batch.h"
#include "run/conversion_run.h"
#include "presenter/messages.h"
#include "view/summary_text.h"
#include "platform/utf16.h"
#include "text/time_text.h"

namespace {

constexpr int ExitConverted = 0;
constexpr int ExitNotConverted = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage =
    "Использование: flowarc-cli [параметры] АРХИВ...\n"
    "Преобразует архивные файлы расходомера в текстовые таблицы.\n"
    "Таблица каждого архива записывается рядом с ним, с расширением .txt.\n"
    "\n"
    "Параметры:\n"
    "  -f, --format=ФОРМАТ  table - текстовая таблица (по умолчанию), xlsx - книга\n"
    "                 Excel (.xlsx), csv - файл CSV (.csv); несколько через запятую\n"
    "  -q, --quiet    не показывать ход преобразования\n"
    "  -j, --jobs=N   преобразовывать до N архивов одновременно (по умолчанию\n"
    "                 по числу ядер); сообщения идут в порядке архивов\n"
    "  --summary[=text|json]\n"
    "                 вывести сводку по каждому архиву: период, кадры, кадры\n"
    "                 с ошибкой, расход по кодам единиц; json - по объекту\n"
    "                 JSON в строке. Таблицы при этом не записываются,\n"
    "                 если не указан и --format\n"
    "  --from=ВРЕМЯ --to=ВРЕМЯ\n"
    "                 только кадры с верной датой и временем от --from\n"
    "                 (включая) до --to (не включая), для xlsx, csv и --summary;\n"
    "                 ВРЕМЯ: ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс.\n"
    "                 Файлы диапазона называются АРХИВ_ОТ_ДО.xlsx и .csv\n"
    "                 и полных не заменяют\n"
    "  -h, --help     показать эту справку\n"
    "  -V, --version  показать версию\n"
    "\n"
    "Код завершения: 0 - все архивы преобразованы; 1 - хотя бы один архив\n"
    "не поддерживается, не прочитан или таблица не записана; 2 - ошибка в параметрах.\n";

#ifdef _WIN32
// A console shows UTF-16 through WriteConsoleW whatever its code page;
// anything else (a file, a pipe) gets the UTF-8 bytes unchanged, LF and all.
bool IsConsole(std::FILE* stream) {
    DWORD mode;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

void Write(std::FILE* stream, const std::string& utf8) {
    if (!IsConsole(stream)) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream);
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
void Write(std::FILE* stream, const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }
bool CanShowProgress() { return isatty(fileno(stderr)) != 0; }
#endif

// Standard error, shared by the runs of a batch: the progress line belongs
// to the archive whose outcome is to be told next.
struct Terminal {
    std::mutex lock;
    std::atomic<std::size_t> telling{0};
};

// Reports one archive's run: its outcome is kept until it is told, in the
// order of the arguments, on standard error.
class TerminalView final : public flowarc::ConversionView {
public:
    TerminalView(std::string archivePath, std::size_t index, bool showProgress, Terminal& terminal)
        : archivePath_(std::move(archivePath)), index_(index), showProgress_(showProgress), terminal_(terminal) {}

    bool Converted() const { return exported_ && !failed_; }

    void ReportUnsupportedArchive() override { Fail(flowarc::UnsupportedArchiveText); }

    void ReportUnreadableArchive(const std::string& archivePath, const flowarc::FileError& error) override {
        Fail(flowarc::ArchiveOpenFailedText(archivePath, error.reason));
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
        Write(stderr, "\r" + (label_ + textPath_) + "  " + std::to_string(progress_.Percent()) + "%");
        std::fflush(stderr);
    }

    void EndExport() override {
        if (shown_) {
            std::lock_guard<std::mutex> guard(terminal_.lock);
            Write(stderr, "\r\033[K");
        }
        shown_ = false;
    }

    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        if (outcome.result == flowarc::OutputOutcome::Result::Written) {
            written_.push_back(flowarc::ExportFileLabelFor(outcome.format) + outcome.path);
        } else {
            Fail(flowarc::OutputFailureText(outcome));
        }
    }

    // Called once the run has returned: only then is success known.
    void ReportDone() {
        if (!Converted()) return;
        for (const std::string& output : written_) Keep("готово. " + output);
    }

    // The outcome, on standard error; the next archive's progress may follow.
    void Tell() {
        std::lock_guard<std::mutex> guard(terminal_.lock);
        Write(stderr, told_);
        terminal_.telling = index_ + 1;
    }

private:
    void Fail(const std::string& text) {
        failed_ = true;
        Keep(text);
    }
    void Keep(const std::string& text) { told_ += archivePath_ + ": " + text + "\n"; }

    std::string archivePath_;
    std::size_t index_;
    std::string textPath_;
    std::string told_;
    std::string label_ = flowarc::ExportFileLabel;
    // The outputs written, named once the whole run is known to have succeeded.
    std::vector<std::string> written_;
    bool showProgress_;
    Terminal& terminal_;
    bool exported_ = false;
    bool failed_ = false;
    bool shown_ = false;
    flowarc::ProgressTracker progress_;
};

// The fault in one line and where to read more: the whole help would bury it.
int UsageError(const std::string& fault) {
    Write(stderr, "flowarc-cli: " + fault + "\nПодробнее: flowarc-cli --help\n");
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

// Prints each archive's summary on standard output; returns how many had one.
std::size_t PrintSummaries(const std::vector<std::string>& archives, SummaryStyle style,
                           const std::optional<flowarc::TimeWindow>& window) {
    std::size_t summarized = 0;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::string& archive = archives[i];
        const flowarc::SummaryOutcome outcome = flowarc::SummarizeArchiveFile(archive, window);
        const flowarc::FrameRange* range = outcome.range ? &*outcome.range : nullptr;
        if (outcome.summary) ++summarized;
        if (style == SummaryStyle::Json) {
            // Scripts get one object per archive, a failed one included.
            Write(stdout, outcome.summary ? flowarc::SummaryJson(archive, *outcome.summary, range)
                                          : flowarc::SummaryJsonProblem(archive, outcome.problem));
        } else if (outcome.summary) {
            Write(stdout, (i != 0 ? "\n" : "") + flowarc::SummaryText(archive, *outcome.summary, range));
        }
        if (!outcome.summary) Write(stderr, archive + ": " + outcome.problem + "\n");
    }
    std::fflush(stdout);
    return summarized;
}

int Run(const std::vector<std::string>& args) {
    bool quiet = false;
    // One converter a core by default: a table is written on one core.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<flowarc::OutputFormat> formats = {flowarc::OutputFormat::Table};
    SummaryStyle summary = SummaryStyle::None;
    bool formatGiven = false;
    std::optional<std::int64_t> from, to;
    std::vector<std::string> archives;
    bool options = true;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            Write(stdout, Usage);
            return ExitConverted;
        } else if (options && (arg == "-V" || arg == "--version")) {
            Write(stdout, std::string("flowarc-cli ") + FLOWARC_VERSION + "\n");
            return ExitConverted;
        } else if (options && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (options && (arg == "-f" || arg.rfind("--format=", 0) == 0 || arg == "--format")) {
            const bool attached = arg.rfind("--format=", 0) == 0;
            if (!attached && i + 1 == args.size()) return UsageError("для параметра \"" + args[i] + "\" не указан формат");
            const std::string list = attached ? args[i].substr(9) : args[++i];
            if (!ParseFormats(list, formats)) return UsageError("неизвестный формат \"" + list + "\" (table, xlsx или csv)");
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
            const auto time = flowarc::ParseIsoDateTime(value);
            if (!time) {
                return UsageError("время " + std::string(name) + " \"" + std::string(value) +
                                  "\" не в виде ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс");
            }
            (isFrom ? from : to) = time;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("неизвестный параметр \"" + args[i] + "\"");
        } else {
            archives.emplace_back(arg);
        }
    }
    if (archives.empty()) return UsageError("не указан архивный файл");
    std::optional<flowarc::TimeWindow> window;
    if (from || to) {
        if (!from || !to) return UsageError("--from и --to указываются вместе");
        if (*from >= *to) return UsageError("время --from должно быть раньше времени --to");
        if (summary == SummaryStyle::None && !formatGiven) {
            return UsageError("для диапазона укажите --format=xlsx, csv или --summary");
        }
        if (formatGiven && std::find(formats.begin(), formats.end(), flowarc::OutputFormat::Table) != formats.end()) {
            return UsageError("текстовая таблица всегда содержит все кадры: для диапазона формат xlsx или csv");
        }
        window = flowarc::TimeWindow{*from, *to};
    }

    bool allSummarized = true;
    if (summary != SummaryStyle::None) allSummarized = PrintSummaries(archives, summary, window) == archives.size();
    // A summary alone writes no table.
    const bool writeTables = summary == SummaryStyle::None || formatGiven;
    if (!writeTables) return allSummarized ? ExitConverted : ExitNotConverted;

    const bool showProgress = !quiet && CanShowProgress();
    Terminal terminal;
    std::vector<TerminalView> views;
    views.reserve(archives.size());
    for (std::size_t i = 0; i < archives.size(); ++i) views.emplace_back(archives[i], i, showProgress, terminal);
    std::size_t converted = 0;
    flowarc::ConvertBatch(
        archives.size(), jobs,
        [&](flowarc::ArchiveConverter& converter, std::size_t i) {
            if (window) {
                converter.ConvertRange(archives[i], *window, views[i], formats);
            } else {
                converter.ConvertArchive(archives[i], views[i], formats);
            }
            views[i].ReportDone();
        },
        [&](std::size_t i) {
            views[i].Tell();
            if (views[i].Converted()) ++converted;
        });
    if (archives.size() > 1) {
        Write(stderr, "Архивов: " + std::to_string(archives.size()) + ", преобразовано: " + std::to_string(converted) +
                          ", не преобразовано: " + std::to_string(archives.size() - converted) + "\n");
    }
    return converted == archives.size() && allSummarized ? ExitConverted : ExitNotConverted;
}

}  // namespace

#ifdef _WIN32
// Wide arguments: a Cyrillic or other name outside the ANSI code page
// arrives intact.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(flowarc::Utf8(argv[i]));
    return Run(args);
}
#else
int main(int argc, char** argv) {
    // Past a file size limit a write must fail with EFBIG and be reported,
    // not kill the process with the table half written.
    std::signal(SIGXFSZ, SIG_IGN);
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
