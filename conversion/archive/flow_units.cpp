/*
 * Reads and writes the user's table of unit codes, where each line "CODE = VOLUME/TIME" becomes a
 * FlowUnit under its code and a line starting with DayStartKey gives the hour the day starts.
 * ParseUnitsText splits the text into lines, drops comments and blanks, and hands each line to
 * ParseUnitAssignment or ParseDayStartHour. Lines that neither accepts are kept as broken, with
 * their line number. UnitsText writes the same form back, so that ParseUnitsText reads it as the
 * same table. ReadUnitsFile and UserVolumeSettings load the file at UserUnitsPath, and
 * WriteUnitsFile makes its folder and writes it through a StagedFile.
 */
#include "archive/flow_units.h"

#include <cerrno>
#include <charconv>

#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/staged_file.h"
#include "text/utf8.h"

namespace flowarc {
namespace {

constexpr std::string_view Blanks = " \t";

// Only space and tab count as blanks. A text of nothing but blanks gives an empty view, and once
// one non-blank is found, find_last_not_of cannot miss.
std::string_view Trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(Blanks) - first + 1);
}

struct TimeName {
    std::string_view name;
    std::int64_t seconds;
};
// The time part must equal one of these names exactly; the number is that unit's length in
// seconds.
constexpr TimeName TimeNames[] = {
    {"с", 1}, {"мин", 60}, {"ч", 3600}, {"сут", 86'400}, {"s", 1}, {"min", 60}, {"h", 3600}, {"d", 86'400},
};

// Code points of valid UTF-8 with no control character and nothing that
// would show the unit as another text; nothing otherwise.
std::optional<std::size_t> PrintableLength(std::string_view s) {
    std::size_t count = 0;
    // count grows once per code point; Utf8Sequence gives the sequence's byte length, or 0 for
    // bytes that are not valid UTF-8.
    for (std::size_t i = 0; i < s.size(); ++count) {
        char32_t code = 0;
        const std::size_t n = Utf8Sequence(s, i, code);
        if (n == 0) return std::nullopt;
        // Rejects the C0 controls, DEL and the C1 controls 0x80–0x9F.
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || InvisibleOrReordering(code)) return std::nullopt;
        i += n;
    }
    return count;
}

}  // namespace

std::optional<std::uint16_t> ParseUnitCode(std::string_view text) {
    const std::string_view code = Trimmed(text);
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(code.data(), code.data() + code.size(), number);
    // from_chars into unsigned takes no sign, and the end check rejects trailing text: " 3 " gives
    // 3, while "3a", "-3" and "70000" give nothing.
    if (code.empty() || ec != std::errc() || end != code.data() + code.size() || number > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(number);
}

std::optional<std::pair<std::uint16_t, FlowUnit>> ParseUnitAssignment(std::string_view text) {
    // The first '=' splits code from unit, so any later '=' falls in the unit and is rejected
    // there.
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view unit = text.substr(equals + 1);
    const std::optional<std::uint16_t> number = ParseUnitCode(text.substr(0, equals));
    if (!number) return std::nullopt;
    // For "3 = м3/ч" this gives code 3, volume "м3", time "ч" and 3600 seconds.
    const std::size_t slash = unit.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view volume = Trimmed(unit.substr(0, slash));
    const std::string_view time = Trimmed(unit.substr(slash + 1));
    // '=', '/' and '#' would not read back from the file as the same unit.
    if (volume.find_first_of("=/#") != std::string_view::npos) return std::nullopt;
    const auto length = PrintableLength(volume);
    // Counted in code points, not bytes: "м3" is 2 although it takes 3 bytes.
    if (!length || *length == 0 || *length > MaxVolumeLength) return std::nullopt;
    for (const TimeName& t : TimeNames) {
        if (t.name == time) {
            return std::pair{*number,
                             FlowUnit{std::string(volume), std::string(time), t.seconds}};
        }
    }
    return std::nullopt;
}

UnitsFile ParseUnitsText(std::string_view text) {
    UnitsFile file;
    // Notepad begins a UTF-8 file with a byte order mark.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Handles a last line without '\n': end is npos, so the whole rest is the line and the
        // text empties.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // '#' anywhere on a line starts a comment, which is why a volume may not hold one.
        const std::string_view content = Trimmed(line.substr(0, line.find('#')));
        if (content.empty()) continue;
        // A line starting with the key but with no valid hour is broken; it is never tried as a
        // unit. A later valid day-start line replaces an earlier one.
        if (content.starts_with(DayStartKey)) {
            const std::string_view rest = Trimmed(content.substr(DayStartKey.size()));
            if (rest.starts_with('=')) {
                if (const auto hour = ParseDayStartHour(rest.substr(1))) {
                    file.dayStartHour = hour;
                    continue;
                }
            }
            file.broken.emplace_back(number, std::string(line));
        } else if (auto unit = ParseUnitAssignment(content)) {
            // A later line for the same code overwrites the earlier unit.
            file.units[unit->first] = std::move(unit->second);
        } else {
            file.broken.emplace_back(number, std::string(line));
        }
    }
    return file;
}

