#pragma once

// Frames at given times and flows, for the tests of the time line, the plot
// model and the view.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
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


// An archive's frames as a meter might leave them: a step of 1 s to 10 min,
// now and then the same time twice, a step back, a gap of minutes to days,
// a frame of no valid time, and runs of back-flow, of NaN, of error words
// and of unit codes 3, 4 and 5; some over a leap day. Without gaps and steps
// back: the frames in order as a meter writes them.
inline std::vector<FrameRecord> RandomFrames(std::uint32_t seed, std::size_t count, bool gapsAndStepsBack = true) {
    std::mt19937 random(seed);
    const auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(random) < p; };
    const auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const std::int64_t steps[] = {1, 10, 60, 600};
    const std::int64_t step = steps[pick(0, 3)];
    // A meter of many different steps now and then: no step counts twice.
    const bool uneven = chance(0.2);
    std::int64_t t = seed % 2 == 0 ? T0 : *FrameTime(FrameRecord{20, 0, 0, 28, 2, 2024});
    t += pick(0, 3599);
    float flow = 5;
    std::uint16_t unit = 3, errorLow = 0;
    bool nan = false;
    std::vector<FrameRecord> frames;
    for (std::size_t i = 0; i < count; ++i) {
        if (chance(0.01)) unit = static_cast<std::uint16_t>(pick(3, 5));
        // Sevenths fill the mantissa and the powers of ten spread the sums'
        // bits past a double's: sums in another order differ.
        if (chance(0.02)) {
            flow = (chance(0.3) ? -1.0f : 1.0f) * static_cast<float>(pick(0, 400)) / 7 *
                   static_cast<float>(std::pow(10.0, pick(-3, 3)));
        }
        if (chance(0.02)) nan = !nan;
        if (chance(0.02)) errorLow = errorLow == 0 ? static_cast<std::uint16_t>(pick(1, 0xFFFF)) : 0;
        if (chance(0.05)) {
            // equal times
        } else if (gapsAndStepsBack && chance(0.02)) {
            t -= step * pick(1, 20);
        } else if (gapsAndStepsBack && chance(0.005)) {
            t += step * pick(6, 40) + (chance(0.3) ? pick(0, 3) * SecondsPerDay : 0);
        } else {
            t += uneven ? pick(1, 4 * static_cast<int>(step)) : step;
        }
        const float jitter = static_cast<float>(pick(-8, 8)) / 97;
        FrameRecord r = RecordAt(t, nan ? NaN : chance(0.002) ? -0.0f : flow * (1 + jitter), unit, errorLow);
        if (chance(0.01)) {
            // No valid time: a field past its range, each by one or far.
            switch (pick(0, 5)) {
            case 0: r.Hour = static_cast<std::uint8_t>(chance(0.5) ? 24 : 200); break;
            case 1: r.Min = static_cast<std::uint8_t>(chance(0.5) ? 60 : 128); break;
            case 2: r.Sec = static_cast<std::uint8_t>(chance(0.5) ? 60 : 255); break;
            case 3: r.Day = static_cast<std::uint8_t>(chance(0.5) ? 0 : 32); break;
            case 4: r.Month = 13; break;
            default: r.Year = 0; break;
            }
        }
        r.errorHigh = chance(0.005) ? std::uint16_t{1} : std::uint16_t{0};
        r.state = static_cast<std::uint16_t>(pick(0, 3));
        frames.push_back(r);
    }
    return frames;
}

inline FrameBytes BytesOf(const FrameRecord& r) {
    FrameBytes f;
    f.hour = r.Hour;
    f.min = r.Min;
    f.sec = r.Sec;
    f.day = r.Day;
    f.month = r.Month;
    f.year = r.Year;
    f.flowBits = std::bit_cast<std::uint32_t>(r.flow);
    f.errorHigh = r.errorHigh;
    f.errorLow = r.errorLow;
    f.state = r.state;
    f.unit = r.unit;
    return f;
}

inline FrameBytes BytesAt(std::int64_t seconds, float flow, std::uint16_t unit = 3, std::uint16_t errorLow = 0) {
    return BytesOf(RecordAt(seconds, flow, unit, errorLow));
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
