/*
 * Turns a loaded archive image into counts and figures: how many frames it holds, their calendar
 * times, error counts and flow statistics per unit code, for the whole archive or per hour or day.
 * SummarizeArchive and PeriodTable both walk frames 0 to FramesHeld − 1 through
 * ArchiveImage::DecodeFrame, so a frame only partly loaded is never counted. FrameTime turns down
 * impossible dates. FlowFigures skips non-finite flows while still counting their frames, so
 * finite can be below frames.
 */
#include "archive/archive_summary.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "archive/volumes.h"
#include "text/calendar.h"

namespace flowarc {

std::uint32_t FramesHeld(const ArchiveImage& image, std::uint16_t frameLength) {
    if (frameLength == 0) return 0;
    // Frame i ends at offset L × (i + 2); it is held when that is below the
    // size loaded.
    const std::uint64_t loaded = image.LoadedSize();
    // Example: L = 20, loaded = 61 gives header bytes 0–20, frame 0 at 21–40 and frame 1 at 41–60;
    // ends = 60 / 20 = 3, so 2 frames are held. The zero test keeps loaded − 1 from wrapping.
    const std::uint64_t ends = loaded == 0 ? 0 : (loaded - 1) / frameLength;
    return ends < 2 ? 0 : static_cast<std::uint32_t>(std::min<std::uint64_t>(ends - 1, FrameCount));
}

std::optional<std::int64_t> FrameTime(const FrameRecord& r) {
    // Short-circuit order means DaysInMonth only sees months 1 to 12 and years 1 to 9999.
    if (r.Year < 1 || r.Year > 9999 || r.Month < 1 || r.Month > 12 || r.Day < 1 ||
        r.Day > DaysInMonth(r.Year, r.Month) || r.Hour > 23 || r.Min > 59 || r.Sec > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(r.Year, r.Month, r.Day) * SecondsPerDay + r.Hour * 3600 + r.Min * 60 + r.Sec;
}

void FrameTimes::NewDate(std::uint32_t date, const FrameRecord& r) {
    date_ = date;
    // The day's first second, read as a frame at midnight.
    FrameRecord midnight;
    midnight.Year = r.Year;
    midnight.Month = r.Month;
    midnight.Day = r.Day;
    const auto start = FrameTime(midnight);
    dayValid_ = start.has_value();
    dayStart_ = start.value_or(0);
}

bool HasError(const FrameRecord& r) { return r.errorHigh != 0 || r.errorLow != 0; }

void FlowFigures::Add(float flow) {
    // Every frame is counted here, so frames − finite is the number of NaN or infinite flows.
    ++frames;
    if (!std::isfinite(flow)) return;
    const double v = flow;
    ++finite;
    min = std::min(min, v);
    max = std::max(max, v);
    sum += v;
}

void FlowFigures::Add(const FlowFigures& other) {
    frames += other.frames;
    finite += other.finite;
    // An empty other still holds +infinity and −infinity, so merging it leaves min and max as they
    // were.
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    sum += other.sum;
}

void FrameTally::Add(const FrameRecord& record) {
    ++frames_;
    errorFrames_ += HasError(record);
    // units_ stays sorted with one entry per unit: lower_bound finds the place, and a unit not yet
    // present is inserted there.
    const auto at = std::lower_bound(units_.begin(), units_.end(), record.unit,
                                     [](const UnitFigures& u, std::uint16_t unit) { return u.unit < unit; });
    auto unit = at != units_.end() && at->unit == record.unit
                    ? at
                    : units_.insert(at, UnitFigures{record.unit, {}});
    unit->flow.Add(record.flow);
}

ArchiveSummary SummarizeArchive(const ArchiveImage& image, std::uint16_t frameLength) {
    ArchiveSummary s;
    s.frameLength = frameLength;
    s.framesHeld = FramesHeld(image, frameLength);
    for (std::uint32_t i = 0; i < s.framesHeld; ++i) {
        const FrameRecord record = image.DecodeFrame(i, frameLength);
        s.tally.Add(record);
        // A frame with an invalid time still counts in the tally, but not in validTimestamps,
        // firstTime or lastTime.
        if (const auto t = FrameTime(record)) {
            ++s.validTimestamps;
            s.firstTime = s.firstTime ? std::min(*s.firstTime, *t) : *t;
            s.lastTime = s.lastTime ? std::max(*s.lastTime, *t) : *t;
        }
    }
    return s;
}

std::vector<PeriodRow> PeriodTable(const ArchiveImage& image, std::uint16_t frameLength, Period period,
                                   int dayStartHour) {
    std::map<std::pair<std::int64_t, std::uint16_t>, PeriodRow> rows;
    const std::uint32_t held = FramesHeld(image, frameLength);
    for (std::uint32_t i = 0; i < held; ++i) {
        const FrameRecord record = image.DecodeFrame(i, frameLength);
        const auto t = FrameTime(record);
        // A frame with no valid time is left out of every row, its errors and flow included.
        if (!t) continue;
        const std::int64_t start = PeriodStart(*t, period, dayStartHour);
        // The key orders rows by period start, then unit; operator[] creates a zeroed row the
        // first time a pair appears.
        PeriodRow& row = rows[{start, record.unit}];
        row.start = start;
        row.unit = record.unit;
        row.errorFrames += HasError(record);
        row.flow.Add(record.flow);
    }
    std::vector<PeriodRow> table;
    table.reserve(rows.size());
    for (auto& entry : rows) table.push_back(entry.second);
    return table;
}

std::optional<FileError> FramesUnreadable(const ArchiveHeader& header) {
    // The kind is checked first, so an unsupported archive reports Unsupported whatever its frame
    // length.
    if (header.ArchiveKind != SupportedArchiveKind) return FileError{Reason::Unsupported};
    if (header.FrameLength < MinReadableFrameLength || header.FrameLength > MaxReadableFrameLength) {
        return FileError{Reason::FrameLengthUnreadable, header.FrameLength};
    }
    return std::nullopt;
}

}  // namespace flowarc