std::string FlowNameText(std::uint16_t code, const FlowUnit* unit) {
    return unit ? "Расход, " + unit->Name() : "код единицы " + std::to_string(code);
}

std::string UnitsText(const UnitTable& units, std::optional<int> dayStartHour) {
    std::string text = "# Единицы кодов единиц архива: КОД = ОБЪЕМ/ВРЕМЯ (время: с, мин, ч, сут)\n";
    // The map gives the codes in ascending order.
    for (const auto& [code, unit] : units) text += std::to_string(code) + " = " + unit.Name() + "\n";
    if (dayStartHour) {
        text += "# Час начала суток для объемов по суткам, от 0 до 23\n";
        text += std::string(DayStartKey) + " = " + std::to_string(*dayStartHour) + "\n";
    }
    return text;
}

std::optional<int> ParseDayStartHour(std::string_view text) {
    text = Trimmed(text);
    int hour = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), hour);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || hour < 0 || hour > 23) {
        return std::nullopt;
    }
    return hour;
}

std::string UserUnitsPath() {
    const std::string folder = UserConfigFolder();
    if (folder.empty()) return {};
    return InFolder(InFolder(folder, "flowarc"), "units.conf");
}

UnitsFileRead ReadUnitsFile(const std::string& path) {
    // A file of units is a few lines; a larger one is not one.
    constexpr std::size_t Limit = 1 << 20;
    ArchiveFileReader reader;
    if (auto error = reader.Open(path)) {
        // A missing file returns neither a file nor an error.
        if (error->reason == Reason::NotFound) return {};
        return {std::nullopt, std::move(*error)};
    }
    if (reader.Size() > Limit) return {std::nullopt, FileError{Reason::UnitsFileTooLarge}};
    // One byte more than the reported size is asked for, and the string is then cut to what was
    // actually read.
    std::string bytes(static_cast<std::size_t>(reader.Size()) + 1, '\0');
    std::size_t got = 0;
    if (auto error = reader.Read(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size(), got)) {
        return {std::nullopt, std::move(*error)};
    }
    bytes.resize(got);
    return {ParseUnitsText(bytes), std::nullopt};
}

VolumeSettings UserVolumeSettings() {
    VolumeSettings settings;
    if (const std::string path = UserUnitsPath(); !path.empty()) {
        if (UnitsFileRead read = ReadUnitsFile(path); read.file) {
            settings.units = std::move(read.file->units);
            // With no day-start line the hour is 0; if the file cannot be read, the settings stay
            // at their defaults.
            settings.dayStartHour = read.file->dayStartHour.value_or(0);
        }
    }
    return settings;
}

std::optional<FileError> WriteUnitsFile(const std::string& path, const UnitTable& units,
                                          std::optional<int> dayStartHour) {
    // Not a root's ("/", "C:\\", "C:"): it is there.
    const std::size_t nameAt = NameStart(path);
    if (nameAt > 1 && path[nameAt - 2] != ':' && path[nameAt - 1] != ':') {
        if (auto error = MakeFolders(path.substr(0, nameAt - 1))) return error;
    }
    StagedFile file;
    if (auto error = file.Create(path)) return error;
    const std::string text = UnitsText(units, dayStartHour);
    if (auto error = file.Write(text.data(), text.size())) {
        // A failed write discards the staged file instead of closing it.
        file.Discard();
        return error;
    }
    if (auto error = file.Close()) return error;
    return std::nullopt;
}

}  // namespace flowarc
