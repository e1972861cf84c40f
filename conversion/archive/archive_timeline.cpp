#include "archive/archive_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "archive/frames_in_place.h"

namespace flowarc {
namespace {

// The median of the steps longer than zero of these times; counted ones
// where they could be, else all of them listed and partly sorted.
std::int64_t MedianStep(const StepCounts& counted, std::span<const std::int64_t> times) {
    if (const auto median = counted.CountedMedian()) return *median;
    std::vector<std::int64_t> steps;
    steps.reserve(times.size());
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
    }
    return ListedMedian(steps);
}

FrameWords UnpackedWords(std::uint32_t number, std::uint64_t words) {
    return {number, static_cast<std::uint16_t>(words), static_cast<std::uint16_t>(words >> 16),
            static_cast<std::uint16_t>(words >> 32), static_cast<std::uint16_t>(words >> 48)};
}

bool TakeRecord(const FrameRecord& r, TakenFrame& frame) {
    const auto time = FrameTime(r);
    if (!time) return false;
    frame = {*time, r.flow, PackedWords(r.errorHigh, r.errorLow, r.state, r.unit)};
    return true;
}

}  // namespace

// What Finish needs of frames that came in time order, gathered as they were
// taken: an archive in order, as a meter writes it, then needs no pass of its
// own over its frames unless it has a gap.
struct ArchiveTimeline::InOrder {
    std::int64_t maxStep = 0;
    StepCounts steps;
};

