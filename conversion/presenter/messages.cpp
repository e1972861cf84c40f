#include "presenter/messages.h"

#include <cstdio>

#include "archive/archive_summary.h"
#include "archive/flow_units.h"
#include "output/output_formats.h"
#include "platform/paths.h"
#include "run/conversion_run.h"
#include "text/plural.h"
#include "text/time_text.h"
#include "text/utf8.h"

namespace flowarc {

std::string ReasonText(const FileError& error) {
    switch (error.reason) {
        case Reason::NotFound: return "нет такого файла или папки";
        case Reason::AccessDenied: return "доступ запрещён";
        case Reason::IsFolder: return "это папка, а не файл";
        case Reason::PathNotFolder: return "часть пути не является папкой";
        case Reason::NoSpace: return "на диске нет места";
        case Reason::FileTooLarge: return "превышен допустимый размер файла";
        case Reason::ReadOnlyFileSystem: return "файловая система доступна только для чтения";
        case Reason::NameTooLong: return "слишком длинное имя файла";
        case Reason::TooManyFiles: return "открыто слишком много файлов";
        case Reason::InputOutput: return "ошибка ввода-вывода";
        case Reason::OutOfMemory: return OutOfMemoryText;
        case Reason::DiskQuota: return "превышена дисковая квота";
        case Reason::TooManySymbolicLinks: return "слишком много символических ссылок";
        case Reason::InvalidName: return "недопустимое имя файла";
        case Reason::HeldByAnotherProgram: return "файл открыт в другой программе";
        case Reason::DeviceNotReady: return "устройство не готово или отключено";
        case Reason::Busy: return "файл занят";
        case Reason::NotRegularFile: return "это не обычный файл (канал, устройство или сокет)";
        case Reason::Interrupted: return "работа программы прервана";
        case Reason::LostOpenFile: return "файловая система потеряла открытый файл";
        case Reason::Exists: return "файл уже существует";
        case Reason::CrossDevice: return "файлы на разных файловых системах";
        case Reason::FolderNotEmpty: return "папка не пуста";
        case Reason::TooManyLinks: return "слишком много ссылок на файл";
        case Reason::RunningProgram: return "файл занят: он выполняется как программа";
        case Reason::PipeOrSocket: return "это канал или сокет, а не файл";
        case Reason::PipeClosed: return "канал закрыт с другой стороны";
        case Reason::TemporarilyUnavailable: return "ресурс временно недоступен";
        case Reason::Deadlock: return "файл заблокирован, ожидание привело бы к взаимной блокировке";
        case Reason::NoLocks: return "нет свободных блокировок файлов";
        case Reason::NotSupportedBySystem: return "операция не поддерживается системой";
        case Reason::NotForThisFile: return "операция не подходит для этого файла";
        case Reason::BadAddress: return "внутренняя ошибка: неверный адрес";
        case Reason::OutOfRange: return "значение вне допустимого диапазона";
        case Reason::BadCharacters: return "имя содержит символы, недопустимые в этой файловой системе";
        case Reason::TooLargeForOperation: return "файл слишком велик для этой операции";
        case Reason::NotSupportedByFileSystem: return "операция не поддерживается файловой системой";
        case Reason::Cancelled: return "операция отменена";
        case Reason::TimedOut: return "истекло время ожидания ответа";
        case Reason::NotConnected: return "нет связи с файловой системой";
        case Reason::Stale: return "файл изменён или удалён на сервере";
        case Reason::NetworkUnreachable: return "сервер недоступен по сети";
        case Reason::ConnectionLost: return "связь с сервером прервана";
        case Reason::ConnectionRefused: return "сервер отказал в соединении";
        case Reason::Protocol: return "ошибка протокола связи с файловой системой";
        case Reason::NoBuffers: return "недостаточно памяти для буферов системы";
        case Reason::RemoteInputOutput: return "ошибка ввода-вывода на удалённом устройстве";
        case Reason::NoMedium: return "в устройстве нет носителя";
        case Reason::WrongMedium: return "неподходящий тип носителя";
        case Reason::FileSystemDamaged: return "файловая система повреждена, нужна её проверка";
        case Reason::NoData: return "данные недоступны";
        case Reason::NoKey: return "нет ключа к зашифрованной папке";
        case Reason::KeyInvalid: return "ключ к зашифрованной папке недействителен";
        case Reason::HardwareMemory: return "аппаратная ошибка памяти";
        case Reason::UnknownSystem: break;
        case Reason::UnknownWindows: return "неизвестная ошибка Windows (код " + std::to_string(error.code) + ")";
        case Reason::NotAFolder: return "это не папка";
        case Reason::EmptyFile: return EmptyArchiveReason;
        case Reason::ChangedWhileRead: return ArchiveChangedReason;
        case Reason::Unsupported: return UnsupportedArchiveText;
        case Reason::FrameLengthUnreadable:
            return "длина кадра в заголовке архива " + Counted(static_cast<std::uint64_t>(error.code), nouns::Byte) +
                   ", а прочитать кадр целиком можно при длине от " + std::to_string(MinReadableFrameLength) +
                   " до " + std::to_string(MaxReadableFrameLength) + " байт";
        case Reason::TableOfRange: return TableHoldsEveryFrameText;
        // Told by sentences of their own, which name the files and times
        // (EmptyRangeText, RefusedOutputText, OutputIsArchiveText).
        case Reason::EmptyRange:
        case Reason::SharedOutput:
        case Reason::OutputIsArchive: return {};
        case Reason::NoMatchingFiles: return NoMatchingFilesText;
        case Reason::WorkbookIncomplete: return "временный файл книги записан не полностью";
        case Reason::WorkbookLibrary: return "внутренняя ошибка библиотеки libxlsxwriter, код " + std::to_string(error.code);
        case Reason::PdfLibrary: {
            char code[96];
            std::snprintf(code, sizeof code, "ошибка библиотеки PDF 0x%04X (%u)", static_cast<unsigned>(error.code),
                          static_cast<unsigned>(error.detail));
            return code;
        }
        case Reason::FontMissing:
            if (error.code <= 0) return "нет шрифта " + error.path;
            return "нет шрифта " + error.path + ": " +
                   ReasonText(FileError{static_cast<Reason>(error.code - 1), error.detail});
        case Reason::NotAFont: return "не файл шрифта";
        case Reason::FontChangedWhileRead: return "файл шрифта изменился при чтении";
        case Reason::NoArchive: return "нет архива";
        case Reason::UnitsFileTooLarge: return "файл больше 1 МиБ, это не файл единиц";
    }
    return "неизвестная системная ошибка (код " + std::to_string(error.code) + ")";
}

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

// A format's words, a row each in OutputFormat's order.
struct FormatWords {
    OutputFormat format;
    // As a sentence names the output: "файл Excel \"...\"", and at its start.
    const char* noun;
    const char* capitalNoun;
    // The window's status line once it is written, before its path.
    const char* written;
    const char* status;
    const char* fileLabel;
    // Shown while the output is completed after its last frame, if it takes long.
    const char* finishing;
    // The title of the dialog that chooses archives for it.
    const char* chooseTitle;
};

constexpr FormatWords Words[] = {
    {OutputFormat::Table, "текстовый файл", "Текстовый файл", "Записан текстовый файл архива: ", ExportStatusText,
     ExportFileLabel, nullptr, MenuOpenArchive},
    {OutputFormat::Xlsx, "файл Excel", "Файл Excel", "Записан файл Excel: ", XlsxStatusText, XlsxFileLabel,
     XlsxPackingText, MenuExportExcel},
    {OutputFormat::Csv, "файл CSV", "Файл CSV", "Записан файл CSV: ", CsvStatusText, CsvFileLabel, nullptr,
     MenuOpenArchive},
    {OutputFormat::Pdf, "отчет PDF", "Отчет PDF", "Записан отчет PDF: ", PdfStatusText, PdfFileLabel, nullptr,
     MenuReport},
};

constexpr bool EveryFormatInOrder() {
    if (std::size(Words) != OutputFormatCount) return false;
    for (std::size_t i = 0; i < std::size(Words); ++i) {
        if (static_cast<std::size_t>(Words[i].format) != i) return false;
    }
    return true;
}
static_assert(EveryFormatInOrder(), "WordsOf indexes the table by the format");

const FormatWords& WordsOf(OutputFormat format) { return Words[static_cast<std::size_t>(format)]; }

const char* FileNoun(OutputFormat format, bool capital = false) {
    return capital ? WordsOf(format).capitalNoun : WordsOf(format).noun;
}

}  // namespace

