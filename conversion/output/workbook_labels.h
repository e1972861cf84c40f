#pragma once

// Every label the workbook's sheets and cells carry, in one place. The
// column headers' widths are measured from these texts, so a label changed
// here resizes its column.

#include <cstdint>

namespace flowarc {

// The sheets' names, in order.
inline constexpr const char* XlsxSheetNames[] = {"Архив", "Сводка", "По часам", "По суткам"};

namespace workbook {

inline constexpr const char* FrameHeader[] = {"Кадр",          "Дата и время", "Расход объемный", "Ошибка старш.",
                                              "Ошибка младш.", "Статус",       "Единицы"};
inline constexpr const char* PeriodHeader[] = {"Кадров", "Кадров с ошибкой", "Минимум", "Среднее", "Максимум"};
// After them, for a code with a unit.
inline constexpr const char* VolumeHeader[] = {
    "Объем",          "Прямой объем",      "Обратный объем",     "Единица объема",  "Расход",
    "С данными, ч:мм", "Без данных, ч:мм", "Минимум с данными", "Время минимума", "Максимум с данными",
    "Время максимума"};
inline constexpr std::uint16_t VolumeColumns = 11;
inline constexpr const char* UnitHeader[] = {"Единицы", "Кадров", "Минимум", "Среднее", "Максимум"};
// The period sheets' first two columns.
inline constexpr const char* HourStartLabel = "Начало часа";
inline constexpr const char* DayStartLabel = "Начало суток";
inline constexpr const char* UnitsLabel = "Единицы";
inline constexpr const char* TotalLabel = "Итого";
// "Объемы по часам не перечислены: часов 9000 на каждый код единиц".
inline constexpr const char* HoursOmittedNote = "Объемы по часам не перечислены: часов ";
inline constexpr const char* DaysOmittedNote = "Объемы по суткам не перечислены: суток ";
inline constexpr const char* OmittedNoteEnd = " на каждый код единиц";

// The summary sheet's, a row each.
inline constexpr const char* ArchiveFileLabel = "Архивный файл";
inline constexpr const char* RangeFromLabel = "Диапазон с";
inline constexpr const char* RangeToLabel = "Диапазон по (не включая)";
inline constexpr const char* FrameLengthLabel = "Длина кадра, байт";
inline constexpr const char* FramesHeldLabel = "Кадров в архиве";
inline constexpr const char* FramesInRangeLabel = "Кадров в диапазоне";
inline constexpr const char* FramesLeftOutLabel = "Кадров без верной даты и времени, не вошли";
inline constexpr const char* ValidTimesLabel = "Кадров с верной датой и временем";
inline constexpr const char* InvalidTimesLabel = "Кадров с неверной датой и временем";
inline constexpr const char* FirstTimeLabel = "Первая метка времени";
inline constexpr const char* LastTimeLabel = "Последняя метка времени";
inline constexpr const char* ErrorFramesLabel = "Кадров с ненулевым словом ошибки";

}  // namespace workbook

}  // namespace flowarc
