/*
 * Builds the benchmarks' archive bytes from the demo archive, FrameCount frames of the given
 * length.
 */
#include "bench_archive.h"

#include "run/conversion_run.h"
#include "demo_archive.h"

namespace flowarc::bench {

std::vector<std::uint8_t> BenchArchiveBytes(std::size_t frameLength) {
    return sample::DemoArchiveBytes(static_cast<std::uint16_t>(frameLength), FrameCount);
}

}  // namespace flowarc::bench
