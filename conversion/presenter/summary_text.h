#pragma once

// An archive's summary as the command line prints it: text for people, one
// JSON object per line for scripts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_summary.h"
#include "archive/volumes.h"
#include "archive/frame_range.h"
#include "output/output.h"
#include "run/conversion_run.h"
#include "run/output_plan.h"
#include "run/summary_run.h"

namespace flowarc {

// What became of one output of an archive, as --summary=json tells it.
struct OutputFate {
    OutputFormat format = OutputFormat::Table;
    std::string path;
    bool written = false;
    // When not written: why, and the sentence the user is told.
    Reason reason = Reason::UnknownSystem;
    std::string message;
};
OutputFate FateOf(const OutputOutcome& outcome);
// An output the batch refused before the archive's run began.
OutputFate FateOf(const SharedOutput& refused, std::span<const std::string> archives);

// The archive's own failure where a summary was asked for: the sentence and
// its reason, as a conversion would report it.
struct ArchiveFailureReason {
    std::string message;
    Reason reason = Reason::UnknownSystem;
};
ArchiveFailureReason SummaryFailure(const std::string& archivePath, const SummaryOutcome& outcome,
                                    const std::optional<TimeWindow>& window);
// The same of what a run reports.
ArchiveFailureReason LoadFailure(const std::string& archivePath, const ArchiveLoadError& error);
ArchiveFailureReason UnsupportedFailure();
ArchiveFailureReason EmptyRangeFailure(const std::string& archivePath, const TimeWindow& window);
ArchiveFailureReason OutOfMemoryFailure(const std::string& archivePath);
ArchiveFailureReason NoMatchingFilesFailure();
ArchiveFailureReason InterruptedFailure(const std::string& archivePath);

// The stable English word a script reads a reason by: "not_found",
// "access_denied", "no_space", "file_too_large", "file_in_use",
// "name_too_long", "out_of_memory", "too_many_files", "changed_while_read",
// "unsupported", "shared_output", "empty_range", "interrupted" or "other".
const char* ReasonToken(Reason reason);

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
// when there are too many to list. With outputs, "outputs" last: what became
// of each.
std::string SummaryJson(const std::string& archivePath, const ArchiveSummary& summary,
                        const FrameRange* range = nullptr, const Volumes* volumes = nullptr,
                        const std::vector<OutputFate>* outputs = nullptr);
// An archive without a summary: "error", the sentence, and "reason".
std::string SummaryJsonProblem(const std::string& archivePath, const ArchiveFailureReason& failure,
                               const std::vector<OutputFate>* outputs = nullptr);

// A JSON string, quotes included, in ASCII: every other character as \uXXXX
// (a pair of them past U+FFFF), bytes that are not UTF-8 as \ufffd.
std::string JsonString(std::string_view utf8);

}  // namespace flowarc
