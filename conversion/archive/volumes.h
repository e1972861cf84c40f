#pragma once

// What flowed: the volume of each unit code that has a unit, over the whole
// time line and by calendar hour or day. The one rule every front end uses.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/archive_summary.h"
#include "archive/archive_timeline.h"
#include "archive/flow_units.h"

namespace flowarc {

// Over a span of time and one unit code. Volumes in the unit's volume
// (flow × seconds ÷ the unit's seconds), forward and reverse both positive.
struct VolumeFigures {
    double forward = 0, reverse = 0;
    std::int64_t secondsWithData = 0, secondsWithoutData = 0;
    // Of the frames with data whose time lies in the span; the first of equal ones.
    std::size_t framesWithData = 0;
    float min = 0, max = 0;
    std::int64_t minTime = 0, maxTime = 0;

    double Net() const { return forward - reverse; }
};

struct CodeVolume {
    std::uint16_t unit = 0;
    FlowUnit flowUnit;
    VolumeFigures figures;
};

struct PeriodVolume {
    std::int64_t start = 0;  // seconds, as FrameTime
    std::uint16_t unit = 0;
    VolumeFigures figures;
};

// More hours or days by code than a spreadsheet's sheet holds beside the
// archive's own rows (Excel's 1,048,576 less 131,071 and the totals): times
// years apart in one archive. The periods are then not listed.
inline constexpr std::size_t MaxPeriodRows = 900'000;

struct Volumes {
    // Codes with a unit met in the time line, ascending.
    std::vector<CodeVolume> codes;
    // Of a period asked for: every period from the one the first frame's
    // time lies in to the one the last frame's time ends in, each with a row
    // for every code of codes, in time order, then by code.
    std::vector<PeriodVolume> periods;
    std::optional<Period> period;
    bool periodsOmitted = false;
    std::size_t periodCount = 0;

    const CodeVolume* Code(std::uint16_t unit) const;
};

// A frame stands for the time to the next frame in time order, or for the
// typical step where that step is a gap or it is the last frame; the part of
// a gap beyond the typical step is time without data of the frame before
// it. A frame has data when its flow is finite and both error words are 0.
// Days run from settings.dayStartHour. Frames [begin, end) of the time line.
Volumes ComputeVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings,
                       std::optional<Period> period = std::nullopt, std::size_t begin = 0,
                       std::size_t end = static_cast<std::size_t>(-1));

// Both, as ComputeVolumes gives each, in one pass over the frames: for the
// workbook's two sheets.
struct HourAndDayVolumes {
    Volumes hours, days;
};
HourAndDayVolumes ComputeHourAndDayVolumes(const ArchiveTimeline& timeline, const VolumeSettings& settings);

// ComputeVolumes(ArchiveTimeline::Read(image, frameLength), settings,
// period) and ComputeHourAndDayVolumes of it, to the bit: of an archive in
// time order whose typical step is that of its first frames, as a meter
// writes one, in one pass over the image with no time line.
Volumes ReadVolumes(const ArchiveImage& image, std::uint16_t frameLength, const VolumeSettings& settings,
                    std::optional<Period> period);
HourAndDayVolumes ReadHourAndDayVolumes(const ArchiveImage& image, std::uint16_t frameLength,
                                        const VolumeSettings& settings);
// That one pass alone; nothing where the archive is not such: a step back in
// time, too many different steps, a typical step not the first frames', a
// frame shorter than FramesInPlace reads, or more periods than a sheet would
// hold for as many codes as there are units. Without units, no volumes.
std::optional<Volumes> VolumesInOnePass(const ArchiveImage& image, std::uint16_t frameLength,
                                        const VolumeSettings& settings, std::optional<Period> period);
std::optional<HourAndDayVolumes> HourAndDayVolumesInOnePass(const ArchiveImage& image, std::uint16_t frameLength,
                                                            const VolumeSettings& settings);

// The start of the period a time lies in.
std::int64_t PeriodStart(std::int64_t time, Period period, int dayStartHour);

}  // namespace flowarc
