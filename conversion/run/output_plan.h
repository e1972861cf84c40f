#pragma once

// Which outputs of a batch two archives would share: the later one is
// refused for such an output before anything is converted, so a batch never
// writes one file twice, whatever order its runs end in.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "output/frame_range.h"
#include "output/output.h"

namespace flowarc {

struct SharedOutput {
    std::size_t archive = 0;       // refused for this output
    OutputFormat format = OutputFormat::Table;
    std::string path;              // its output's path, by OutputPathFor
    std::size_t firstArchive = 0;  // the earliest archive that writes it
};

// Every output of every archive (in the given formats) that an earlier
// archive's output names too, in order of archive, then of format. Two
// outputs are one when the file system resolves both paths to one entry
// (ComparablePath), or when one is the table, which is written through links,
// and both paths reach one existing file.
// Outputs go into outputFolder, or beside their archives when it is empty;
// of a window's frames, under RangeOutputPath.
std::vector<SharedOutput> FindSharedOutputs(std::span<const std::string> archives,
                                            std::span<const OutputFormat> formats,
                                            const std::string& outputFolder = {},
                                            const std::optional<TimeWindow>& window = std::nullopt);

}  // namespace flowarc
