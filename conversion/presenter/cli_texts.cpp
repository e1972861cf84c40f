#include "presenter/cli_texts.h"

#include "output/output_formats.h"
#include "presenter/messages.h"

namespace flowarc {

std::string CliHelpText(bool windows) {
    std::string text;
    text +=
        "Использование: flowarc-cli [параметры] АРХИВ...\n"
        "Преобразует архивные файлы расходомера в текстовые таблицы.\n"
        "Таблица каждого архива записывается рядом с ним, с расширением .txt.\n";
    if (windows) {
        text +=
            "Архивы можно указать шаблоном: * - любые символы, ? - один символ\n"
            "(в последней части пути; скрытые и системные файлы пропускаются).\n";
    }
    text +=
        "\n"
        "Параметры:\n"
        "  -f, --format=ФОРМАТ  table - текстовая таблица (по умолчанию), xlsx - книга\n"
        "                 Excel (.xlsx), csv - файл CSV (.csv), pdf - отчет (.pdf):\n"
        "                 график и сводка; несколько через запятую\n"
        "  -o, --output-dir=ПАПКА\n"
        "                 записывать выходные файлы в эту папку (она должна\n"
        "                 существовать), а не рядом с архивами\n"
        "  -q, --quiet    не показывать ход преобразования\n"
        "  -j, --jobs=N   преобразовывать до N архивов одновременно (по умолчанию\n"
        "                 по числу ядер); сообщения идут в порядке архивов\n"
        "  --summary[=text|json]\n"
        "                 вывести сводку по каждому архиву: период, кадры, кадры\n"
        "                 с ошибкой, расход и объем по кодам единиц; json - по объекту\n"
        "                 JSON в строке. Таблицы при этом не записываются,\n"
        "                 если не указан и --format\n"
        "  --from=ВРЕМЯ --to=ВРЕМЯ\n"
        "                 только кадры с верной датой и временем от --from\n"
        "                 (включая) до --to (не включая), для xlsx, csv, pdf и --summary;\n"
        "                 ВРЕМЯ: ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс.\n"
        "                 Файлы диапазона называются АРХИВ_ОТ_ДО.xlsx, .csv и .pdf\n"
        "                 и полных не заменяют\n"
        "  --unit=КОД=ОБЪЕМ/ВРЕМЯ\n"
        "                 единица кода единиц архива на этот запуск, например 3=м3/ч\n"
        "                 или 4=л/с; ВРЕМЯ: с, мин, ч, сут (s, min, h, d). Можно\n"
        "                 указать несколько раз. По единице считается объем\n"
        "  --units=ФАЙЛ   единицы кодов из этого файла, а не из файла пользователя\n";
    text += windows ? "                 %APPDATA%\\flowarc\\units.conf; строки вида 3 = м3/ч\n"
                    : "                 ~/.config/flowarc/units.conf; строки вида 3 = м3/ч\n";
    text +=
        "  --periods=hour|day\n"
        "                 в --summary и объемы по часам (hour) или по суткам (day)\n"
        "  --day-start=Ч  час начала суток для объемов по суткам, от 0 до 23\n"
        "                 (по умолчанию 0), в --summary и в книге xlsx\n"
        "  -h, --help     показать эту справку\n"
        "  -V, --version  показать версию\n"
        "\n"
        "Код завершения: 0 - все архивы преобразованы; 1 - хотя бы один архив\n"
        "не поддерживается, не прочитан, таблица не записана или в диапазоне нет\n"
        "ни одного кадра; 2 - ошибка в параметрах.\n";
    return text;
}

std::string CliVersionText(std::string_view version) { return "flowarc-cli " + std::string(version) + "\n"; }

std::string CliUsageText(const std::string& fault) {
    return "flowarc-cli: " + EscapedForTerminal(fault) + "\nПодробнее: flowarc-cli --help\n";
}

std::string OutputDoneText(const std::string& label, const std::string& path) { return "готово. " + label + path; }

std::string NoFolderGivenText(const std::string& option) {
    return "для параметра \"" + option + "\" не указана папка";
}

std::string OutputFolderFailedText(const std::string& folder, const std::string& reason) {
    return "папка для выходных файлов \"" + folder + "\": " + reason;
}

std::string NoFormatGivenText(const std::string& option) {
    return "для параметра \"" + option + "\" не указан формат";
}

std::string UnknownFormatText(const std::string& list) {
    // The formats' names, as the table of formats has them.
    std::string names;
    const auto formats = OutputFormats();
    for (std::size_t k = 0; k < formats.size(); ++k) {
        if (k != 0) names += k + 1 == formats.size() ? " или " : ", ";
        names += formats[k].name;
    }
    return "неизвестный формат \"" + list + "\" (" + names + ")";
}

std::string NoNumberGivenText(const std::string& option) { return "не указано число для " + option; }

std::string UnknownOptionText(const std::string& option) { return "неизвестный параметр \"" + option + "\""; }

std::string BadJobsText(const std::string& value) {
    return "число одновременных преобразований должно быть от 1 до 1024: \"" + value + "\"";
}

std::string NoValueGivenText(const std::string& option) { return "не указано значение для " + option; }

std::string BadPeriodsText(const std::string& value) { return "--periods: \"" + value + "\" - не hour и не day"; }

std::string NoTimeGivenText(const std::string& option) { return "не указано время для " + option; }

namespace {

std::string TimeGiven(const std::string& option, const std::string& value) {
    return "время " + option + " \"" + value + "\"";
}

}  // namespace

std::string BadTimeFormText(const std::string& option, const std::string& value) {
    return TimeGiven(option, value) + " не в виде ГГГГ-ММ-ДД, ГГГГ-ММ-ДДTчч:мм или ГГГГ-ММ-ДДTчч:мм:сс";
}

std::string NoSuchDayText(const std::string& option, const std::string& value) {
    return TimeGiven(option, value) + ": такого дня нет в календаре";
}

std::string NoSuchTimeText(const std::string& option, const std::string& value) {
    return TimeGiven(option, value) + ": такого времени суток нет (часы от 00 до 23, минуты и секунды от 00 до 59)";
}

std::string TableOfRangeAskedText() {
    return std::string(TableHoldsEveryFrameText) + ": для диапазона формат xlsx, csv или pdf";
}

}  // namespace flowarc