const char* ExportStatusTextFor(OutputFormat format) { return WordsOf(format).status; }

std::string OutputWrittenText(OutputFormat format, const std::string& path) { return WordsOf(format).written + path; }

const char* ExportFinishingTextFor(OutputFormat format) { return WordsOf(format).finishing; }

const char* ChooseArchivesTitleFor(OutputFormat format) { return WordsOf(format).chooseTitle; }

std::string ArchiveOfRunText(std::size_t number, std::size_t archives) {
    return "архив " + std::to_string(number) + " из " + std::to_string(archives);
}

const char* ExportFileLabelFor(OutputFormat format) { return WordsOf(format).fileLabel; }

std::string OutputWriteFailedText(OutputFormat format, const std::string& path, const std::string& reason) {
    return std::string("Не удалось записать ") + FileNoun(format) + " \"" + path + "\": " + reason;
}

std::string OutputIsArchiveText(OutputFormat format, const std::string& path) {
    return std::string(FileNoun(format, true)) + " \"" + path + "\" совпадает с архивным файлом: архив не перезаписан";
}

std::string OutputFailureText(const OutputOutcome& outcome) {
    switch (outcome.result) {
        case OutputOutcome::Result::Written: break;
        case OutputOutcome::Result::Failed:
            return OutputWriteFailedText(outcome.format, outcome.path, ReasonText(outcome.error));
        case OutputOutcome::Result::IsArchive: return OutputIsArchiveText(outcome.format, outcome.path);
    }
    return {};
}

