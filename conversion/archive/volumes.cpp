#include "archive/volumes.h"

#include <algorithm>
#include <cassert>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "archive/frames_in_place.h"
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

// Frames with data of these extremes, after those already in v: of equal
// ones the first.
void AddExtremes(VolumeFigures& v, std::size_t frames, float min, std::int64_t minTime, float max,
                 std::int64_t maxTime) {
    if (frames == 0) return;
    if (v.framesWithData == 0 || min < v.min) {
        v.min = min;
        v.minTime = minTime;
    }
    if (v.framesWithData == 0 || max > v.max) {
        v.max = max;
        v.maxTime = maxTime;
    }
    v.framesWithData += frames;
}

void AddExtreme(VolumeFigures& v, float flow, std::int64_t time) { AddExtremes(v, 1, flow, time, flow, time); }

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

// A row for every code of codes in every period from the one starting at
// firstStart to the one at lastStart, in time order, then by code; false,
// and none, where they would be more than a sheet holds.
bool LayOutPeriods(Volumes& out, const std::vector<CodeVolume>& codes, std::int64_t firstStart,
                   std::int64_t lastStart) {
    const std::int64_t length = PeriodLength(*out.period);
    const std::size_t codeCount = codes.size();
    out.periodCount = static_cast<std::size_t>((lastStart - firstStart) / length + 1);
    if (out.periodCount > MaxPeriodRows / codeCount) {
        out.periodsOmitted = true;
        return false;
    }
    out.periods.resize(out.periodCount * codeCount);
    for (std::size_t p = 0; p < out.periodCount; ++p) {
        for (std::size_t c = 0; c < codeCount; ++c) {
            PeriodVolume& row = out.periods[p * codeCount + c];
            row.start = firstStart + static_cast<std::int64_t>(p) * length;
            row.unit = codes[c].unit;
        }
    }
    return true;
}

// The totals, in outs[0], to every output, and every sum from flow × seconds
// into the unit's volume.
void InUnits(std::span<Volumes* const> outs) {
    const std::vector<CodeVolume>& codes = outs[0]->codes;
    for (Volumes* out : outs.subspan(1)) out->codes = codes;
    for (Volumes* out : outs) {
        for (CodeVolume& code : out->codes) InUnit(code.figures, code.flowUnit);
        for (std::size_t k = 0; k < out->periods.size(); ++k) {
            InUnit(out->periods[k].figures, out->codes[k % codes.size()].flowUnit);
        }
    }
}

// Calls f(k) for k = 0 to N − 1, each k a constant: arrays indexed so stay
// in registers.
template <std::size_t N, class F>
[[gnu::always_inline]] inline void ForEachIndex(F&& f) {
    [&]<std::size_t... k>(std::index_sequence<k...>) {
        (f(std::integral_constant<std::size_t, k>{}), ...);
    }(std::make_index_sequence<N>{});
}

// The frames of a time line as the pass takes them.
class TimelineFrames {
public:
    // Frames in time order, each with a time: no steps to check.
    static constexpr bool InTimeOrder = true;

    // Only of a time line that is not empty.
    explicit TimelineFrames(const ArchiveTimeline& timeline)
        : times_(timeline.Times().data()), flows_(timeline.Flows().data()), words_(&timeline.Words(0)) {}

    // A time line has no dates to work out: every frame is as on the same date.
    FramesInPlace::Taking TakeOnSameDate(std::size_t i, TakenFrame& frame) const {
        const FrameWords& w = words_[i];
        frame.time = times_[i];
        frame.flow = flows_[i];
        if constexpr (std::endian::native == std::endian::little && WordsPacked) {
            // The four words lie in the frame's order: one load, not four.
            std::memcpy(&frame.words, &w.errorHigh, sizeof frame.words);
        } else {
            frame.words = PackedWords(w.errorHigh, w.errorLow, w.state, w.unit);
        }
        return FramesInPlace::Taking::Taken;
    }
    bool Take(std::size_t i, TakenFrame& frame) const {
        TakeOnSameDate(i, frame);
        return true;
    }

private:
    static constexpr bool WordsPacked = offsetof(FrameWords, errorLow) == offsetof(FrameWords, errorHigh) + 2 &&
                                        offsetof(FrameWords, state) == offsetof(FrameWords, errorHigh) + 4 &&
                                        offsetof(FrameWords, unit) == offsetof(FrameWords, errorHigh) + 6;

