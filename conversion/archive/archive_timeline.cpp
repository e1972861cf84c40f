#include "archive/archive_timeline.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace flowarc {

ArchiveTimeline ArchiveTimeline::Read(const ArchiveImage& image, std::uint16_t frameLength) {
    ArchiveTimeline timeline;
    const std::uint32_t held = flowarc::FramesHeld(image, frameLength);
    timeline.framesHeld_ = held;
    timeline.times_.reserve(held);
    timeline.flows_.reserve(held);
    timeline.words_.reserve(held);
    for (std::uint32_t i = 0; i < held; ++i) timeline.Add(i, image.DecodeFrame(i, frameLength));
    timeline.Finish();
    return timeline;
}

ArchiveTimeline ArchiveTimeline::FromRecords(std::span<const FrameRecord> records) {
    ArchiveTimeline timeline;
    timeline.framesHeld_ = static_cast<std::uint32_t>(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) timeline.Add(static_cast<std::uint32_t>(i), records[i]);
    timeline.Finish();
    return timeline;
}

void ArchiveTimeline::Add(std::uint32_t number, const FrameRecord& record) {
    const auto time = FrameTime(record);
    if (!time) return;
    if (anyAdded_ && *time < lastAdded_) ++backwardSteps_;
    anyAdded_ = true;
    lastAdded_ = *time;
    times_.push_back(*time);
    flows_.push_back(record.flow);
    words_.push_back({number, record.errorHigh, record.errorLow, record.state,
                      record.unit});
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

    std::vector<std::int64_t> steps;
    steps.reserve(n);
    for (std::size_t i = 1; i < n; ++i) {
        if (times_[i] > times_[i - 1]) steps.push_back(times_[i] - times_[i - 1]);
    }
    if (!steps.empty()) {
        const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        typicalStep_ = *middle;
    }

    breakBefore_.assign(n, 0);
    bool inRun = false;
    for (std::size_t i = 0; i < n; ++i) {
        const bool gap = i > 0 && typicalStep_ > 0 && times_[i] - times_[i - 1] > GapFactor * typicalStep_;
        if (gap) gaps_.push_back({times_[i - 1], times_[i]});
        const bool unitChange = i > 0 && words_[i].unit != words_[i - 1].unit;
        if (unitChange) unitStarts_.push_back(i);
        breakBefore_[i] = gap || unitChange;

        if (Error(i)) {
            if (inRun && !gap) {
                errorRuns_.back().last = times_[i];
            } else {
                errorRuns_.push_back({times_[i], times_[i]});
            }
            inRun = true;
        } else {
            inRun = false;
        }

        const float flow = flows_[i];
        if (std::isfinite(flow)) {
            minFlow_ = finiteFlows_ == 0 ? flow : std::min<double>(minFlow_, flow);
            maxFlow_ = finiteFlows_ == 0 ? flow : std::max<double>(maxFlow_, flow);
            ++finiteFlows_;
        }
    }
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
