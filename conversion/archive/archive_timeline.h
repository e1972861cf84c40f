#pragma once

// The frames an archive holds as a plot over time sees them: those with a
// valid timestamp in time order, the steps between them that are gaps, the
// runs of error frames and the changes of unit code.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_summary.h"
#include "archive/large_array.h"

namespace flowarc {

// A step longer than this many typical steps is a gap in the recording.
inline constexpr std::int64_t GapFactor = 5;

struct FrameWords {
    std::uint32_t number = 0;  // the frame's number in the archive and the table
    std::uint16_t errorHigh = 0, errorLow = 0, state = 0, unit = 0;
};

// From the time of a span's first frame to that of its last.
struct TimeSpan {
    std::int64_t first = 0, last = 0;
};

class ArchiveTimeline {
public:
    ArchiveTimeline() = default;
    // Frames 0 to FramesHeld − 1; the caller checks the frame length.
    static ArchiveTimeline Read(const ArchiveImage& image, std::uint16_t frameLength);
    // The same from frames already decoded, numbered from 0 in this order.
    static ArchiveTimeline FromRecords(std::span<const FrameRecord> records);

    // Frames with a valid timestamp, in time order; equal times keep the
    // archive's order.
    std::size_t Size() const { return times_.size(); }
    bool Empty() const { return times_.empty(); }
    std::span<const std::int64_t> Times() const { return times_; }
    std::span<const float> Flows() const { return flows_; }
    const FrameWords& Words(std::size_t i) const { return words_[i]; }
    bool Error(std::size_t i) const { return words_[i].errorHigh != 0 || words_[i].errorLow != 0; }
    // The line does not join frame i − 1 to frame i: a gap or a change of
    // unit lies between them.
    bool BreakBefore(std::size_t i) const { return breakBefore_[i] != 0; }

    std::uint32_t FramesHeld() const { return framesHeld_; }
    std::uint32_t InvalidTimestamps() const { return framesHeld_ - static_cast<std::uint32_t>(times_.size()); }
    // Steps back in time from one frame to the next in the archive's order.
    std::uint32_t BackwardSteps() const { return backwardSteps_; }
    // The median of the steps longer than zero; 0 when all times are equal.
    std::int64_t TypicalStep() const { return typicalStep_; }
    std::size_t FiniteFlows() const { return finiteFlows_; }
    // Of the finite flows; only when FiniteFlows() != 0.
    double MinFlow() const { return minFlow_; }
    double MaxFlow() const { return maxFlow_; }

    // Between the last frame before a gap and the first after it.
    const std::vector<TimeSpan>& Gaps() const { return gaps_; }
    // Frames with an error word next to each other in time, no gap between.
    const std::vector<TimeSpan>& ErrorRuns() const { return errorRuns_; }
    // Frames whose unit code differs from the frame before.
    const std::vector<std::size_t>& UnitStarts() const { return unitStarts_; }

    // The first frame at or after the time; Size() when none.
    std::size_t LowerBound(double time) const;
    // The frame nearest the time (the earlier when two are as near); only when !Empty().
    std::size_t Nearest(double time) const;
    // Frames [begin, end) of the time order.
    FrameTally Tally(std::size_t begin, std::size_t end) const;

private:
    struct InOrder;
    template <class Take>
    void Gather(std::uint32_t held, InOrder& seen, Take&& take);
    void Finish(const InOrder& seen);

    LargeVector<std::int64_t> times_;
    LargeVector<float> flows_;
    LargeVector<FrameWords> words_;
    std::vector<std::uint8_t> breakBefore_;
    std::vector<TimeSpan> gaps_, errorRuns_;
    std::vector<std::size_t> unitStarts_;
    std::uint32_t framesHeld_ = 0;
    std::uint32_t backwardSteps_ = 0;
    std::int64_t typicalStep_ = 0;
    std::size_t finiteFlows_ = 0;
    double minFlow_ = 0, maxFlow_ = 0;
};

}  // namespace flowarc
