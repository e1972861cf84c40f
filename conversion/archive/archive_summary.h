#pragma once

// What an archive holds, as opposed to what the table shows of it: the frames
// that lie in the file, their calendar times and the figures over them. The
// spreadsheet outputs, the summary command and the archive view share these.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "platform/file_io.h"

namespace flowarc {

// The frames whose last byte lies inside the bytes loaded, at most
// FrameCount: frames 0 to the result − 1.
std::uint32_t FramesHeld(const ArchiveImage& image, std::uint16_t frameLength);

// Seconds since 1970-01-01 00:00:00 of the frame's date and time, when they
// form a real calendar date and time (Gregorian, years 1 to 9999, no leap
// seconds); nothing otherwise.
std::optional<std::int64_t> FrameTime(const FrameRecord& record);

// FrameTime of frames read one after another: the day's number is worked out
// once for the frames of one date, not once a frame.
class FrameTimes {
public:
    std::optional<std::int64_t> operator()(const FrameRecord& r) {
        // Offset so that only an invalid date packs as 0, the value before the first frame.
        const std::uint32_t date = (std::uint32_t{r.Year} << 16 | std::uint32_t{r.Month} << 8 | r.Day) + 0x100;
        if (date != date_) NewDate(date, r);
        if (!dayValid_ || r.Hour > 23 || r.Min > 59 || r.Sec > 59) return std::nullopt;
        return dayStart_ + r.Hour * 3600 + r.Min * 60 + r.Sec;
    }

private:
    void NewDate(std::uint32_t date, const FrameRecord& r);

    std::uint32_t date_ = 0;
    bool dayValid_ = false;
    std::int64_t dayStart_ = 0;
};

bool HasError(const FrameRecord& record);

// Minimum, mean and maximum of the finite flow values, over as many frames.
struct FlowFigures {
    std::uint32_t frames = 0;
    std::uint32_t finite = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    double sum = 0.0;

    void Add(float flow);
    void Add(const FlowFigures& other);
    // Only when finite != 0.
    double Mean() const { return sum / finite; }
};

struct UnitFigures {
    std::uint16_t unit = 0;
    FlowFigures flow;
};

// Frames of a set, those with an error word, and the flow per unit code.
class FrameTally {
public:
    void Add(const FrameRecord& record);
    std::uint32_t Frames() const { return frames_; }
    std::uint32_t ErrorFrames() const { return errorFrames_; }
    // By unit code, ascending.
    const std::vector<UnitFigures>& Units() const { return units_; }

private:
    std::uint32_t frames_ = 0;
    std::uint32_t errorFrames_ = 0;
    std::vector<UnitFigures> units_;
};

struct ArchiveSummary {
    std::uint16_t frameLength = 0;
    std::uint32_t framesHeld = 0;
    std::uint32_t validTimestamps = 0;
    // The earliest and the latest valid timestamp: archives need not be in
    // time order.
    std::optional<std::int64_t> firstTime, lastTime;
    FrameTally tally;
};

ArchiveSummary SummarizeArchive(const ArchiveImage& image, std::uint16_t frameLength);

enum class Period { Hour, Day };

// One calendar hour or day and one unit code.
struct PeriodRow {
    std::int64_t start = 0;  // seconds, as FrameTime
    std::uint16_t unit = 0;
    std::uint32_t errorFrames = 0;
    FlowFigures flow;
};

// The frames with a valid timestamp by period and unit code, in time order,
// then by unit code; days from the day-start hour.
std::vector<PeriodRow> PeriodTable(const ArchiveImage& image, std::uint16_t frameLength, Period period,
                                   int dayStartHour = 0);

// Frame lengths whose every field comes from the frame and whose frames all
// lie inside the image.
inline constexpr std::uint16_t MinReadableFrameLength = 20;
inline constexpr std::uint16_t MaxReadableFrameLength = 255;

// Why the frames of an archive with this header cannot be read as frames:
// another kind (Reason::Unsupported), or a frame length outside 20–255
// (Reason::FrameLengthUnreadable, its code the length).
std::optional<FileError> FramesUnreadable(const ArchiveHeader& header);

}  // namespace flowarc
