#pragma once

// An archive's summary, as the command line's --summary asks for it: the
// archive read, its frames (of a window of time) summed up, with volumes.

#include <optional>
#include <string>

#include "archive/archive.h"
#include "archive/archive_summary.h"
#include "archive/volumes.h"
#include "archive/frame_range.h"

namespace flowarc {

struct SummaryOutcome {
    std::optional<ArchiveSummary> summary;
    // When there is no summary, why: the archive could not be read
    // (unreadable), or was read and refused (refused: Reason::Unsupported,
    // FrameLengthUnreadable, or EmptyRange for a window that holds no frame).
    std::optional<ArchiveLoadError> unreadable;
    std::optional<FileError> refused;
    // Of a window of time: the frames it holds, which the summary covers.
    std::optional<FrameRange> range;
    // Of the same frames, when settings were given.
    std::optional<Volumes> volumes;
};
// With settings, the volumes of the codes with a unit too, by period when
// one is given.
SummaryOutcome SummarizeArchiveFile(const std::string& archivePath,
                                    const std::optional<TimeWindow>& window = std::nullopt,
                                    const VolumeSettings* settings = nullptr,
                                    std::optional<Period> period = std::nullopt);

// Whether the archive is still to be converted once its summary is made: not
// when it failed for a reason of its own (unreadable, another kind, a range
// of no frame, no memory), which its run would only tell again; yes when its
// frames cannot all be read whole, which the table does not need.
bool ConvertAfterSummary(const SummaryOutcome& outcome);

}  // namespace flowarc
