/*
 * Loads one archive and refuses it when its frames can't be read, or when a time window selects no
 * frame. Otherwise it summarizes the frames kept, adding volumes when settings are given.
 * ConvertAfterSummary then uses that outcome to decide whether the archive should still be
 * converted.
 */
#include "run/summary_run.h"

namespace flowarc {

SummaryOutcome SummarizeArchiveFile(const std::string& archivePath, const std::optional<TimeWindow>& window,
                                    const VolumeSettings* settings, std::optional<Period> period) {
    ArchiveImage image;
    SummaryOutcome outcome;
    if (auto error = image.LoadArchiveFile(archivePath)) {
        outcome.unreadable = std::move(*error);
        return outcome;
    }
    const ArchiveHeader header = image.ReadArchiveHeader();
    if (auto problem = FramesUnreadable(header)) {
        outcome.refused = std::move(*problem);
        return outcome;
    }
    if (window) {
        outcome.range = SelectFrames(image, header.FrameLength, *window);
        // As for the range's files: a window of no frame is no summary.
        if (outcome.range->Size() == 0) {
            outcome.refused = FileError{Reason::EmptyRange};
            return outcome;
        }
        // The summary and volumes below read the image only after this step, so they cover what
        // KeepRange leaves of the window's frames.
        KeepRange(image, header.FrameLength, *outcome.range);
    }
    outcome.summary = SummarizeArchive(image, header.FrameLength);
    if (settings) outcome.volumes = ReadVolumes(image, header.FrameLength, *settings, period);
    return outcome;
}

bool ConvertAfterSummary(const SummaryOutcome& outcome) {
    // A frame-length refusal still converts; an unreadable archive or any other refusal does not.
    return outcome.summary || (outcome.refused && outcome.refused->reason == Reason::FrameLengthUnreadable);
}

}  // namespace flowarc