    const std::int64_t* times_;
    const float* flows_;
    const FrameWords* words_;
};

// The sums of a stretch of frames of one code, each wholly inside the rows
// being added to, in locals kept in registers: the volumes frame by frame
// into each of the running sums (double sums in another order would
// differ), the seconds with data and the first extremes gathered and merged
// into each sum when the stretch ends: the same integers and extremes as
// frame by frame.
template <std::size_t Sums>
struct Stretch {
    double forward[Sums], reverse[Sums];
    std::int64_t with = 0, lowTime = 0, highTime = 0;
    std::size_t frames = 0;
    // The first flow with data is below the one and above the other.
    float low = std::numeric_limits<float>::infinity(), high = -std::numeric_limits<float>::infinity();

    [[gnu::always_inline]] void Add(bool data, float flow, std::int64_t time, std::int64_t own) {
        if (!data) return;
        with += own;
        if (flow < low) {
            low = flow;
            lowTime = time;
        }
        if (flow > high) {
            high = flow;
            highTime = time;
        }
        ++frames;
        // own is never negative (the times are in order), and a zero product
        // leaves a sum of one sign as it was: what AddTime does.
        const double volume = static_cast<double>(flow) * static_cast<double>(own);
        if (flow > 0) {
            ForEachIndex<Sums>([&](auto k) { forward[k] += volume; });
        } else if (flow < 0) {
            ForEachIndex<Sums>([&](auto k) { reverse[k] -= volume; });
        }
    }

    // Into sum k, the stretch having lasted seconds: each of them is with
    // data or without.
    void MergeInto(VolumeFigures& into, std::size_t k, std::int64_t seconds) const {
        into.forward = forward[k];
        into.reverse = reverse[k];
        into.secondsWithData += with;
        into.secondsWithoutData += seconds - with;
        AddExtremes(into, frames, low, lowTime, high, highTime);
    }
};

// The one pass of the rule over frames [begin, end) for every output at
// once: the totals into outs[0], and each output's periods. A frame stands
// for the time to the next one, or for the typical step where that step is
// a gap or it is the last; sums in the order of the frames, in flow ×
// seconds (InUnits after).
//
// lastTime is the time of the last frame in time order. A kind of period
// is not listed where its periods for codes (those with a unit met, or
// more) would be more than a sheet holds; where codes are more than met
// the pass fails instead, as it might have listed them.
//
// Frames not InTimeOrder, read from an archive's image, are checked as they
// come: the pass fails at a step back in time, a frame past lastTime or
// more different steps than StepCounts counts, and at the end unless the
// typical step it was given is the median of the steps.
template <class Frames>
class VolumePass {
public:
    struct Bounds {
        std::int64_t step = 0, lastTime = 0;
        std::size_t codes = 0;
        bool codesMet = true;
    };
    VolumePass(Frames& frames, std::size_t begin, std::size_t end, const VolumeSettings& settings, Bounds bounds)
        : frames_(frames), begin_(begin), end_(end), settings_(settings), bounds_(bounds) {}

    // Kinds: the outputs with a period, at most two (hours and days).
    template <std::size_t Kinds>
    bool Into(std::span<Volumes* const> outs);

private:
    // A code met, and its sums: the rows of each kind of period by their
    // number from the first frame's period.
    struct CodeSums {
        std::uint16_t unit = 0;
        const FlowUnit* flowUnit = nullptr;  // without a unit its frames are not added
        VolumeFigures total;
        std::vector<VolumeFigures> rows[2];
    };
    // The current code's row of number p of one kind of period, which ends
    // at rowEnd, of count. Not listed, its row never ends and is no one's.
    struct Cursor {
        std::int64_t length = 0, firstStart = 0, rowEnd = 0;
        std::size_t p = 0, count = 0;
        VolumeFigures row;
        bool listed = true;
    };

    // The current code's row of kind k on to the one a time lies in; past
    // the last, the frames were not in time order.
    void Reach(std::size_t k, std::int64_t time);
    // [from, from + seconds) into the rows of kind k it crosses, split at their edges.
    void Split(std::size_t k, bool data, float flow, std::int64_t from, std::int64_t seconds);
    // A frame's own time and the part of a gap after it into the current code's sums.
    template <std::size_t Kinds>
    void Add(const TakenFrame& frame, std::int64_t own, std::int64_t beyond);
    // The current code's sums back into its CodeSums, and frame's code current.
    template <std::size_t Kinds>
    void Switch(const TakenFrame& frame);
    template <std::size_t Kinds>
    void Store();

