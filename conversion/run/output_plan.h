#pragma once

// Which outputs of a batch would overwrite another archive of it, and which
// two archives would share: the archive is refused such an output before
// anything is converted, so a batch never destroys one of its own archives
// nor writes one file twice, whatever order its runs end in.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/frame_range.h"
#include "output/output.h"

namespace flowarc {

struct SharedOutput {
    enum class Kind {
        // Another archive of the batch: written, it would be lost.
        Archive,
        // An earlier archive's output too, which that one writes.
        Output,
    };
    std::size_t archive = 0;       // refused for this output
    OutputFormat format = OutputFormat::Table;
    std::string path;              // its output's path, by OutputPathIn
    Kind kind = Kind::Output;
    std::size_t otherArchive = 0;  // the archive it is, or the earliest that writes it
};

// Every output of every archive (in the given formats) that is another
// archive of the batch, or that an earlier archive's output names too, in
// order of archive, then of format. An output is an archive when the file
// system resolves both paths to one entry (PathComparer: a folder that
// ignores case takes "Data.txt" for "data.txt") or both reach one existing
// file, as the run's own check of an output against its archive does; that
// one, the archive itself, is left to the run. Two outputs are one when both
// paths resolve to one entry: every output is renamed onto its path, so a
// link there is replaced, not written through. An output refused as an
// archive is written by no one, and so shared with none. Outputs go into
// outputFolder, or beside their archives when it is empty; of a window's
// frames, under RangeOutputPath. n log n in the number of outputs.
std::vector<SharedOutput> FindSharedOutputs(std::span<const std::string> archives,
                                            std::span<const OutputFormat> formats,
                                            const std::string& outputFolder = {},
                                            const std::optional<TimeWindow>& window = std::nullopt);

// The archives of a batch each named once, in order: the positions of the
// first naming of each. An archive named again by another path to the same
// entry ("d/a.bin" and "./d//a.bin", or "A.BIN" where its folder ignores
// case) is converted once, for the first.
std::vector<std::size_t> FirstNamings(std::span<const std::string> archives);

}  // namespace flowarc
