#include "output/frame_range.h"

#include "archive/archive_summary.h"
#include "output/output.h"
#include "text/calendar.h"
#include "text/time_text.h"

namespace flowarc {

FrameRange SelectFrames(const ArchiveImage& image, std::uint16_t frameLength, TimeWindow window) {
    FrameRange range;
    range.window = window;
    range.held = FramesHeld(image, frameLength);
    range.numbers.reserve(range.held);
    for (std::uint32_t i = 0; i < range.held; ++i) {
        const auto t = FrameTime(image.DecodeFrame(i, frameLength));
        if (!t) {
            ++range.withoutTime;
        } else if (*t >= window.from && *t < window.to) {
            range.numbers.push_back(i);
        }
    }
    return range;
}

void LoadRangeImage(const ArchiveImage& whole, std::uint16_t frameLength, const FrameRange& range,
                    ArchiveImage& part) {
    part.LoadFramesOf(whole, frameLength, range.numbers);
}

namespace {

// "2023-11-16", with "T08-30" or "T08-30-15" when not midnight: no ':' in a Windows name.
std::string Stamp(std::int64_t t) {
    char iso[IsoTimestampLength];
    IsoTimestamp(iso, t, 'T');
    std::string text(iso, 10);
    const std::int64_t inDay = t - FloorTo(t, SecondsPerDay);
    if (inDay == 0) return text;
    text += 'T';
    text.append(iso + 11, 2).append("-").append(iso + 14, 2);
    if (inDay % 60 != 0) text.append("-").append(iso + 17, 2);
    return text;
}

}  // namespace

std::string RangeOutputPath(const std::string& archivePath, TimeWindow window, std::string_view extension) {
    return OutputPathFor(archivePath, "") + "_" + Stamp(window.from) + "_" + Stamp(window.to) + std::string(extension);
}

}  // namespace flowarc