    Frames& frames_;
    const std::size_t begin_, end_;
    const VolumeSettings& settings_;
    const Bounds bounds_;
    std::vector<CodeSums> codes_;
    bool pastLast_ = false;
    std::size_t current_ = 0;  // into codes_
    bool adding_ = false;      // the current code has a unit
    VolumeFigures total_;
    Cursor cursors_[2];
};

template <class Frames>
void VolumePass<Frames>::Reach(std::size_t k, std::int64_t time) {
    Cursor& cursor = cursors_[k];
    std::vector<VolumeFigures>& rows = codes_[current_].rows[k];
    while (time >= cursor.rowEnd) {
        if (cursor.p + 1 == cursor.count) {
            pastLast_ = true;
            return;
        }
        if (rows.size() <= cursor.p) rows.resize(cursor.p + 1);
        rows[cursor.p] = cursor.row;
        ++cursor.p;
        cursor.rowEnd += cursor.length;
        cursor.row = cursor.p < rows.size() ? rows[cursor.p] : VolumeFigures{};
    }
}

template <class Frames>
void VolumePass<Frames>::Split(std::size_t k, bool data, float flow, std::int64_t from, std::int64_t seconds) {
    if (seconds <= 0) return;
    Reach(k, from);
    Cursor& cursor = cursors_[k];
    while (from + seconds > cursor.rowEnd) {
        const std::int64_t part = cursor.rowEnd - from;
        AddTime(cursor.row, data, flow, part);
        from = cursor.rowEnd;
        seconds -= part;
        Reach(k, from);
        if (pastLast_) return;
    }
    AddTime(cursor.row, data, flow, seconds);
}

template <class Frames>
template <std::size_t Kinds>
void VolumePass<Frames>::Add(const TakenFrame& frame, std::int64_t own, std::int64_t beyond) {
    const float flow = frame.flow;
    const bool data = std::isfinite(flow) && !frame.Error();
    AddTime(total_, data, flow, own);
    total_.secondsWithoutData += beyond;
    if (data) AddExtreme(total_, flow, frame.time);
    for (std::size_t k = 0; k < Kinds; ++k) {
        Cursor& cursor = cursors_[k];
        if (data) AddExtreme(cursor.row, flow, frame.time);
        if (frame.time + own + beyond <= cursor.rowEnd) {
            AddTime(cursor.row, data, flow, own);
            cursor.row.secondsWithoutData += beyond;
        } else {
            Split(k, data, flow, frame.time, own);
            Split(k, false, flow, frame.time + own, beyond);
        }
    }
}

template <class Frames>
template <std::size_t Kinds>
void VolumePass<Frames>::Store() {
    if (!adding_) return;
    CodeSums& code = codes_[current_];
    code.total = total_;
    for (std::size_t k = 0; k < Kinds; ++k) {
        if (!cursors_[k].listed) continue;
        std::vector<VolumeFigures>& rows = code.rows[k];
        if (rows.size() <= cursors_[k].p) rows.resize(cursors_[k].p + 1);
        rows[cursors_[k].p] = cursors_[k].row;
    }
}

template <class Frames>
template <std::size_t Kinds>
void VolumePass<Frames>::Switch(const TakenFrame& frame) {
    Store<Kinds>();
    const std::uint16_t unit = frame.Unit();
    current_ = 0;
    while (current_ < codes_.size() && codes_[current_].unit != unit) ++current_;
    if (current_ == codes_.size()) {
        const auto it = settings_.units.find(unit);
        codes_.push_back({unit, it != settings_.units.end() ? &it->second : nullptr, {}, {}});
    }
    CodeSums& code = codes_[current_];
    adding_ = code.flowUnit != nullptr;
    if (!adding_) return;
    total_ = code.total;
    for (std::size_t k = 0; k < Kinds; ++k) {
        Cursor& cursor = cursors_[k];
        if (!cursor.listed) continue;
        cursor.p = static_cast<std::size_t>(FloorTo(frame.time - cursor.firstStart, cursor.length) / cursor.length);
        if (cursor.p >= cursor.count) {
            pastLast_ = true;
            cursor.p = 0;
        }
        cursor.rowEnd = cursor.firstStart + static_cast<std::int64_t>(cursor.p + 1) * cursor.length;
        cursor.row = cursor.p < code.rows[k].size() ? code.rows[k][cursor.p] : VolumeFigures{};
    }
}

