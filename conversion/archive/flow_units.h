#pragma once

// The units of the archive's unit codes, which only the meter's documentation
// gives: the user names them, "3=м3/ч", on the command line or in a file of
// units every front end reads.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flowarc {

struct FlowUnit {
    std::string volume;  // as the user wrote it: "м3", "л"
    std::string time;    // as written: "ч", "s"
    std::int64_t seconds = 1;  // of the time: 1, 60, 3600 or 86,400

    // "м3/ч"
    std::string Name() const { return volume + "/" + time; }
    bool operator==(const FlowUnit&) const = default;
};

using UnitTable = std::map<std::uint16_t, FlowUnit>;

// What the volumes need besides the frames: the units and the hour the day
// starts at (0–23).
struct VolumeSettings {
    UnitTable units;
    int dayStartHour = 0;
};

// The flow's name in a pane, a summary or a sheet: "Расход, м3/ч" when the
// code has a unit, else "код единицы 3".
std::string FlowNameText(std::uint16_t code, const FlowUnit* unit);

// Longest volume's text, in code points.
inline constexpr std::size_t MaxVolumeLength = 16;

// "CODE=VOLUME/TIME", blanks allowed around each part; TIME is с, мин, ч,
// сут, s, min, h or d; VOLUME any text of 1 to MaxVolumeLength printable
// characters. Nothing when the text is not of that form.
std::optional<std::pair<std::uint16_t, FlowUnit>> ParseUnitAssignment(std::string_view text);

struct UnitsFile {
    UnitTable units;
    // Lines that are neither blank, a comment nor a unit, numbered from 1;
    // they are skipped.
    std::vector<std::pair<std::size_t, std::string>> broken;
    // From a line "начало суток = 10", the units dialog's setting.
    std::optional<int> dayStartHour;
};

// The line of the day start in a units file: "начало суток = 10".
inline constexpr std::string_view DayStartKey = "начало суток";

// Lines "3 = м3/ч", '#' starting a comment; a later line of a code wins.
UnitsFile ParseUnitsText(std::string_view text);
// What ParseUnitsText reads back as the same units and day start.
std::string UnitsText(const UnitTable& units, std::optional<int> dayStartHour = std::nullopt);
// An hour of 0 to 23 written as digits, blanks around allowed; nothing otherwise.
std::optional<int> ParseDayStartHour(std::string_view text);

// The user's units file: $XDG_CONFIG_HOME/flowarc/units.conf (or
// ~/.config/...), %APPDATA%\flowarc\units.conf on Windows; empty when the
// system names no such folder.
std::string UserUnitsPath();

// The units file's text; nothing, without error, when there is no file.
struct UnitsFileRead {
    // Why it was not read: the system's reason, or a file too large to be one.
    struct Failure {
        std::string systemReason;
        bool tooLarge = false;
    };
    std::optional<UnitsFile> file;
    std::optional<Failure> error;
};
UnitsFileRead ReadUnitsFile(const std::string& path);

// The user's units file's units and day start; none when it cannot be read.
// Its broken lines are skipped.
VolumeSettings UserVolumeSettings();

// Writes the file whole or not at all (staged), making its folder.
std::optional<std::string> WriteUnitsFile(const std::string& path, const UnitTable& units,
                                          std::optional<int> dayStartHour = std::nullopt);

}  // namespace flowarc
