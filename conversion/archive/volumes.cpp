#include "archive/volumes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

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

namespace {

// The periods of one kind a pass adds to: the row being added to is kept
// here until the spans pass its end, and stored then.
struct PeriodCursor {
    Volumes* out = nullptr;
    std::int64_t length = 0, firstStart = 0, rowEnd = 0;
    std::size_t p = 0;
    VolumeFigures row;
};

// One pass over frames [begin, end) for every output at once: the totals
// once, into outs[0], and each output's periods. Sums in the order of the
// frames, in flow × seconds (InUnit after).
void ComputeInto(const ArchiveTimeline& timeline, const VolumeSettings& settings, std::span<Volumes* const> outs,
                 std::size_t begin, std::size_t end) {
    end = std::min(end, timeline.Size());
    if (begin >= end) return;
    // The totals and at most two kinds of period: the stretches' sums below.
    assert(outs.size() <= 2);
    Volumes& result = *outs[0];
    const std::span<const std::int64_t> times = timeline.Times();
    const std::span<const float> flows = timeline.Flows();
    const std::int64_t step = timeline.TypicalStep();

    // Runs of frames of one code, from the time line's changes of unit: a
    // code a run, not a look-up a frame.
    struct Run {
        std::size_t from = 0, to = 0;
        std::int32_t code = -1;  // into result.codes; -1 without a unit
    };
    std::vector<Run> runs;
    {
        const std::vector<std::size_t>& starts = timeline.UnitStarts();
        const auto first = std::upper_bound(starts.begin(), starts.end(), begin);
        const auto last = std::lower_bound(first, starts.end(), end);
        runs.reserve(static_cast<std::size_t>(last - first) + 1);
        std::size_t from = begin;
        for (auto at = first; at != last; from = *at++) runs.push_back({from, *at, -1});
        runs.push_back({from, end, -1});
        std::vector<std::uint16_t> met;
        met.reserve(runs.size());
        for (const Run& run : runs) met.push_back(timeline.Words(run.from).unit);
        std::sort(met.begin(), met.end());
        met.erase(std::unique(met.begin(), met.end()), met.end());
        for (const std::uint16_t unit : met) {
            if (const auto it = settings.units.find(unit); it != settings.units.end()) {
                result.codes.push_back({unit, it->second, {}});
            }
        }
        for (Run& run : runs) {
            const CodeVolume* code = result.Code(timeline.Words(run.from).unit);
            run.code = code ? static_cast<std::int32_t>(code - result.codes.data()) : -1;
        }
    }
    if (result.codes.empty()) return;
    const std::size_t codeCount = result.codes.size();

    // The last second the time line covers: the last frame stands for the typical step.
    const std::int64_t last = times[end - 1] + std::max<std::int64_t>(step, 1) - 1;
    std::vector<PeriodCursor> cursors;
    for (Volumes* out : outs) {
        if (!out->period) continue;
        const Period period = *out->period;
        const std::int64_t length = PeriodLength(period);
        const std::int64_t firstStart = PeriodStart(times[begin], period, settings.dayStartHour);
        const std::int64_t lastStart = PeriodStart(last, period, settings.dayStartHour);
        out->periodCount = static_cast<std::size_t>((lastStart - firstStart) / length + 1);
        if (out->periodCount > MaxPeriodRows / codeCount) {
            out->periodsOmitted = true;
            continue;
        }
        out->periods.resize(out->periodCount * codeCount);
        for (std::size_t p = 0; p < out->periodCount; ++p) {
            for (std::size_t c = 0; c < codeCount; ++c) {
                PeriodVolume& row = out->periods[p * codeCount + c];
                row.start = firstStart + static_cast<std::int64_t>(p) * length;
                row.unit = result.codes[c].unit;
            }
        }
        cursors.push_back({out, length, firstStart, 0, 0, {}});
    }

    const std::int64_t gapAfter = step > 0 ? GapFactor * step : std::numeric_limits<std::int64_t>::max();
    // Not through the time line's members: the sums' stores would have them read again each frame.
    const FrameWords* const words = &timeline.Words(0);
    for (const Run& run : runs) {
        if (run.code < 0) continue;
        const auto c = static_cast<std::size_t>(run.code);
        VolumeFigures total = result.codes[c].figures;
        for (PeriodCursor& k : cursors) {
            k.p = static_cast<std::size_t>(FloorTo(times[run.from] - k.firstStart, k.length) / k.length);
            k.rowEnd = k.firstStart + static_cast<std::int64_t>(k.p + 1) * k.length;
            k.row = k.out->periods[k.p * codeCount + c].figures;
        }
        // On to the period a time lies in; spans come in time order.
        const auto reach = [&](PeriodCursor& k, std::int64_t time) {
            while (time >= k.rowEnd) {
                k.out->periods[k.p * codeCount + c].figures = k.row;
                ++k.p;
                k.rowEnd += k.length;
                k.row = k.out->periods[k.p * codeCount + c].figures;
            }
        };
        // [from, from + seconds) into the periods it crosses, split at their edges.
        const auto addToPeriods = [&](PeriodCursor& k, bool data, float flow, std::int64_t from, std::int64_t seconds) {
            if (seconds <= 0) return;
            reach(k, from);
            while (from + seconds > k.rowEnd) {
                const std::int64_t part = k.rowEnd - from;
                AddTime(k.row, data, flow, part);
                from = k.rowEnd;
                seconds -= part;
                reach(k, from);
            }
            AddTime(k.row, data, flow, seconds);
        };
        // A frame before every current row's end whose next frame is no later
        // than it lies wholly inside those rows and needs no splitting. Over a
        // stretch of such frames the seconds and extremes are gathered and
        // added at its end, the same integers and the same first extremes; the
        // volumes go into every sum frame by frame, as double sums in another
        // order would differ.
        const std::size_t lastWithNext = std::min(run.to, end - 1);
        std::size_t i = run.from;
        while (i < run.to) {
            const std::int64_t t = times[i];
            std::int64_t limit = std::numeric_limits<std::int64_t>::max();
            for (PeriodCursor& k : cursors) {
                if (t >= k.rowEnd) reach(k, t);
                limit = std::min(limit, k.rowEnd);
            }
            if (i < lastWithNext && times[i + 1] <= limit) {
                VolumeFigures stretch;
                double forward[3] = {total.forward, 0, 0}, reverse[3] = {total.reverse, 0, 0};
                for (std::size_t n = 0; n < cursors.size(); ++n) {
                    forward[n + 1] = cursors[n].row.forward;
                    reverse[n + 1] = cursors[n].row.reverse;
                }
                do {
                    const std::int64_t next = times[i + 1] - times[i];
                    const bool gap = next > gapAfter;
                    const std::int64_t own = gap ? step : next;
                    const float flow = flows[i];
                    const bool data = std::isfinite(flow) && (words[i].errorHigh | words[i].errorLow) == 0;
                    stretch.secondsWithoutData += next - own;
                    if (data) {
                        stretch.secondsWithData += own;
                        AddExtreme(stretch, flow, times[i]);
                        // own is never negative (the times are in order), and a
                        // zero product leaves a sum of one sign as it was: what
                        // AddTime does.
                        const double volume = static_cast<double>(flow) * static_cast<double>(own);
                        if (flow > 0) {
                            forward[0] += volume;
                            forward[1] += volume;
                            forward[2] += volume;
                        } else if (flow < 0) {
                            reverse[0] -= volume;
                            reverse[1] -= volume;
                            reverse[2] -= volume;
                        }
                    } else {
                        stretch.secondsWithoutData += own;
                    }
                    ++i;
                } while (i < lastWithNext && times[i] < limit && times[i + 1] <= limit);
                const auto merge = [&stretch](VolumeFigures& into, double f, double r) {
                    into.forward = f;
                    into.reverse = r;
                    into.secondsWithData += stretch.secondsWithData;
                    into.secondsWithoutData += stretch.secondsWithoutData;
                    if (stretch.framesWithData == 0) return;
                    if (into.framesWithData == 0 || stretch.min < into.min) {
                        into.min = stretch.min;
                        into.minTime = stretch.minTime;
                    }
                    if (into.framesWithData == 0 || stretch.max > into.max) {
                        into.max = stretch.max;
                        into.maxTime = stretch.maxTime;
                    }
                    into.framesWithData += stretch.framesWithData;
                };
                merge(total, forward[0], reverse[0]);
                for (std::size_t n = 0; n < cursors.size(); ++n) {
                    merge(cursors[n].row, forward[n + 1], reverse[n + 1]);
                }
                continue;
            }
            // The time frame i stands for, and the part of a gap after it.
            std::int64_t own = step, beyond = 0;
            if (i + 1 < end) {
                const std::int64_t next = times[i + 1] - t;
                if (next > gapAfter) {
                    beyond = next - step;
                } else {
                    own = next;
                }
            }
            const float flow = flows[i];
            const bool data = std::isfinite(flow) && (words[i].errorHigh | words[i].errorLow) == 0;
            AddTime(total, data, flow, own);
            total.secondsWithoutData += beyond;
            if (data) AddExtreme(total, flow, t);
            for (PeriodCursor& k : cursors) {
                if (data) AddExtreme(k.row, flow, t);
                if (t + own + beyond <= k.rowEnd) {
                    AddTime(k.row, data, flow, own);
                    k.row.secondsWithoutData += beyond;
                } else {
                    addToPeriods(k, data, flow, t, own);
                    addToPeriods(k, false, flow, t + own, beyond);
                }
            }
            ++i;
        }
        result.codes[c].figures = total;
        for (PeriodCursor& k : cursors) k.out->periods[k.p * codeCount + c].figures = k.row;
    }
    for (Volumes* out : outs.subspan(1)) out->codes = result.codes;
    for (Volumes* out : outs) {
        for (CodeVolume& code : out->codes) InUnit(code.figures, code.flowUnit);
        for (std::size_t k = 0; k < out->periods.size(); ++k) {
            InUnit(out->periods[k].figures, out->codes[k % codeCount].flowUnit);
        }
    }
}

}  // namespace

Volumes ComputeVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings, std::optional<Period> period,
                       std::size_t begin, std::size_t end) {
    Volumes result;
    result.period = period;
    Volumes* const outs[] = {&result};
    ComputeInto(timeline, settings, outs, begin, end);
    return result;
}

HourAndDayVolumes ComputeHourAndDayVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings) {
    HourAndDayVolumes result;
    result.hours.period = Period::Hour;
    result.days.period = Period::Day;
    Volumes* const outs[] = {&result.hours, &result.days};
    ComputeInto(timeline, settings, outs, 0, timeline.Size());
    return result;
}

}  // namespace flowarc
