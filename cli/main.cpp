// flowarc-cli: converts archives to text tables in a batch, on the window's core.

#include <algorithm>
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
    "  -f, --format=ФОРМАТ  table - текстовая таблица (по умолчанию), xlsx - книга\n"
    "                 Excel (.xlsx), csv - файл CSV (.csv); несколько через запятую\n"
    "  -q, --quiet    не показывать ход преобразования\n"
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

    void BeginExport(const std::string& textPath) override { BeginOutput(flowarc::OutputFormat::Table, textPath); }

    void BeginOutput(flowarc::OutputFormat format, const std::string& path) override {
        format_ = format;
        label_ = flowarc::ExportFileLabelFor(format);
        textPath_ = path;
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
        Write(stderr, "\r" + (label_ + textPath_) + "  " + std::to_string(progress_.Percent()) + "%");
        std::fflush(stderr);
    }

    void EndExport() override {
        if (shown_) Write(stderr, "\r\033[K");
        shown_ = false;
        // Named at the end, unless the failure to write it follows.
        written_.push_back(label_ + textPath_);
        justEnded_ = true;
    }

    void ReportFailure(const std::string& message) override {
        // The output just ended was not written after all (and not an output
        // refused before it began).
        const std::string notWritten = flowarc::OutputWriteFailedText(format_, textPath_, "");
        if (justEnded_ && message.compare(0, notWritten.size(), notWritten) == 0) written_.pop_back();
        justEnded_ = false;
        Fail(message);
    }

    // Called once the run has returned: only then is success known.
    void ReportDone() const {
        if (!Converted()) return;
        for (const std::string& output : written_) Print("готово. " + output);
    }

private:
    void Fail(const std::string& text) {
        failed_ = true;
        Print(text);
    }
    void Print(const std::string& text) const { Write(stderr, archivePath_ + ": " + text + "\n"); }

    std::string archivePath_;
    std::string textPath_;
    std::string label_ = flowarc::ExportFileLabel;
    flowarc::OutputFormat format_ = flowarc::OutputFormat::Table;
    std::vector<std::string> written_;
    bool justEnded_ = false;
    bool showProgress_;
    bool exported_ = false;
    bool failed_ = false;
    bool shown_ = false;
    flowarc::ProgressTracker progress_;
};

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

int Run(const std::vector<std::string>& args) {
    bool quiet = false;
    std::vector<flowarc::OutputFormat> formats = {flowarc::OutputFormat::Table};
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
            if (!attached && i + 1 == args.size()) {
                Write(stderr, "flowarc-cli: для параметра \"" + args[i] + "\" не указан формат\n" + Usage);
                return ExitUsage;
            }
            const std::string list = attached ? args[i].substr(9) : args[++i];
            if (!ParseFormats(list, formats)) {
                Write(stderr, "flowarc-cli: неизвестный формат \"" + list + "\" (table, xlsx или csv)\n" + Usage);
                return ExitUsage;
            }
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

    const bool showProgress = !quiet && CanShowProgress();
    flowarc::ArchiveConverter converter;
    std::size_t converted = 0;
    for (const std::string& archive : archives) {
        TerminalView view(archive, showProgress);
        converter.ConvertArchive(archive, view, formats);
        view.ReportDone();
        if (view.Converted()) ++converted;
    }
    if (archives.size() > 1) {
        Write(stderr, "Архивов: " + std::to_string(archives.size()) + ", преобразовано: " + std::to_string(converted) +
                          ", не преобразовано: " + std::to_string(archives.size() - converted) + "\n");
    }
    return converted == archives.size() ? ExitConverted : ExitNotConverted;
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
