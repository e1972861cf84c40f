#pragma once

// A full-size archive for the benchmarks: the demo archive's readings with
// frame length L (32 to 65,535) and all of the table's 131,071 frames, so
// every frame lies wholly in the file (L × 131,072 + 1 bytes). Every flow is
// below 1e19, where the stdio baseline's %f agrees with the table.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flowarc::bench {

std::vector<std::uint8_t> BenchArchiveBytes(std::size_t frameLength);

}  // namespace flowarc::bench
