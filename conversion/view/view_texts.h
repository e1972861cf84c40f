#pragma once

// The fixed words the view draws and the windows around it show: the view's
// commands, the panel's and the readout's words, the plot's legend, the
// page's title lines, and the units dialog's labels. UTF-8. Sentences told
// to the user are messages.h's.

namespace flowarc {

// The view's commands, on its buttons.
inline constexpr const char* SaveImageCommand = "Сохранить изображение";
inline constexpr const char* PrintCommand = "Печать…";
inline constexpr const char* ExportRangeCommand = "Экспорт диапазона…";
inline constexpr const char* ResetViewCommand = "Весь архив";

// The units dialog's labels; its title is the command without its dots.
inline constexpr const char* UnitsDialogTitle = "Единицы кодов";
inline constexpr const char* UnitsCodeColumn = "Код";
inline constexpr const char* UnitsUnitColumn = "Единица (объем/время)";
inline constexpr const char* UnitsDayStartLabel = "Час начала суток (0–23):";
inline constexpr const char* UnitsHintText = "Например: м3/ч, л/с, м3/сут; пусто — без единицы";
inline constexpr const char* UnitsSaveButton = "Сохранить";
inline constexpr const char* UnitsCancelButton = "Отмена";

// A duration's parts, "3 сут 04 ч 00 мин 00 с".
inline constexpr const char* DaysWord = " сут ";
inline constexpr const char* HoursWord = " ч ";
inline constexpr const char* MinutesWord = " мин ";
inline constexpr const char* SecondsWord = " с";

// The readout of what lies under the pointer, or of how to move about.
inline constexpr const char* HintText =
    "Колесо мыши — масштаб, перетаскивание — сдвиг, с Shift — выбор диапазона, щелчок с Shift — метка объема, "
    "двойной щелчок — весь архив";
inline constexpr const char* FrameWord = "Кадр ";
inline constexpr const char* FlowWord = "   расход ";
inline constexpr const char* NoValueWords = " — нет значения";
inline constexpr const char* ErrorWord = "   ошибка ";
inline constexpr const char* StateWord = "   состояние ";
inline constexpr const char* UnitCodeWords = "   код единицы ";
inline constexpr const char* GapWords = "Пропуск в записи: ";
inline constexpr const char* FromMarkWords = "От метки: ";
inline constexpr const char* MarkVolumeWords = ": объем ";
inline constexpr const char* NoUnitsWords = ", объем: у кодов нет единиц (";

// The panel: the range's summary, the archive's notes, the codes without a pane.
inline constexpr const char* ShownWords = "Показано: ";
inline constexpr const char* PeriodWords = "Период:";
inline constexpr const char* FramesWords = "Кадров: ";
inline constexpr const char* ErrorFramesWords = "С ошибкой: ";
inline constexpr const char* GapsWords = "Пропусков в записи: ";
inline constexpr const char* UnitCodeTitle = "Код единицы ";
inline constexpr const char* UnitFramesWords = ": кадров ";
inline constexpr const char* NoNumbersWords = "  числовых значений нет";
inline constexpr const char* MinimumWords = "  мин  ";
inline constexpr const char* MeanWords = "  сред ";
inline constexpr const char* MaximumWords = "  макс ";
inline constexpr const char* WithoutValueWords = "  без значения: ";
inline constexpr const char* VolumeWords = "  объем ";
inline constexpr const char* WithDataWords = "  с данными ";
inline constexpr const char* InvalidTimesNote = "Без верной даты и времени и не показаны: ";
inline constexpr const char* OfWord = " из ";
inline constexpr const char* BackwardStepsNote = "Кадры записаны не по порядку времени (шагов назад: ";
inline constexpr const char* BackwardStepsNoteEnd = "), показаны по времени";
inline constexpr const char* NoValuesNote = "Без числового значения расхода (NaN, бесконечность): ";
inline constexpr const char* GapsNote = "Пропусков в записи (шаг больше ";
inline constexpr const char* GapsNoteSteps = " обычных по ";
inline constexpr const char* GapsNoteEnd = " с): ";
inline constexpr const char* LeftOutWords = "Без своей панели (меньше всего кадров): ";
inline constexpr const char* ChooseUnitText = "Щелчок по коду даёт ему панель:";
inline constexpr const char* ArchiveNotesText = "Во всём архиве:";
inline constexpr const char* LeftOutUnitWords = "  код единицы ";

// The plot: its legend, a change of unit, a pane's label.
inline constexpr const char* LegendTexts[] = {"расход", "кадры с ошибкой", "пропуск в записи", "нет значения",
                                              "смена кода единицы"};
inline constexpr const char* UnitChangeWords = "код единицы ";
inline constexpr const char* FlowPaneWords = "Расход, ";

// The page's title.
inline constexpr const char* CreatedWords = "Создано: ";
inline constexpr const char* PrintedWords = "Напечатано: ";

}  // namespace flowarc
