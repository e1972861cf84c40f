#include "archive/volumes.h"

#include <algorithm>
#include <cmath>

#include "text/calendar.h"

namespace flowarc {
namespace {

std::int64_t PeriodLength(Period period) { return period == Period::Hour ? 3600 : SecondsPerDay; }

// Flow × seconds: divided by the unit's seconds once the sums are made,
// not a division a frame.
void AddTime(VolumeFigures& v, bool data, float flow, std::int64_t seconds) {
    if (seconds <= 0) return;
    if (!data) {
        v.secondsWithoutData += seconds;
        return;
    }
    v.secondsWithData += seconds;
    const double volume = static_cast<double>(flow) * static_cast<double>(seconds);
    if (flow > 0) v.forward += volume;
    if (flow < 0) v.reverse -= volume;
}

void InUnit(VolumeFigures& v, const FlowUnit& unit) {
    v.forward /= static_cast<double>(unit.seconds);
    v.reverse /= static_cast<double>(unit.seconds);
}

void AddExtreme(VolumeFigures& v, float flow, std::int64_t time) {
    if (v.framesWithData == 0 || flow < v.min) {
        v.min = flow;
        v.minTime = time;
    }
    if (v.framesWithData == 0 || flow > v.max) {
        v.max = flow;
        v.maxTime = time;
    }
    ++v.framesWithData;
}

}  // namespace

const CodeVolume* Volumes::Code(std::uint16_t unit) const {
    const auto at = std::lower_bound(codes.begin(), codes.end(), unit,
                                     [](const CodeVolume& c, std::uint16_t u) { return c.unit < u; });
    return at != codes.end() && at->unit == unit ? &*at : nullptr;
}

std::int64_t PeriodStart(std::int64_t time, Period period, int dayStartHour) {
    const std::int64_t origin = period == Period::Day ? dayStartHour * std::int64_t{3600} : 0;
    return FloorTo(time - origin, PeriodLength(period)) + origin;
}

Volumes ComputeVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings, std::optional<Period> period,
                       std::size_t begin, std::size_t end) {
    Volumes result;
    result.period = period;
    end = std::min(end, timeline.Size());
    if (begin >= end) return result;
    const std::span<const std::int64_t> times = timeline.Times();
    const std::span<const float> flows = timeline.Flows();
    const std::int64_t step = timeline.TypicalStep();

    // The code of frame i's unit, as an index into result.codes; -1 without a unit.
    std::vector<std::int32_t> index(end - begin);
    std::vector<const FlowUnit*> units;
    {
        std::vector<std::uint16_t> met;
        std::uint16_t last = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint16_t unit = timeline.Words(i).unit;
            if (i == begin || unit != last) met.push_back(unit);
            last = unit;
        }
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        for (const std::uint16_t unit : met) {
            if (const auto it = settings.units.find(unit); it != settings.units.end()) {
                result.codes.push_back({unit, it->second, {}});
                units.push_back(&it->second);
            }
        }
        std::int32_t at = -1;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint16_t unit = timeline.Words(i).unit;
            if (i == begin || unit != last) {
                const CodeVolume* code = result.Code(unit);
                at = code ? static_cast<std::int32_t>(code - result.codes.data()) : -1;
            }
            last = unit;
            index[i - begin] = at;
        }
    }
    if (result.codes.empty()) return result;
    const std::size_t codeCount = result.codes.size();

    // The time frame i stands for, and the part of a gap after it.
    const auto spans = [&](std::size_t i, std::int64_t& own, std::int64_t& beyond) {
        beyond = 0;
        own = step;
        if (i + 1 < end) {
            const std::int64_t next = times[i + 1] - times[i];
            if (step > 0 && next > GapFactor * step) {
                beyond = next - step;
            } else {
                own = next;
            }
        }
    };

    std::int64_t length = 0, firstStart = 0;
    if (period) {
        length = PeriodLength(*period);
        firstStart = PeriodStart(times[begin], *period, settings.dayStartHour);
        std::int64_t own, beyond;
        spans(end - 1, own, beyond);
        // The last second the time line covers.
        const std::int64_t last = times[end - 1] + std::max<std::int64_t>(own, 1) - 1;
        const std::int64_t lastStart = PeriodStart(last, *period, settings.dayStartHour);
        result.periodCount = static_cast<std::size_t>((lastStart - firstStart) / length + 1);
        if (result.periodCount > MaxPeriodRows / codeCount) {
            result.periodsOmitted = true;
        } else {
            result.periods.resize(result.periodCount * codeCount);
            for (std::size_t p = 0; p < result.periodCount; ++p) {
                for (std::size_t c = 0; c < codeCount; ++c) {
                    PeriodVolume& row = result.periods[p * codeCount + c];
                    row.start = firstStart + static_cast<std::int64_t>(p) * length;
                    row.unit = result.codes[c].unit;
                }
            }
        }
    }
    const bool byPeriod = !result.periods.empty();

    // [from, from + seconds) into the periods it crosses, split at their
    // edges. The spans come in time order: the period they start in is found
    // by stepping on from the last one's, with no division a frame.
    std::size_t cursor = 0;
    std::int64_t cursorStart = firstStart;
    const auto seek = [&](std::int64_t time) {
        while (time >= cursorStart + length) {
            ++cursor;
            cursorStart += length;
        }
    };
    const auto addToPeriods = [&](std::size_t c, bool data, float flow, std::int64_t from, std::int64_t seconds) {
        if (seconds <= 0) return;
        seek(from);
        std::size_t p = cursor;
        std::int64_t start = cursorStart;
        while (seconds > 0) {
            const std::int64_t part = std::min(seconds, start + length - from);
            AddTime(result.periods[p * codeCount + c].figures, data, flow, part);
            from += part;
            seconds -= part;
            start += length;
            ++p;
        }
    };

    for (std::size_t i = begin; i < end; ++i) {
        const std::int32_t at = index[i - begin];
        if (at < 0) continue;
        const auto c = static_cast<std::size_t>(at);
        std::int64_t own, beyond;
        spans(i, own, beyond);
        const float flow = flows[i];
        const bool data = std::isfinite(flow) && !timeline.Error(i);
        VolumeFigures& total = result.codes[c].figures;
        AddTime(total, data, flow, own);
        AddTime(total, false, flow, beyond);
        if (data) AddExtreme(total, flow, times[i]);
        if (byPeriod) {
            if (data) {
                seek(times[i]);
                AddExtreme(result.periods[cursor * codeCount + c].figures, flow, times[i]);
            }
            addToPeriods(c, data, flow, times[i], own);
            addToPeriods(c, false, flow, times[i] + own, beyond);
        }
    }
    for (CodeVolume& code : result.codes) InUnit(code.figures, code.flowUnit);
    for (std::size_t k = 0; k < result.periods.size(); ++k) InUnit(result.periods[k].figures, *units[k % codeCount]);
    return result;
}

}  // namespace flowarc
