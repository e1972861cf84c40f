#pragma once

// A full-size archive for the benchmarks: frame length L (at least 32),
// L × 131,072 bytes, so every one of the table's 131,071 frames lies wholly in
// the file. One-second readings of a water main over a day and a half: a
// daily flow pattern with jitter, an outage with error words (zero flow), a
// spell of back-flow (negative values) and a change of unit. Every flow is
// below 1e19, where the stdio baseline's %f agrees with the table.
// Deterministic: no clock, no library random numbers, no transcendental
// functions.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flowarc::bench {

inline constexpr std::uint32_t FrameSlots = 131'072;

std::vector<std::uint8_t> BenchArchiveBytes(std::size_t frameLength);

}  // namespace flowarc::bench