template <class Frames>
template <std::size_t Kinds>
bool VolumePass<Frames>::Into(std::span<Volumes* const> outs) {
    // In a local, not through the member: its date's stores would otherwise
    // have it read again each frame.
    Frames frames = frames_;
    const std::int64_t step = bounds_.step;
    const std::int64_t gapAfter = step > 0 ? GapFactor * step : std::numeric_limits<std::int64_t>::max();
    TakenFrame before, frame;
    std::size_t i = begin_;
    while (i < end_ && !frames.Take(i, before)) ++i;
    if (i == end_) return true;  // no frame: no code met
    if (bounds_.lastTime < before.time) return false;  // not in time order
    // The last second the frames cover: the last stands for the typical step.
    const std::int64_t last = bounds_.lastTime + std::max<std::int64_t>(step, 1) - 1;
    Volumes* kinds[2] = {};
    {
        std::size_t k = 0;
        for (Volumes* out : outs) {
            if (!out->period) continue;
            kinds[k] = out;
            Cursor& cursor = cursors_[k];
            cursor.length = PeriodLength(*out->period);
            cursor.firstStart = PeriodStart(before.time, *out->period, settings_.dayStartHour);
            cursor.count = static_cast<std::size_t>(
                (PeriodStart(last, *out->period, settings_.dayStartHour) - cursor.firstStart) / cursor.length + 1);
            if (cursor.count * bounds_.codes > MaxPeriodRows) {
                if (!bounds_.codesMet) return false;
                cursor.listed = false;
                cursor.rowEnd = std::numeric_limits<std::int64_t>::max();
            }
            ++k;
        }
        assert(k == Kinds);
    }
    Switch<Kinds>(before);
    // Steps of one length one after another (and equal times between),
    // added when the length changes: a run from runStart has
    // (its last time − runStart) ÷ runStep of them, with no count kept a frame.
    StepCounts steps;
    std::int64_t runStep = 0, runStart = 0;
    // The step next from a frame at time; false for a step back, and once
    // the steps are too many different ones to count, whose median the
    // time line then finds.
    const auto countStep = [&](std::int64_t next, std::int64_t time) {
        if constexpr (!Frames::InTimeOrder) {
            if (next != runStep) {
                if (next < 0) return false;
                if (next > 0) {
                    if (runStep > 0) steps.Add(runStep, static_cast<std::size_t>((time - runStart) / runStep));
                    runStep = next;
                    runStart = time;
                    return steps.Counted();
                }
            }
        }
        return true;
    };
    ++i;
    while (i < end_) {
        // A stretch of frames of one code, each before the current rows' end,
        // in locals; each sum is total_ (0) or a current row (k + 1).
        const bool adding = adding_;
        std::int64_t limit = std::numeric_limits<std::int64_t>::max();
        Stretch<Kinds + 1> stretch;
        ForEachIndex<Kinds + 1>([&](auto k) {
            if constexpr (k == 0) {
                stretch.forward[k] = total_.forward;
                stretch.reverse[k] = total_.reverse;
            } else {
                stretch.forward[k] = cursors_[k - 1].row.forward;
                stretch.reverse[k] = cursors_[k - 1].row.reverse;
                limit = std::min(limit, cursors_[k - 1].rowEnd);
            }
        });
        const std::int64_t stretchStart = before.time;
        // The frame before in scalars: as a struct copied a frame, its fields'
        // stores then a wider load would stall each frame.
        std::int64_t beforeTime = before.time;
        float beforeFlow = before.flow;
        std::uint64_t beforeWords = before.words;
        std::int64_t next = 0;
        enum class Stop { End, Past, OtherDate, NotTaken };
        // Two loops, with and without a unit: the test out of the loop.
        const auto takeStretch = [&](auto withUnit) {
            for (; i < end_; ++i) {
                TakenFrame taken;
                const FramesInPlace::Taking taking = frames.TakeOnSameDate(i, taken);
                if (taking == FramesInPlace::Taking::NoTime) continue;
                if (taking == FramesInPlace::Taking::OtherDate) return Stop::OtherDate;
                next = taken.time - beforeTime;
                if (!countStep(next, beforeTime)) return Stop::NotTaken;
                const bool sameUnit = taken.Unit() == static_cast<std::uint16_t>(beforeWords >> 48);
                if (!sameUnit || (withUnit && taken.time >= limit)) {
                    frame = taken;
                    return Stop::Past;
                }
                if constexpr (withUnit) {
                    const bool data = std::isfinite(beforeFlow) && (beforeWords & 0xFFFF'FFFF) == 0;
                    stretch.Add(data, beforeFlow, beforeTime, next > gapAfter ? step : next);
                }
                beforeTime = taken.time;
                beforeFlow = taken.flow;
                beforeWords = taken.words;
            }
            return Stop::End;
        };
        const Stop stop = adding ? takeStretch(std::true_type{}) : takeStretch(std::false_type{});
        if (stop == Stop::NotTaken) return false;
        before = {beforeTime, beforeFlow, beforeWords};
        if (adding) {
            const std::int64_t seconds = before.time - stretchStart;
            stretch.MergeInto(total_, 0, seconds);
            for (std::size_t k = 0; k < Kinds; ++k) stretch.MergeInto(cursors_[k].row, k + 1, seconds);
        }
        if (stop == Stop::End) break;
        if (stop == Stop::OtherDate) {
            if (!frames.Take(i, frame)) {
                ++i;
                continue;
            }
            next = frame.time - before.time;
            if (!countStep(next, before.time)) return false;
        }
        // The frame before into the rows it crosses, and on to frame's code or rows.
        if (adding) {
            const std::int64_t own = next > gapAfter ? step : next;
            Add<Kinds>(before, own, next - own);
        }
        if (frame.Unit() != before.Unit()) {
            Switch<Kinds>(frame);
        } else if (adding) {
            for (std::size_t k = 0; k < Kinds; ++k) Reach(k, frame.time);
        }
        if (pastLast_) return false;
        before = frame;
        ++i;
    }
    if constexpr (!Frames::InTimeOrder) {
        if (runStep > 0) steps.Add(runStep, static_cast<std::size_t>((before.time - runStart) / runStep));
        if (steps.CountedMedian() != step) return false;
    }
    // The last frame stands for the typical step.
    if (adding_) Add<Kinds>(before, step, 0);
    if (pastLast_) return false;
    Store<Kinds>();

    Volumes& result = *outs[0];
    std::vector<const CodeSums*> met;
    for (const CodeSums& code : codes_) {
        if (code.flowUnit) met.push_back(&code);
    }
    if (met.empty()) return true;
    std::sort(met.begin(), met.end(), [](const CodeSums* a, const CodeSums* b) { return a->unit < b->unit; });
    for (const CodeSums* code : met) result.codes.push_back({code->unit, *code->flowUnit, code->total});
    for (std::size_t k = 0; k < Kinds; ++k) {
        Volumes& out = *kinds[k];
        const std::int64_t lastStart = PeriodStart(last, *out.period, settings_.dayStartHour);
        if (!LayOutPeriods(out, result.codes, cursors_[k].firstStart, lastStart)) continue;
        for (std::size_t c = 0; c < met.size(); ++c) {
            const std::vector<VolumeFigures>& rows = met[c]->rows[k];
            for (std::size_t p = 0; p < rows.size() && p < out.periodCount; ++p) {
                out.periods[p * met.size() + c].figures = rows[p];
            }
        }
    }
    InUnits(outs);
    return true;
}

// The median of the positive steps of an archive's first frames, for the
// pass to check; nothing when they step back.
std::optional<std::int64_t> FirstFramesStep(const ArchiveImage& image, std::uint16_t frameLength, std::uint32_t held) {
    FramesInPlace frames(image, frameLength);
    std::vector<std::int64_t> steps;
    TakenFrame frame;
    std::int64_t before = 0;
    std::size_t taken = 0;
    for (std::uint32_t i = 0; i < held && taken < 64; ++i) {
        if (!frames.Take(i, frame)) continue;
        if (taken++ != 0) {
            if (frame.time < before) return std::nullopt;
            if (frame.time > before) steps.push_back(frame.time - before);
        }
        before = frame.time;
    }
    return ListedMedian(steps);
}

// The pass for as many kinds of period as outs ask for.
template <class Frames>
bool PassInto(VolumePass<Frames>& pass, std::span<Volumes* const> outs) {
    switch (std::count_if(outs.begin(), outs.end(), [](const Volumes* v) { return v->period.has_value(); })) {
    case 0: return pass.template Into<0>(outs);
    case 1: return pass.template Into<1>(outs);
    default: return pass.template Into<2>(outs);
    }
}

// Of the time line, whose frames the pass takes as they are.
void TimelineInto(const ArchiveTimeline& timeline, const VolumeSettings& settings, std::span<Volumes* const> outs,
                  std::size_t begin, std::size_t end) {
    end = std::min(end, timeline.Size());
    if (begin >= end) return;
    // The codes with a unit the frames have, from the time line's changes of unit.
    std::vector<std::uint16_t> met{timeline.Words(begin).unit};
    const std::vector<std::size_t>& starts = timeline.UnitStarts();
    for (auto at = std::upper_bound(starts.begin(), starts.end(), begin); at != starts.end() && *at < end; ++at) {
        met.push_back(timeline.Words(*at).unit);
    }
    std::sort(met.begin(), met.end());
    met.erase(std::unique(met.begin(), met.end()), met.end());
    const auto withUnit = static_cast<std::size_t>(
        std::count_if(met.begin(), met.end(), [&](std::uint16_t unit) { return settings.units.contains(unit); }));
    if (withUnit == 0) return;  // no volume: the view's panel without units asks each redraw
    TimelineFrames frames(timeline);
    VolumePass pass(frames, begin, end, settings, {timeline.TypicalStep(), timeline.Times()[end - 1], withUnit, true});
    [[maybe_unused]] const bool done = PassInto(pass, outs);
    assert(done);
}

// Of the archive's image, where the pass takes it.
bool ImageInto(const ArchiveImage& image, std::uint16_t frameLength, const VolumeSettings& settings,
               std::span<Volumes* const> outs) {
    if (settings.units.empty()) return true;  // no code has a volume
    if (frameLength < FramesInPlace::MinFrameLength) return false;
    const std::uint32_t held = FramesHeld(image, frameLength);
    const auto step = FirstFramesStep(image, frameLength, held);
    if (!step) return false;
    FramesInPlace frames(image, frameLength);
    // The last frame's time, the latest where the pass takes the archive.
    std::int64_t lastTime = 0;
    TakenFrame frame;
    for (std::uint32_t i = held; i-- > 0;) {
        if (frames.Take(i, frame)) {
            lastTime = frame.time;
            break;
        }
    }
    // Of the codes with a unit, as many as there are units at most.
    VolumePass pass(frames, 0, held, settings, {*step, lastTime, settings.units.size(), false});
    return PassInto(pass, outs);
}

}  // namespace