std::string OutputSharedText(OutputFormat format, const std::string& path, const std::string& firstArchive,
                             const std::string& laterArchive) {
    return std::string(FileNoun(format, true)) + " \"" + path + "\" совпадает у архивов \"" + firstArchive +
           "\" и \"" + laterArchive + "\": записывается только для первого";
}

std::string OutputIsOtherArchiveText(OutputFormat format, const std::string& path, const std::string& archive) {
    return std::string(FileNoun(format, true)) + " \"" + path + "\" совпадает с архивным файлом \"" + archive +
           "\": архив не перезаписан";
}

std::string RefusedOutputText(const SharedOutput& refused, std::span<const std::string> archives) {
    const std::string& other = archives[refused.otherArchive];
    if (refused.kind == SharedOutput::Kind::Archive) return OutputIsOtherArchiveText(refused.format, refused.path, other);
    return OutputSharedText(refused.format, refused.path, other, archives[refused.archive]);
}

std::string ArchiveReadFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось прочитать архивный файл \"" + path + "\": " + reason;
}

std::string ArchiveLoadFailedText(const std::string& path, const ArchiveLoadError& error) {
    switch (error.stage) {
        case ArchiveLoadError::Stage::Open: break;
        case ArchiveLoadError::Stage::Read:
        case ArchiveLoadError::Stage::Changed: return ArchiveReadFailedText(path, ReasonText(error));
    }
    return ArchiveOpenFailedText(path, ReasonText(error));
}

std::string EmptyRangeText(const std::string& path, const TimeWindow& window) {
    return "В архивном файле \"" + path + "\" нет ни одного кадра с верной датой и временем с " +
           DateTimeText(window.from) + " до " + DateTimeText(window.to) + " (не включая): файлы диапазона не записаны";
}

std::string ArchiveOutOfMemoryText(const std::string& path) {
    return "Не удалось преобразовать архивный файл \"" + path + "\": " + OutOfMemoryText;
}

std::string InterruptedArchiveText(const std::string& path) {
    return "Преобразование архивного файла \"" + path + "\" прервано: архив не преобразован";
}

std::string NotBegunArchivesText(std::size_t count) {
    return "Преобразование прервано: остальные архивы не преобразованы (" + Counted(count, nouns::Archive) + ")";
}

std::string BatchCountText(std::size_t archives, std::size_t converted) {
    return "Архивов: " + std::to_string(archives) + ", преобразовано: " + std::to_string(converted) +
           ", не преобразовано: " + std::to_string(archives - converted);
}

std::string ArchivesReportText(std::size_t archives, const std::vector<ArchiveFailure>& failures) {
    const std::size_t failed = failures.size();
    std::string text = "Преобразовано архивов: " + std::to_string(archives - failed) + " из " + std::to_string(archives);
    if (failed == 0) return text;
    // The participle agrees with the count: "Не преобразован 21 архив".
    static constexpr CountedNoun NotConverted{"Не преобразован", "Не преобразованы", "Не преобразованы"};
    text += std::string("\n\n") + PluralForm(failed, NotConverted) + " " + Counted(failed, nouns::Archive) + ":";
    for (const ArchiveFailure& failure : failures) text += "\n" + failure.archivePath + " — " + failure.text;
    return text;
}

