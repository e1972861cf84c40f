#pragma once

// The command line's own texts: its help, its usage errors and the word of
// an output written. UTF-8. (Outcomes and reasons are messages.h's.)

#include <string>
#include <string_view>

namespace flowarc {

// --help. Windows' has the wildcards flowarc-cli expands there and the units
// file under %APPDATA%.
std::string CliHelpText(bool windows);
std::string CliVersionText(std::string_view version);

// A usage error's line and the hint after it.
std::string CliUsageText(const std::string& fault);

// What an output's line says once it is written: "готово. " and its label.
std::string OutputDoneText(const std::string& label, const std::string& path);

// Every letter of the Russian alphabet and "№": a code page the messages may
// go in holds them all.
inline constexpr const char* RussianLetters =
    "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя№";

// The usage errors.
std::string NoFolderGivenText(const std::string& option);
std::string OutputFolderFailedText(const std::string& folder, const std::string& reason);
std::string NoFormatGivenText(const std::string& option);
std::string UnknownFormatText(const std::string& list);
std::string NoNumberGivenText(const std::string& option);
std::string UnknownOptionText(const std::string& option);
std::string BadJobsText(const std::string& value);
std::string NoValueGivenText(const std::string& option);
inline constexpr const char* NoUnitsFileGivenText = "для параметра --units не указан файл";
std::string BadPeriodsText(const std::string& value);
std::string NoTimeGivenText(const std::string& option);
// A time of --from or --to: not of the forms, a day or a time of day that
// does not exist.
std::string BadTimeFormText(const std::string& option, const std::string& value);
std::string NoSuchDayText(const std::string& option, const std::string& value);
std::string NoSuchTimeText(const std::string& option, const std::string& value);
inline constexpr const char* NoArchiveGivenText = "не указан архивный файл";
inline constexpr const char* PeriodsWithoutSummaryText = "--periods указывается вместе с --summary";
inline constexpr const char* FromWithoutToText = "--from и --to указываются вместе";
inline constexpr const char* FromNotBeforeToText = "время --from должно быть раньше времени --to";
inline constexpr const char* RangeWithoutOutputText = "для диапазона укажите --format=xlsx, csv, pdf или --summary";
// The table asked for with a range.
std::string TableOfRangeAskedText();

}  // namespace flowarc