Volumes ComputeVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings, std::optional<Period> period,
                       std::size_t begin, std::size_t end) {
    Volumes result;
    result.period = period;
    Volumes* const outs[] = {&result};
    TimelineInto(timeline, settings, outs, begin, end);
    return result;
}

HourAndDayVolumes ComputeHourAndDayVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings) {
    HourAndDayVolumes result;
    result.hours.period = Period::Hour;
    result.days.period = Period::Day;
    Volumes* const outs[] = {&result.hours, &result.days};
    TimelineInto(timeline, settings, outs, 0, timeline.Size());
    return result;
}

std::optional<Volumes> VolumesInOnePass(const ArchiveImage& image, std::uint16_t frameLength,
                                        const VolumeSettings& settings, std::optional<Period> period) {
    Volumes result;
    result.period = period;
    Volumes* const outs[] = {&result};
    if (!ImageInto(image, frameLength, settings, outs)) return std::nullopt;
    return result;
}

std::optional<HourAndDayVolumes> HourAndDayVolumesInOnePass(const ArchiveImage& image, std::uint16_t frameLength,
                                                            const VolumeSettings& settings) {
    HourAndDayVolumes result;
    result.hours.period = Period::Hour;
    result.days.period = Period::Day;
    Volumes* const outs[] = {&result.hours, &result.days};
    if (!ImageInto(image, frameLength, settings, outs)) return std::nullopt;
    return result;
}

Volumes ReadVolumes(const ArchiveImage& image, std::uint16_t frameLength, const VolumeSettings& settings,
                    std::optional<Period> period) {
    if (auto volumes = VolumesInOnePass(image, frameLength, settings, period)) return std::move(*volumes);
    return ComputeVolumes(ArchiveTimeline::Read(image, frameLength), settings, period);
}

HourAndDayVolumes ReadHourAndDayVolumes(const ArchiveImage& image, std::uint16_t frameLength,
                                        const VolumeSettings& settings) {
    if (auto volumes = HourAndDayVolumesInOnePass(image, frameLength, settings)) return std::move(*volumes);
    return ComputeHourAndDayVolumes(ArchiveTimeline::Read(image, frameLength), settings);
}

}  // namespace flowarc
