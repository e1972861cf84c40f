#pragma once

// Several archives at once: one converter, and so one image, for each worker.

#include <cstddef>
#include <functional>

#include "run/conversion_run.h"

namespace flowarc {

// Runs convert(converter, i) for i = 0 … count − 1 on up to `workers` threads
// (one when workers ≤ 1), each thread with a converter of its own, and calls
// finished(i) on the calling thread in the order of i as soon as runs 0 … i
// have all returned, so that outcomes are told in the order asked for. Fewer
// threads start when there is no memory for more images, or the system
// starts no more threads; with none, the runs are made on the calling
// thread, with one converter whose runs fail for want of memory if it has no
// image either. An exception out of convert ends the batch once the runs
// under way return, and is thrown again here.
void ConvertBatch(std::size_t count, unsigned workers,
                  const std::function<void(ArchiveConverter& converter, std::size_t i)>& convert,
                  const std::function<void(std::size_t i)>& finished);

}  // namespace flowarc