// take(i, frame) fills frame with frame i, or returns false when its time is
// not valid. The figures in locals: a store through a member would have the
// others read again each frame.
template <class Take>
void ArchiveTimeline::Gather(std::uint32_t held, InOrder& seen, Take&& take) {
    framesHeld_ = held;
    // Sized without being cleared (LargeArrayAllocator leaves numbers unset):
    // every element kept is written once.
    times_.resize(held);
    flows_.resize(held);
    words_.resize(held);
    std::int64_t* const times = times_.data();
    float* const flows = flows_.data();
    FrameWords* const words = words_.data();
    std::size_t n = 0, finite = 0;
    std::uint32_t backward = 0;
    // Steps of one length one after another, counted here and added to
    // seen.steps when the length changes.
    std::int64_t runStep = 0, maxStep = 0;
    std::size_t runSteps = 0;
    std::uint64_t lastUnit = 0;
    // Each flow is a float, so their range in floats is the one in doubles.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    bool inRun = false;
    for (std::uint32_t i = 0; i < held; ++i) {
        TakenFrame frame;
        if (!take(i, frame)) continue;
        if (n != 0) {
            const std::int64_t step = frame.time - times[n - 1];
            if (step == runStep) {
                ++runSteps;
            } else if (step < 0) {
                ++backward;
            } else if (step > 0) {
                if (runStep > 0) seen.steps.Add(runStep, runSteps);
                runStep = step;
                runSteps = 1;
                maxStep = std::max(maxStep, step);
            }
            if (frame.words >> 48 != lastUnit) unitStarts_.push_back(n);
        }
        if ((frame.words & 0xFFFF'FFFF) != 0) {
            if (inRun) {
                errorRuns_.back().last = frame.time;
            } else {
                errorRuns_.push_back({frame.time, frame.time});
            }
            inRun = true;
        } else {
            inRun = false;
        }
        if (std::isfinite(frame.flow)) {
            // As std::min and std::max: of equal ones (0 and −0) the first.
            low = frame.flow < low ? frame.flow : low;
            high = frame.flow > high ? frame.flow : high;
            ++finite;
        }
        times[n] = frame.time;
        flows[n] = frame.flow;
        words[n] = UnpackedWords(i, frame.words);
        lastUnit = frame.words >> 48;
        ++n;
    }
    // Equal times are no steps; a run of them counted none.
    if (runStep > 0) seen.steps.Add(runStep, runSteps);
    times_.resize(n);
    flows_.resize(n);
    words_.resize(n);
    backwardSteps_ = backward;
    seen.maxStep = maxStep;
    finiteFlows_ = finite;
    minFlow_ = finite == 0 ? 0 : low;
    maxFlow_ = finite == 0 ? 0 : high;
}

ArchiveTimeline ArchiveTimeline::Read(const ArchiveImage& image, std::uint16_t frameLength) {
    ArchiveTimeline timeline;
    InOrder seen;
    const std::uint32_t held = flowarc::FramesHeld(image, frameLength);
    if (frameLength >= FramesInPlace::MinFrameLength) {
        FramesInPlace frames(image, frameLength);
        timeline.Gather(held, seen, [&](std::uint32_t i, TakenFrame& frame) { return frames.Take(i, frame); });
    } else {
        std::array<FrameRecord, 256> records;
        std::uint32_t first = 0, end = 0;
        FrameTimes frameTimes;
        timeline.Gather(held, seen, [&](std::uint32_t i, TakenFrame& frame) {
            if (i == end) {
                first = i;
                end = first + static_cast<std::uint32_t>(std::min<std::size_t>(records.size(), held - first));
                image.DecodeFrames(first, frameLength, std::span(records.data(), end - first));
            }
            const FrameRecord& r = records[i - first];
            const auto time = frameTimes(r);
            if (!time) return false;
            frame = {*time, r.flow, PackedWords(r.errorHigh, r.errorLow, r.state, r.unit)};
            return true;
        });
    }
    timeline.Finish(seen);
    return timeline;
}

ArchiveTimeline ArchiveTimeline::FromRecords(std::span<const FrameRecord> records) {
    ArchiveTimeline timeline;
    InOrder seen;
    timeline.Gather(static_cast<std::uint32_t>(records.size()), seen,
                    [&](std::uint32_t i, TakenFrame& frame) { return TakeRecord(records[i], frame); });
    timeline.Finish(seen);
    return timeline;
}

void ArchiveTimeline::Finish(const InOrder& seen) {
    const std::size_t n = times_.size();
    if (backwardSteps_ != 0) {
        // A stable order by time: frames of one second keep the archive's order.
        std::vector<std::uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return times_[a] < times_[b]; });
        LargeVector<std::int64_t> times(n);
        LargeVector<float> flows(n);
        LargeVector<FrameWords> words(n);
        for (std::size_t k = 0; k < n; ++k) {
            times[k] = times_[order[k]];
            flows[k] = flows_[order[k]];
            words[k] = words_[order[k]];
        }
        times_ = std::move(times);
        flows_ = std::move(flows);
        words_ = std::move(words);
        StepCounts steps;
        for (std::size_t i = 1; i < n; ++i) {
            if (times_[i] > times_[i - 1]) steps.Add(times_[i] - times_[i - 1]);
        }
        typicalStep_ = MedianStep(steps, times_);
    } else {
        typicalStep_ = MedianStep(seen.steps, times_);
    }

    const std::int64_t gapAfter =
        typicalStep_ > 0 ? GapFactor * typicalStep_ : std::numeric_limits<std::int64_t>::max();
    breakBefore_.assign(n, 0);
    if (backwardSteps_ == 0 && seen.maxStep <= gapAfter) {
        // In order and no gap: the changes of unit and the error runs as added.
        for (const std::size_t i : unitStarts_) breakBefore_[i] = 1;
        return;
    }

    // Locals, not members, in the loop: its byte stores would otherwise have
    // every member read again each frame.
    unitStarts_.clear();
    errorRuns_.clear();
    const std::int64_t* const times = times_.data();
    const float* const flows = flows_.data();
    const FrameWords* const words = words_.data();
    std::uint8_t* const breaks = breakBefore_.data();
    std::size_t finite = 0;
    double low = 0, high = 0;
    bool inRun = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool gap = i > 0 && times[i] - times[i - 1] > gapAfter;
        if (gap) gaps_.push_back({times[i - 1], times[i]});
        const bool unitChange = i > 0 && words[i].unit != words[i - 1].unit;
        if (unitChange) unitStarts_.push_back(i);
        breaks[i] = gap || unitChange;

        if (words[i].errorHigh != 0 || words[i].errorLow != 0) {
            if (inRun && !gap) {
                errorRuns_.back().last = times[i];
            } else {
                errorRuns_.push_back({times[i], times[i]});
            }
            inRun = true;
        } else {
            inRun = false;
        }

        const float flow = flows[i];
        if (std::isfinite(flow)) {
            low = finite == 0 ? flow : std::min<double>(low, flow);
            high = finite == 0 ? flow : std::max<double>(high, flow);
            ++finite;
        }
    }
    finiteFlows_ = finite;
    minFlow_ = low;
    maxFlow_ = high;
}

std::size_t ArchiveTimeline::LowerBound(double time) const {
    const auto at = std::lower_bound(times_.begin(), times_.end(), time,
                                     [](std::int64_t t, double v) { return static_cast<double>(t) < v; });
    return static_cast<std::size_t>(at - times_.begin());
}

std::size_t ArchiveTimeline::Nearest(double time) const {
    const std::size_t after = LowerBound(time);
    if (after == 0) return 0;
    if (after == times_.size()) return after - 1;
    // Of equal times the first of them: the one hovered over first in the archive.
    const std::size_t before = LowerBound(static_cast<double>(times_[after - 1]));
    return time - static_cast<double>(times_[after - 1]) <= static_cast<double>(times_[after]) - time ? before
                                                                                                       : after;
}

FrameTally ArchiveTimeline::Tally(std::size_t begin, std::size_t end) const {
    FrameTally tally;
    FrameRecord record;
    for (std::size_t i = begin; i < end && i < times_.size(); ++i) {
        record.flow = flows_[i];
        record.errorHigh = words_[i].errorHigh;
        record.errorLow = words_[i].errorLow;
        record.state = words_[i].state;
        record.unit = words_[i].unit;
        tally.Add(record);
    }
    return tally;
}

}  // namespace flowarc
