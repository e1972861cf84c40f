#pragma once

// Frames at given times and flows, for the tests of the time line, the plot
// model and the view.

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "archive/archive_summary.h"
#include "archive/archive_timeline.h"
#include "test_support.h"
#include "text/calendar.h"
#include "view/scene.h"

namespace flowarc::test {

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float Inf = std::numeric_limits<float>::infinity();
// 14.03.2024 09:00:00
inline const std::int64_t T0 = *FrameTime(FrameRecord{9, 0, 0, 14, 3, 2024});

struct Reading {
    std::int64_t time;  // seconds after T0
    float flow;
    std::uint16_t unit = 3;
    std::uint16_t errorLow = 0;
};

inline FrameRecord RecordAt(std::int64_t seconds, float flow, std::uint16_t unit = 3, std::uint16_t errorLow = 0) {
    const CivilTime c = CivilTimeOf(seconds);
    FrameRecord r;
    r.Year = static_cast<std::uint16_t>(c.year);
    r.Month = static_cast<std::uint8_t>(c.month);
    r.Day = static_cast<std::uint8_t>(c.day);
    r.Hour = static_cast<std::uint8_t>(c.hour);
    r.Min = static_cast<std::uint8_t>(c.min);
    r.Sec = static_cast<std::uint8_t>(c.sec);
    r.flow = flow;
    r.unit = unit;
    r.errorLow = errorLow;
    return r;
}

inline ArchiveTimeline TimelineOf(const std::vector<Reading>& readings) {
    std::vector<FrameRecord> records;
    for (const Reading& r : readings) records.push_back(RecordAt(T0 + r.time, r.flow, r.unit, r.errorLow));
    return ArchiveTimeline::FromRecords(records);
}

inline FrameBytes BytesAt(std::int64_t seconds, float flow, std::uint16_t unit = 3, std::uint16_t errorLow = 0) {
    const FrameRecord r = RecordAt(seconds, flow, unit, errorLow);
    FrameBytes f;
    f.year = r.Year;
    f.month = r.Month;
    f.day = r.Day;
    f.hour = r.Hour;
    f.min = r.Min;
    f.sec = r.Sec;
    f.flowBits = std::bit_cast<std::uint32_t>(flow);
    f.unit = unit;
    f.errorLow = errorLow;
    return f;
}

// Every character as wide as a digit of a 12-pixel font: 7 px (a title's
// 9), lines 14 px (18): the layout's sums can be done by hand.
class FixedMeasure final : public TextMeasure {
public:
    double Width(std::string_view utf8, FontRole font) const override {
        double n = 0;
        for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return n * (font == FontRole::Title ? 9 : 7);
    }
    double LineHeight(FontRole font) const override { return font == FontRole::Title ? 18 : 14; }
};

// The boxes a scene fills in this colour.
inline std::vector<Box> Filled(const Scene& scene, Rgb colour) {
    std::vector<Box> boxes;
    for (const SceneItem& item : scene.items) {
        if (const auto* f = std::get_if<FillItem>(&item); f && f->colour == colour) {
            boxes.insert(boxes.end(), f->boxes.begin(), f->boxes.end());
        }
    }
    return boxes;
}

inline std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace flowarc::test
