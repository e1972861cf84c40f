#include "presenter/messages.h"

#include "output/output.h"
#include "run/conversion_run.h"
#include "text/plural.h"

namespace flowarc {

std::string ArchiveOpenFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось открыть архивный файл \"" + path + "\": " + reason;
}

std::string TableWriteFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось записать текстовый файл \"" + path + "\": " + reason;
}

std::string TableIsArchiveText(const std::string& path) {
    return "Текстовый файл \"" + path + "\" совпадает с архивным файлом: архив не перезаписан";
}

namespace {

// The output as a sentence names it: "файл Excel \"...\"", and at its start.
const char* FileNoun(OutputFormat format, bool capital = false) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return capital ? "Файл Excel" : "файл Excel";
        case OutputFormat::Csv: return capital ? "Файл CSV" : "файл CSV";
    }
    return capital ? "Текстовый файл" : "текстовый файл";
}

}  // namespace

const char* ExportStatusTextFor(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return XlsxStatusText;
        case OutputFormat::Csv: return CsvStatusText;
    }
    return ExportStatusText;
}

const char* ExportFileLabelFor(OutputFormat format) {
    switch (format) {
        case OutputFormat::Table: break;
        case OutputFormat::Xlsx: return XlsxFileLabel;
        case OutputFormat::Csv: return CsvFileLabel;
    }
    return ExportFileLabel;
}

std::string OutputWriteFailedText(OutputFormat format, const std::string& path, const std::string& reason) {
    if (format == OutputFormat::Table) return TableWriteFailedText(path, reason);
    return std::string("Не удалось записать ") + FileNoun(format) + " \"" + path + "\": " + reason;
}

std::string OutputIsArchiveText(OutputFormat format, const std::string& path) {
    if (format == OutputFormat::Table) return TableIsArchiveText(path);
    return std::string(FileNoun(format, true)) + " \"" + path + "\" совпадает с архивным файлом: архив не перезаписан";
}

std::string OutputFailureText(const OutputOutcome& outcome) {
    switch (outcome.result) {
        case OutputOutcome::Result::Written: break;
        case OutputOutcome::Result::Failed:
            return OutputWriteFailedText(outcome.format, outcome.path, outcome.error.reason);
        case OutputOutcome::Result::IsArchive: return OutputIsArchiveText(outcome.format, outcome.path);
    }
    return {};
}

std::string ArchivesReportText(std::size_t archives, const std::vector<ArchiveFailure>& failures) {
    const std::size_t failed = failures.size();
    std::string text = "Преобразовано архивов: " + std::to_string(archives - failed) + " из " + std::to_string(archives);
    if (failed == 0) return text;
    // The participle agrees with the count: "Не преобразован 21 архив".
    text += RussianPluralForm(failed) == PluralForm::One ? "\n\nНе преобразован " : "\n\nНе преобразованы ";
    text += CountedNoun(failed, "архив", "архива", "архивов") + ":";
    for (const ArchiveFailure& failure : failures) text += "\n" + failure.archivePath + " — " + failure.text;
    return text;
}

std::string ApplicationTitle(const std::string& executablePath) {
    const std::size_t slash = executablePath.find_last_of("/\\");
    std::string title = executablePath.substr(slash == std::string::npos ? 0 : slash + 1);
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

std::string ExceptionBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.')) {
        return message + ".";
    }
    return message;
}

}  // namespace flowarc
