/*
 * Keeps a process-wide set of unit codes met in archives and a registry of listeners told of saved
 * unit settings. UnitsDialog builds its rows from the codes met and the saved units, lets the user
 * edit them, and checks them. Save writes the settings file, then passes the settings to every
 * listener still registered.
 */
#include "presenter/units_dialog.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "presenter/messages.h"

namespace flowarc {
namespace {

// Met() is only read or changed while this mutex is held.
std::mutex metLock;
std::set<std::uint16_t>& Met() {
    static std::set<std::uint16_t> met;
    return met;
}

// A unit of only spaces and tabs trims to empty, which marks the row as having no unit.
std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::vector<UnitsListener*>& Listeners() {
    static std::vector<UnitsListener*> listeners;
    return listeners;
}

}  // namespace

// Registered for the object's whole life, so a listener hears only saves made between its
// construction and its destruction.
UnitsListener::UnitsListener(std::function<void(const VolumeSettings&)> heard) : heard_(std::move(heard)) {
    Listeners().push_back(this);
}

UnitsListener::~UnitsListener() { std::erase(Listeners(), this); }

// Records the unit code of the first frame and of the frame at each unit start. An empty timeline
// records nothing.
void NoteCodesMet(const ArchiveTimeline& timeline) {
    if (timeline.Size() == 0) return;
    const std::lock_guard lock(metLock);
    Met().insert(timeline.Words(0).unit);
    for (const std::size_t start : timeline.UnitStarts()) Met().insert(timeline.Words(start).unit);
}

std::vector<std::uint16_t> CodesMet() {
    const std::lock_guard lock(metLock);
    return {Met().begin(), Met().end()};
}

// Codes met come first (flag true), then saved codes not met (false). Sorting and unique leave one
// row per code in ascending order, which AddCode's lower_bound relies on. Each row's unit text
// then comes from the saved settings.
UnitsDialog::UnitsDialog(std::span<const std::uint16_t> met, const VolumeSettings& saved)
    : dayStart_(std::to_string(saved.dayStartHour)) {
    for (const std::uint16_t code : met) rows_.push_back({code, {}, true});
    for (const auto& entry : saved.units) {
        const std::uint16_t code = entry.first;
        if (std::none_of(rows_.begin(), rows_.end(), [&](const UnitsRow& r) { return r.code == code; })) {
            rows_.push_back({code, {}, false});
        }
    }
    std::sort(rows_.begin(), rows_.end(), [](const UnitsRow& a, const UnitsRow& b) { return a.code < b.code; });
    rows_.erase(std::unique(rows_.begin(), rows_.end(), [](const UnitsRow& a, const UnitsRow& b) { return a.code == b.code; }),
                rows_.end());
    for (UnitsRow& r : rows_) {
        if (const auto unit = saved.units.find(r.code); unit != saved.units.end()) r.unit = unit->second.Name();
    }
}

void UnitsDialog::SetUnit(std::size_t row, std::string text) {
    if (row < rows_.size()) rows_[row].unit = std::move(text);
}

// Rows stay sorted. A code already present returns its row without adding a second one. For
// example, with rows 3, 7 and 12, adding 9 inserts it at row 2. An invalid code returns row 0 with
// the message.
UnitsDialog::AddedRow UnitsDialog::AddCode(const std::string& text) {
    const std::optional<std::uint16_t> code = ParseUnitCode(text);
    if (!code) return {0, BadUnitCodeText(text)};
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), *code,
                                     [](const UnitsRow& r, std::uint16_t c) { return r.code < c; });
    const auto row = static_cast<std::size_t>(at - rows_.begin());
    if (at == rows_.end() || at->code != *code) rows_.insert(at, UnitsRow{*code, {}, false});
    return {row, std::nullopt};
}

// Blank rows are skipped, and each other row is checked as "CODE=unit". The first bad row is
// reported before the day-start hour is checked.
std::optional<std::string> UnitsDialog::Problem() const {
    for (const UnitsRow& r : rows_) {
        if (Trimmed(r.unit).empty()) continue;
        const std::string assignment = std::to_string(r.code) + "=" + r.unit;
        if (!ParseUnitAssignment(assignment)) return BadUnitText(assignment);
    }
    if (!ParseDayStartHour(dayStart_)) return BadDayStartText(dayStart_);
    return std::nullopt;
}

std::optional<VolumeSettings> UnitsDialog::Settings() const {
    if (Problem()) return std::nullopt;
    VolumeSettings settings;
    for (const UnitsRow& r : rows_) {
        if (Trimmed(r.unit).empty()) continue;
        settings.units.insert(*ParseUnitAssignment(std::to_string(r.code) + "=" + r.unit));
    }
    settings.dayStartHour = *ParseDayStartHour(dayStart_);
    return settings;
}

// Checks first, then writes, and notifies listeners only after the file is written. A failed write
// leaves listeners unaware. An empty path means no settings folder was found.
std::optional<std::string> UnitsDialog::Save(const std::string& path) const {
    if (auto problem = Problem()) return problem;
    if (path.empty()) return UnitsFileNotSavedText(path, "система не называет папку настроек пользователя");
    const VolumeSettings settings = *Settings();
    if (auto error = WriteUnitsFile(path, settings.units, settings.dayStartHour)) {
        return UnitsFileNotSavedText(path, ReasonText(*error));
    }
    // A copy: a listener may end another while it hears.
    for (UnitsListener* listener : std::vector(Listeners())) {
        // Skips a listener that an earlier listener destroyed during this loop.
        if (std::find(Listeners().begin(), Listeners().end(), listener) != Listeners().end()) listener->Hear(settings);
    }
    return std::nullopt;
}

}  // namespace flowarc
