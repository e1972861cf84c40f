#pragma once

// An archive's summary as the command line prints it: text for people, one
// JSON object per line for scripts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "archive/archive_summary.h"
#include "output/frame_range.h"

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
};
SummaryOutcome SummarizeArchiveFile(const std::string& archivePath,
                                    const std::optional<TimeWindow>& window = std::nullopt);

// Lines ending "\n", the first naming the archive; of a range, the window and
// what it leaves out come next.
std::string SummaryText(const std::string& archivePath, const ArchiveSummary& summary,
                        const FrameRange* range = nullptr);
// One line: the object and "\n". Numbers are finite: a figure there is none
// of is null. Of a range, "from", "to", "frames_in_range" and "without_time"
// are added, and the figures after them are the range's.
std::string SummaryJson(const std::string& archivePath, const ArchiveSummary& summary,
                        const FrameRange* range = nullptr);
std::string SummaryJsonProblem(const std::string& archivePath, const std::string& problem);

// A JSON string, quotes included, in ASCII: every other character as \uXXXX
// (a pair of them past U+FFFF), bytes that are not UTF-8 as \ufffd.
std::string JsonString(std::string_view utf8);

}  // namespace flowarc
