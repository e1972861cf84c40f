#pragma once

// The units dialog's behaviour, for either window: a row per unit code met
// in the archives viewed or named in the user's units file, each with its
// unit as the user types it, and the hour the day starts at; what is wrong
// said as flowarc-cli says it; what is right saved to the units file.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_timeline.h"
#include "archive/flow_units.h"

namespace flowarc {

// The codes of the archives viewed in this run of the program, ascending.
// A view notes its archive's codes as it opens it.
void NoteCodesMet(const ArchiveTimeline& timeline);
std::vector<std::uint16_t> CodesMet();

struct UnitsRow {
    std::uint16_t code = 0;
    // "м3/ч"; empty: no unit.
    std::string unit;
    // In an archive viewed, not only in the file.
    bool met = false;
};

class UnitsDialog {
public:
    // saved: the units file's units and day start.
    UnitsDialog(std::span<const std::uint16_t> met, const VolumeSettings& saved);

    const std::vector<UnitsRow>& Rows() const { return rows_; }
    void SetUnit(std::size_t row, std::string text);
    const std::string& DayStart() const { return dayStart_; }
    void SetDayStart(std::string text) { dayStart_ = std::move(text); }

    // The first thing wrong, top down, in flowarc-cli's words; nothing when
    // every row and the day start read.
    std::optional<std::string> Problem() const;
    // The settings the rows give; nothing while there is a problem.
    std::optional<VolumeSettings> Settings() const;
    // Writes the settings to the units file at path, whole or not at all:
    // the message of what went wrong, nothing once saved.
    std::optional<std::string> Save(const std::string& path) const;

private:
    std::vector<UnitsRow> rows_;
    std::string dayStart_;
};

}  // namespace flowarc
