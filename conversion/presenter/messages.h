#pragma once

// The texts users see, shared by every front-end. UTF-8.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "archive/flow_units.h"
#include "run/output_plan.h"

namespace flowarc {

inline constexpr const char* WindowCaption = "Разбор архивного файла  V003";
inline constexpr const char* MenuFile = "Файл";
inline constexpr const char* MenuOpenArchive = "Открыть архивный файл";
inline constexpr const char* UnsupportedArchiveText = "Архив не поддерживается этой программой";
inline constexpr const char* WarningCaption = "Обработать невозможно!";
inline constexpr const char* ExportStatusText = "Идет формирование текстового файла архива";
inline constexpr const char* ExportFileLabel = "Имя текстового файла архива: ";

inline constexpr const char* MenuExportExcel = "Экспорт архивного файла в Excel";
inline constexpr const char* MenuViewArchive = "Просмотр архивного файла";
inline constexpr const char* MenuReport = "Отчёт по архивному файлу (PDF)";
inline constexpr const char* MenuUnits = "Единицы кодов…";
inline constexpr const char* XlsxStatusText = "Идет формирование файла Excel";
inline constexpr const char* XlsxFileLabel = "Имя файла Excel: ";
// While the workbook is packed after its last row: a second or more with no
// progress to show.
inline constexpr const char* XlsxPackingText = "Идет упаковка файла Excel";
inline constexpr const char* CsvStatusText = "Идет формирование файла CSV";
inline constexpr const char* CsvFileLabel = "Имя файла CSV: ";
inline constexpr const char* PdfStatusText = "Идет формирование отчета PDF";
inline constexpr const char* PdfFileLabel = "Имя файла отчета: ";

// Said of a name with '*' or '?' that no file matches.
inline constexpr const char* NoMatchingFilesText = "нет файлов, подходящих под этот шаблон";

// The reason as the user reads it, in the sentences below: "нет такого файла
// или папки". Empty for the reasons told by sentences of their own (an empty
// range, an output shared or that is the archive).
std::string ReasonText(const FileError& error);

// Why an archive of no bytes is not converted: the user is told the file is
// empty rather than that its kind is another (a load error at its read).
inline constexpr const char* EmptyArchiveReason = "файл пуст";
// The one rule of the table and ranges, for the run and the command line.
inline constexpr const char* TableHoldsEveryFrameText =
    "текстовая таблица всегда содержит все кадры архива, диапазон в ней не записать";

std::string ArchiveOpenFailedText(const std::string& path, const std::string& reason);
std::string TableWriteFailedText(const std::string& path, const std::string& reason);
std::string TableIsArchiveText(const std::string& path);

// The same per output; the table's texts are those above.
enum class OutputFormat;
const char* ExportStatusTextFor(OutputFormat format);
const char* ExportFileLabelFor(OutputFormat format);
// What the panel says while the output is completed after its last frame;
// null when that is quick (all but the workbook, which is packed then).
const char* ExportFinishingTextFor(OutputFormat format);
// The title of the dialog that chooses archives to convert to the format.
const char* ChooseArchivesTitleFor(OutputFormat format);
std::string OutputWriteFailedText(OutputFormat format, const std::string& path, const std::string& reason);
// The window's status line once an output is written: what and where.
std::string OutputWrittenText(OutputFormat format, const std::string& path);
// "архив 4 из 12": which archive of a run of several is being converted.
std::string ArchiveOfRunText(std::size_t number, std::size_t archives);
std::string OutputIsArchiveText(OutputFormat format, const std::string& path);

// The warning for an output that was not written, from what the run reported
// of it; empty for one that was.
struct OutputOutcome;
std::string OutputFailureText(const OutputOutcome& outcome);

// An archive of a run of several that was not converted, and what the
// warning of a run of it alone would have said.
struct ArchiveFailure {
    std::string archivePath;
    std::string text;
};
// The box that ends a run of several archives: how many were converted, then
// each failure.
std::string ArchivesReportText(std::size_t archives, const std::vector<ArchiveFailure>& failures);

// The application's title, shown as the exception box's caption: the
// executable's file name without its folder, cut at its first '.', the first
// character kept and the rest in lower case.
std::string ApplicationTitle(const std::string& executablePath);
// The exception box's text: the message with '.' appended when its last byte
// is above '.'.
std::string ExceptionBoxText(const std::string& message);

// An output two archives of one batch would write: the later one is refused
// for it, the first writes it.
std::string OutputSharedText(OutputFormat format, const std::string& path, const std::string& firstArchive,
                             const std::string& laterArchive);
// An output that is another archive of the batch, named as given: refused,
// so that converting one archive never destroys the next.
std::string OutputIsOtherArchiveText(OutputFormat format, const std::string& path, const std::string& archive);
// Why the batch of these archives refuses the output, as one of the two above.
std::string RefusedOutputText(const SharedOutput& refused, std::span<const std::string> archives);

// An archive that could not be read whole once opened; one that ended before
// the size it had when opened (changed while it was read) is refused with
// the reason ArchiveChangedReason. ArchiveLoadFailedText picks the words for
// the stage the load failed at.
inline constexpr const char* ArchiveChangedReason = "файл изменился во время чтения";
std::string ArchiveReadFailedText(const std::string& path, const std::string& reason);
struct ArchiveLoadError;
struct FlowUnit;
std::string ArchiveLoadFailedText(const std::string& path, const ArchiveLoadError& error);

// A range of time in which the archive holds no frame with a valid time:
// nothing is written for it.
struct TimeWindow;
std::string EmptyRangeText(const std::string& path, const TimeWindow& window);

// An archive whose conversion or summary ran out of memory part way; and
// what a program says that has too little memory to go on at all.
std::string ArchiveOutOfMemoryText(const std::string& path);
inline constexpr const char* OutOfMemoryText = "недостаточно памяти";

// The units file's words: a line skipped, and a file that could not be read.
std::string BrokenUnitsLineText(const std::string& path, std::size_t line, const std::string& text);
std::string UnitsFileFailedText(const std::string& path, const std::string& reason);
std::string UnitsFileFailedText(const std::string& path, const FileError& error);
// A unit given on the command line or in a dialog that is not CODE=VOLUME/TIME.
std::string BadUnitText(const std::string& unit);
// A day-start hour given on the command line or in a dialog that is not 0 to 23.
std::string BadDayStartText(const std::string& hour);
std::string UnitsFileNotSavedText(const std::string& path, const std::string& reason);
// A code typed into the units dialog's row of a new code that is not 0 to 65535.
std::string BadUnitCodeText(const std::string& code);
// A batch interrupted (Ctrl+C, SIGINT, SIGTERM, SIGHUP): each archive whose
// conversion it cut short, then how many it left unbegun; and the line that
// counts a batch's archives, whether it ended or was interrupted.
std::string InterruptedArchiveText(const std::string& path);
std::string NotBegunArchivesText(std::size_t count);
std::string BatchCountText(std::size_t archives, std::size_t converted);

// A name, or a message naming files, as a terminal is to show it: every
// control character (C0, DEL, C1), every invisible or reordering format
// character (Unicode's Cf, and U+2028, U+2029: text/utf8.cpp says which) and
// every byte that is not part of UTF-8 becomes a C escape, as `ls -b` writes
// them: \a \b \t \n \v \f \r by letter, the rest byte by byte as three
// octal digits (ESC is \033, U+202E \342\200\256). A newline in a name then
// cannot split a message, an escape sequence colour the terminal, nor a
// right-to-left override show one name as another.
// Backslashes and spaces stay as they are: a backslash is the Windows
// separator, and the messages quote their names.
std::string EscapedForTerminal(std::string_view text);

std::string ImageSaveFailedText(const std::string& path, const std::string& reason);
// Before replacing a picture the save dialog did not name (ImageSaveTarget).
std::string ImageReplaceQuestionText(const std::string& path);
std::string PrintFailedText(const std::string& reason);

// Why the view plots nothing of an archive: no whole frame; none of the
// frames held with a valid time; a valid time (given as its text) of only
// one frame, or of all the frames timed at one moment; none of the frames
// with a numeric flow.
std::string NoWholeFrameText(const std::string& path);
std::string NoValidTimeText(const std::string& path, std::size_t framesHeld);
std::string OneTimedFrameText(const std::string& path, const std::string& time);
std::string OneMomentText(const std::string& path, std::size_t frames, const std::string& time);
std::string NoFlowValueText(const std::string& path, std::size_t frames);

// Why the view's picture was not saved or its page not printed, as
// ImageSaveFailedText and PrintFailedText tell it.
inline constexpr const char* PictureNotEncodedReason = "изображение не удалось закодировать в PNG";
inline constexpr const char* PictureNotWrittenReason = "изображение не удалось закодировать в PNG и записать";
inline constexpr const char* PictureNoMemoryReason = "не хватило памяти для изображения";
inline constexpr const char* PngEncoderMissingReason = "кодировщик PNG системы недоступен";
inline constexpr const char* FileNotCreatedHereReason = "файл не создаётся в этой папке";
inline constexpr const char* PdfNotCreatedReason = "документ PDF не создаётся в этой папке";
inline constexpr const char* PdfNotWrittenReason = "документ PDF не удалось записать";
inline constexpr const char* PrinterRefusedDocumentReason = "принтер не принял документ";
inline constexpr const char* PrinterRefusedPageReason = "принтер не принял страницу";
inline constexpr const char* PageNotPrintedReason = "страница не ушла на принтер";
inline constexpr const char* DocumentNotPrintedReason = "документ не удалось передать принтеру";
inline constexpr const char* PrintDialogFailedReason = "окно выбора принтера не открылось";

// A save dialog's kind of file: its name in the dialog's list and the
// names it shows.
struct FileFilter {
    const char* text;
    const char* pattern;
};
inline constexpr FileFilter PngFilter{"Изображение PNG (*.png)", "*.png"};
inline constexpr FileFilter PdfFilter{"Документ PDF (*.pdf)", "*.pdf"};
inline constexpr FileFilter XlsxFilter{"Книга Excel (*.xlsx)", "*.xlsx"};
inline constexpr FileFilter CsvFilter{"Файл CSV (*.csv)", "*.csv"};

}  // namespace flowarc