std::string ApplicationTitle(const std::string& executablePath) {
    std::string title = NamePart(executablePath, AnySystemsSeparators);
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

namespace flowarc {
namespace {

void AppendEscape(std::string& out, unsigned char c) {
    static constexpr char Letters[] = "abtnvfr";
    out += '\\';
    if (c >= 0x07 && c <= 0x0D) {
        out += Letters[c - 0x07];
        return;
    }
    out += static_cast<char>('0' + (c >> 6));
    out += static_cast<char>('0' + ((c >> 3) & 7));
    out += static_cast<char>('0' + (c & 7));
}

}  // namespace

std::string EscapedForTerminal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char32_t code = 0;
        const std::size_t n = Utf8Sequence(text, i, code);
        // U+0080 to U+009F: C2 80 to C2 9F.
        const bool c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (n == 0 || c < 0x20 || c == 0x7F || c1 || (n > 1 && InvisibleOrReordering(code))) {
            // A stray byte alone; a character whole, byte by byte.
            const std::size_t escaped = n == 0 ? 1 : n;
            for (std::size_t k = 0; k < escaped; ++k) AppendEscape(out, static_cast<unsigned char>(text[i + k]));
            i += escaped;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string BrokenUnitsLineText(const std::string& path, std::size_t line, const std::string& text) {
    return "файл единиц \"" + path + "\", строка " + std::to_string(line) + ": \"" + text +
           "\" не в виде КОД = ОБЪЕМ/ВРЕМЯ (время: с, мин, ч, сут), строка пропущена";
}

std::string UnitsFileFailedText(const std::string& path, const std::string& reason) {
    return "файл единиц \"" + path + "\" не прочитан: " + reason;
}

std::string UnitsFileFailedText(const std::string& path, const FileError& error) {
    return UnitsFileFailedText(path, ReasonText(error));
}

std::string BadDayStartText(const std::string& hour) {
    return "час начала суток должен быть от 0 до 23: \"" + hour + "\"";
}

std::string UnitsFileNotSavedText(const std::string& path, const std::string& reason) {
    return "файл единиц \"" + path + "\" не сохранен: " + reason;
}

std::string BadUnitCodeText(const std::string& code) {
    return "код единицы должен быть числом от 0 до 65535: \"" + code + "\"";
}

std::string BadUnitText(const std::string& unit) {
    return "единица \"" + unit + "\" не в виде КОД=ОБЪЕМ/ВРЕМЯ, например 3=м3/ч (время: с, мин, ч, сут)";
}


std::string ImageReplaceQuestionText(const std::string& path) {
    return "Изображение сохраняется в файл \"" + path + "\". Он уже существует. Заменить его?";
}

std::string ImageSaveFailedText(const std::string& path, const std::string& reason) {
    return "Не удалось сохранить изображение \"" + path + "\": " + reason;
}

std::string PrintFailedText(const std::string& reason) { return "Не удалось напечатать: " + reason; }

std::string NoWholeFrameText(const std::string& path) { return path + ": в архиве нет ни одного целого кадра"; }

std::string NoValidTimeText(const std::string& path, std::size_t framesHeld) {
    return path + ": ни у одного из " + Counted(framesHeld, nouns::FrameOf) +
           " нет верной даты и времени, и на оси времени их не показать";
}

std::string OneTimedFrameText(const std::string& path, const std::string& time) {
    return path + ": верная дата и время есть только у одного кадра (" + time +
           "), а графику нужны хотя бы два момента времени";
}

std::string OneMomentText(const std::string& path, std::size_t frames, const std::string& time) {
    return path + ": все " + Counted(frames, nouns::Frame) + " с верной датой и временем записаны в один момент (" +
           time + "), а графику нужны хотя бы два момента времени";
}

std::string NoFlowValueText(const std::string& path, std::size_t frames) {
    return path + ": ни у одного из " + Counted(frames, nouns::FrameOf) +
           " нет числового значения расхода (только NaN и бесконечности), и рисовать нечего";
}

}  // namespace flowarc
