// flowarc-cli: converts archives to text tables in a batch, on the window's core.

#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

#include "conversion_run.h"
#include "messages.h"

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
    "  -h, --help     показать эту справку\n"
    "  -V, --version  показать версию\n"
    "\n"
    "Код завершения: 0 - все архивы преобразованы; 1 - хотя бы один архив\n"
    "не поддерживается, не прочитан или таблица не записана; 2 - ошибка в параметрах.\n";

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
        const int percent = flowarc::ProgressPercent(ratio);
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        std::fprintf(stderr, "\r%s%s  %d%%", flowarc::ExportFileLabel, textPath_.c_str(), percent);
        std::fflush(stderr);
    }

    void EndExport() override {
        if (shownPercent_ >= 0) std::fputs("\r\033[K", stderr);
        shownPercent_ = -1;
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
    void Print(const std::string& text) const {
        std::fprintf(stderr, "%s: %s\n", archivePath_.c_str(), text.c_str());
    }

    std::string archivePath_;
    std::string textPath_;
    bool showProgress_;
    bool exported_ = false;
    bool failed_ = false;
    int shownPercent_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGXFSZ
    // Past a file size limit a write must fail with EFBIG and be reported,
    // not kill the process with the table half written.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    bool quiet = false;
    std::vector<std::string> archives;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            std::fputs(Usage, stdout);
            return ExitConverted;
        } else if (options && (arg == "-V" || arg == "--version")) {
            std::printf("flowarc-cli %s\n", FLOWARC_VERSION);
            return ExitConverted;
        } else if (options && (arg == "-q" || arg == "--quiet")) {
            quiet = true;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "flowarc-cli: неизвестный параметр \"%s\"\n%s", argv[i], Usage);
            return ExitUsage;
        } else {
            archives.emplace_back(arg);
        }
    }
    if (archives.empty()) {
        std::fprintf(stderr, "flowarc-cli: не указан архивный файл\n%s", Usage);
        return ExitUsage;
    }

    const bool showProgress = !quiet && isatty(fileno(stderr));
    flowarc::ArchiveConverter converter;
    std::size_t converted = 0;
    for (const std::string& archive : archives) {
        TerminalView view(archive, showProgress);
        converter.ConvertArchive(archive, view);
        view.ReportDone();
        if (view.Converted()) ++converted;
    }
    if (archives.size() > 1) {
        std::fprintf(stderr, "Архивов: %zu, преобразовано: %zu, не преобразовано: %zu\n", archives.size(), converted,
                     archives.size() - converted);
    }
    return converted == archives.size() ? ExitConverted : ExitNotConverted;
}
