#include "archive/archive_timeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace flowarc {
namespace {

// The median of the steps longer than zero. A meter records at one step or
// a few, so the steps are counted by value; only an archive of many
// different steps has them all listed and partly sorted.
std::int64_t MedianStep(std::span<const std::int64_t> times) {
    struct Count {
        std::int64_t step = 0;
        std::size_t count = 0;
    };
    std::array<Count, 8> counts;
    std::size_t distinct = 0, positive = 0, last = 0;
    bool many = false;
    for (std::size_t i = 1; i < times.size() && !many; ++i) {
        const std::int64_t step = times[i] - times[i - 1];
        if (step <= 0) continue;
        ++positive;
        if (counts[last].step == step && last < distinct) {
            ++counts[last].count;
            continue;
        }
        std::size_t k = 0;
        while (k < distinct && counts[k].step != step) ++k;
        if (k == distinct) {
            if (distinct == counts.size()) {
                many = true;
                break;
            }
            counts[distinct++] = {step, 0};
        }
        ++counts[k].count;
        last = k;
    }
    if (positive == 0) return 0;
    if (!many) {
        // The (positive / 2)-th smallest, counting from 0: the step with fewer
        // steps below it than that and more at or below.
        for (std::size_t k = 0; k < distinct; ++k) {
            std::size_t below = 0;
            for (std::size_t j = 0; j < distinct; ++j) below += counts[j].step < counts[k].step ? counts[j].count : 0;
            if (below <= positive / 2 && below + counts[k].count > positive / 2) return counts[k].step;
        }
    }
    std::vector<std::int64_t> steps;
    steps.reserve(times.size());
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
    }
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

}  // namespace

[[gnu::always_inline]] inline void ArchiveTimeline::Add(std::uint32_t number, std::int64_t time,
                                                        const FrameRecord& record) {
    if (!times_.empty() && time < times_.back()) ++backwardSteps_;
    times_.push_back(time);
    flows_.push_back(record.flow);
    words_.push_back({number, record.errorHigh, record.errorLow, record.state,
                      record.unit});
}

ArchiveTimeline ArchiveTimeline::Read(const ArchiveImage& image, std::uint16_t frameLength) {
    ArchiveTimeline timeline;
    const std::uint32_t held = flowarc::FramesHeld(image, frameLength);
    timeline.framesHeld_ = held;
    timeline.times_.reserve(held);
    timeline.flows_.reserve(held);
    timeline.words_.reserve(held);
    FrameTimes frameTimes;
    std::array<FrameRecord, 256> records;
    for (std::uint32_t first = 0; first < held; first += static_cast<std::uint32_t>(records.size())) {
        const std::span<FrameRecord> batch(records.data(), std::min<std::size_t>(records.size(), held - first));
        image.DecodeFrames(first, frameLength, batch);
        for (std::size_t k = 0; k < batch.size(); ++k) {
            const auto time = frameTimes(batch[k]);
            if (time) timeline.Add(first + static_cast<std::uint32_t>(k), *time, batch[k]);
        }
    }
    timeline.Finish();
    return timeline;
}

ArchiveTimeline ArchiveTimeline::FromRecords(std::span<const FrameRecord> records) {
    ArchiveTimeline timeline;
    timeline.framesHeld_ = static_cast<std::uint32_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (const auto time = FrameTime(records[i])) timeline.Add(static_cast<std::uint32_t>(i), *time, records[i]);
    }
    timeline.Finish();
    return timeline;
}

void ArchiveTimeline::Finish() {
    const std::size_t n = times_.size();
    if (backwardSteps_ != 0) {
        // A stable order by time: frames of one second keep the archive's order.
        std::vector<std::uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return times_[a] < times_[b]; });
        std::vector<std::int64_t> times(n);
        std::vector<float> flows(n);
        std::vector<FrameWords> words(n);
        for (std::size_t k = 0; k < n; ++k) {
            times[k] = times_[order[k]];
            flows[k] = flows_[order[k]];
            words[k] = words_[order[k]];
        }
        times_ = std::move(times);
        flows_ = std::move(flows);
        words_ = std::move(words);
    }

    typicalStep_ = MedianStep(times_);

    // Locals, not members, in the loop: its byte stores would otherwise have
    // every member read again each frame.
    breakBefore_.assign(n, 0);
    const std::int64_t* const times = times_.data();
    const float* const flows = flows_.data();
    const FrameWords* const words = words_.data();
    std::uint8_t* const breaks = breakBefore_.data();
    const std::int64_t gapAfter =
        typicalStep_ > 0 ? GapFactor * typicalStep_ : std::numeric_limits<std::int64_t>::max();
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
