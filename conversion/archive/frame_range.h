#pragma once

// Part of an archive for an output: the frames whose own valid time lies in
// a window of time, in the archive's order, whatever the order of their
// times. A frame without a valid time lies in no window: it is counted and
// left out.

#include <cstdint>
#include <vector>

#include "archive/archive.h"

namespace flowarc {

// [from, to), seconds as FrameTime counts them.
struct TimeWindow {
    std::int64_t from = 0, to = 0;
    bool operator==(const TimeWindow&) const = default;
};

struct FrameRange {
    TimeWindow window;
    // The frames' numbers in the archive, ascending; none kept for a range
    // of every frame the archive holds, numbered as the archive numbers them.
    std::vector<std::uint32_t> numbers;
    bool every = false;
    std::uint32_t held = 0;
    // Of the frames the archive holds, those without a valid time.
    std::uint32_t withoutTime = 0;

    bool Whole() const { return every; }
    std::size_t Size() const { return every ? held : numbers.size(); }
    // The archive's number of the range's frame k.
    std::uint32_t Number(std::size_t k) const { return every ? static_cast<std::uint32_t>(k) : numbers[k]; }
};

FrameRange SelectFrames(const ArchiveImage& image, std::uint16_t frameLength, TimeWindow window);

// Leaves the image holding the archive's header and the range's frames
// alone, which outputs then see as frames 0, 1, …: their summaries cover
// the range.
void KeepRange(ArchiveImage& image, std::uint16_t frameLength, const FrameRange& range);

}  // namespace flowarc
