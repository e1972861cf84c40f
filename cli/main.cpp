// flowarc-cli: converts archives to text tables in a batch, on the window's core.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "conversion_run.h"
#include "messages.h"
#include "summary_text.h"
#include "utf16.h"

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
    "  -q, --quiet    не показывать ход преобразования\n"
    "  --summary[=text|json]\n"
    "                 вывести сводку по каждому архиву: период, кадры, кадры\n"
    "                 с ошибкой, расход по кодам единиц; json - по объекту\n"
    "                 JSON в строке. Таблицы при этом не записываются\n"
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

// Reports one archive's run on standard error.
class TerminalView final : public flowarc::ConversionView {
public:
    TerminalView(std::string archivePath, bool showProgress)
        : archivePath_(std::move(archivePath)), showProgress_(showProgress) {}

    bool Converted() const { return exported_ && !failed_; }

    void ReportUnsupportedArchive() override { Fail(flowarc::UnsupportedArchiveText); }

    void BeginExport(const std::string& textPath) override {
        textPath_ = textPath;
        exported_ = true;
    }

    void ReportProgress(float ratio) override {
        if (!showProgress_) return;
        // The line shows only the figure: redrawn when it changes.
        if (!shown_) {
            progress_.Start(0);
            progress_.Update(ratio);
        } else if (!progress_.Update(ratio).percent) {
            return;
        }
        shown_ = true;
        Write(stderr, "\r" + (flowarc::ExportFileLabel + textPath_) + "  " + std::to_string(progress_.Percent()) + "%");
        std::fflush(stderr);
    }

    void EndExport() override {
        if (shown_) Write(stderr, "\r\033[K");
        shown_ = false;
    }

    void ReportFailure(const std::string& message) override { Fail(message); }

    // Called once the run has returned: only then is success known.
    void ReportDone() const {
        if (Converted()) Print(std::string("готово. ") + flowarc::ExportFileLabel + textPath_);
    }

private:
    void Fail(const std::string& text) {
        failed_ = true;
        Print(text);
    }
    void Print(const std::string& text) const { Write(stderr, archivePath_ + ": " + text + "\n"); }

    std::string archivePath_;
    std::string textPath_;
    bool showProgress_;
    bool exported_ = false;
    bool failed_ = false;
    bool shown_ = false;
    flowarc::ProgressTracker progress_;
};

enum class SummaryStyle { None, Text, Json };

// Prints each archive's summary on standard output; returns how many had one.
std::size_t PrintSummaries(const std::vector<std::string>& archives, SummaryStyle style) {
    std::size_t summarized = 0;
    for (std::size_t i = 0; i < archives.size(); ++i) {
        const std::string& archive = archives[i];
        const flowarc::SummaryOutcome outcome = flowarc::SummarizeArchiveFile(archive);
        if (outcome.summary) ++summarized;
        if (style == SummaryStyle::Json) {
            // Scripts get one object per archive, a failed one included.
            Write(stdout, outcome.summary ? flowarc::SummaryJson(archive, *outcome.summary)
                                          : flowarc::SummaryJsonProblem(archive, outcome.problem));
        } else if (outcome.summary) {
            Write(stdout, (i != 0 ? "\n" : "") + flowarc::SummaryText(archive, *outcome.summary));
        }
        if (!outcome.summary) Write(stderr, archive + ": " + outcome.problem + "\n");
    }
    std::fflush(stdout);
    return summarized;
}

int Run(const std::vector<std::string>& args) {
    bool quiet = false;
    SummaryStyle summary = SummaryStyle::None;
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
        } else if (options && (arg == "--summary" || arg == "--summary=text")) {
            summary = SummaryStyle::Text;
        } else if (options && arg == "--summary=json") {
            summary = SummaryStyle::Json;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            Write(stderr, "flowarc-cli: неизвестный параметр \"" + args[i] + "\"\n" + Usage);
            return ExitUsage;
        } else {
            archives.emplace_back(arg);
        }
    }
    if (archives.empty()) {
        Write(stderr, std::string("flowarc-cli: не указан архивный файл\n") + Usage);
        return ExitUsage;
    }

    bool allSummarized = true;
    if (summary != SummaryStyle::None) allSummarized = PrintSummaries(archives, summary) == archives.size();
    // A summary alone writes no table.
    const bool writeTables = summary == SummaryStyle::None;
    if (!writeTables) return allSummarized ? ExitConverted : ExitNotConverted;

    const bool showProgress = !quiet && CanShowProgress();
    flowarc::ArchiveConverter converter;
    std::size_t converted = 0;
    for (const std::string& archive : archives) {
        TerminalView view(archive, showProgress);
        converter.ConvertArchive(archive, view);
        view.ReportDone();
        if (view.Converted()) ++converted;
    }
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
