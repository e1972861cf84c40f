#pragma once

// An archive's summary as the command line prints it: text for people, one
// JSON object per line for scripts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/archive_summary.h"
#include "archive/volumes.h"
#include "archive/frame_range.h"

namespace flowarc {

// Frame lengths whose every field comes from the frame and whose frames all
// lie inside the image.
inline constexpr std::uint16_t MinReadableFrameLength = 20;
inline constexpr std::uint16_t MaxReadableFrameLength = 255;

// Why the frames of an archive with this header cannot be read as frames:
// another kind, or a frame length outside 20–255. Russian, without the path.
std::optional<std::string> FramesUnreadable(const ArchiveHeader& header);

struct SummaryOutcome {
    std::optional<ArchiveSummary> summary;
    // When there is no summary: why, as a conversion would report it.
    std::string problem;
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

// Lines ending "\n", the first naming the archive; of a range, the window and
// what it leaves out come next.
// A code with a volume is named by its unit ("Расход, м3/ч") and followed
// by its volume; the volumes' periods close the text.
std::string SummaryText(const std::string& archivePath, const ArchiveSummary& summary,
                        const FrameRange* range = nullptr, const Volumes* volumes = nullptr);
// One line: the object and "\n". Numbers are finite: a figure there is none
// of is null. Of a range, "from", "to", "frames_in_range" and "without_time"
// are added, and the figures after them are the range's. A unit with a
// volume gains "volume"; the volumes' periods are "hours" or "days", null
// when there are too many to list.
std::string SummaryJson(const std::string& archivePath, const ArchiveSummary& summary,
                        const FrameRange* range = nullptr, const Volumes* volumes = nullptr);
std::string SummaryJsonProblem(const std::string& archivePath, const std::string& problem);

// A JSON string, quotes included, in ASCII: every other character as \uXXXX
// (a pair of them past U+FFFF), bytes that are not UTF-8 as \ufffd.
std::string JsonString(std::string_view utf8);

}  // namespace flowarc
