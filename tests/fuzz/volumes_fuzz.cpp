// libFuzzer target: a short recording, three bytes a frame (its step from the
// frame before, its flow and error words, its unit code), as an archive and
// as decoded frames. What must hold for every input:
// - the time line read from the archive's bytes is the one made from the
//   frames (times, flows to the bit, words, the typical step);
// - the one pass for hours and days gives what each period's own pass gives,
//   to the bit;
// - the pass over the archive's image, wherever it takes the archive (in
//   time order, with the typical step of its first frames), gives what the
//   time line's gives, to the bit;
// - each code's seconds with and without data are those the rule gives,
//   worked out here frame by frame, and its volumes agree with that sum;
// - the periods run on without a hole, each with every code, and add up to
//   the code's totals;
// - the minimum and maximum of a code and of each of its periods are those
//   of its frames with data, with their times.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_timeline.h"
#include "archive/volumes.h"
#include "text/calendar.h"
#include "timeline_fixture.h"

namespace {

using namespace flowarc;

[[noreturn]] void Fail(const char* what, long long at = -1) {
    std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, at);
    std::abort();
}

void Require(bool ok, const char* what, long long at = -1) {
    if (!ok) Fail(what, at);
}

constexpr float Flows[] = {0.0f, 1.0f, -1.0f, 0.5f, 100.0f, -3.25f, 12.345678f, 1e30f, -1e30f, 1e-40f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 66.481316f, -0.399927f, 4.5f};
constexpr std::uint16_t Codes[] = {3, 4, 5, 7};

// 3 in м3/ч, 4 in л/с, 7 in м3/сут; 5 has none.
VolumeSettings Settings(int dayStart) {
    return {{{3, {"м3", "ч", 3600}}, {4, {"л", "с", 1}}, {7, {"м3", "сут", 86'400}}}, dayStart};
}

// Starts at an hour's or a day's edge, the leap day among them.
const std::int64_t Starts[] = {
    (DaysFromCivil(2020, 2, 28) * 86'400) + 22 * 3600 + 59 * 60 + 50,
    (DaysFromCivil(2023, 12, 31) * 86'400) + 23 * 3600 + 30 * 60,
    (DaysFromCivil(2024, 3, 14) * 86'400) + 9 * 3600,
    (DaysFromCivil(2024, 2, 29) * 86'400) + 9 * 3600 + 59 * 60 + 59,
};

struct Input {
    std::vector<FrameRecord> records;
    int dayStart = 0;
};

Input Decode(const std::uint8_t* data, std::size_t size) {
    Input in;
    if (size < 1) return in;
    in.dayStart = data[0] % 24;
    std::int64_t t = Starts[(data[0] / 24) % 4];
    for (std::size_t at = 1; at + 3 <= size; at += 3) {
        const std::uint8_t step = data[at], flags = data[at + 1], code = data[at + 2];
        if (step < 160) t += step % 8;                     // seconds, equal times too
        else if (step < 200) t += 60 * (step - 159);       // minutes
        else if (step < 230) t -= step - 199;              // back in time
        else t += std::int64_t{5 * 3600} * (step - 229);  // a gap of hours
        FrameRecord r = test::RecordAt(t, Flows[flags & 0x0F], Codes[code % 4], (flags & 0x10) ? 1 : 0);
        if (flags & 0x80) r.Month = 13;  // no valid time: left out
        r.errorHigh = (flags & 0x20) ? 0x8000 : 0;
        r.state = code >> 2;
        in.records.push_back(r);
    }
    return in;
}

// The archive's bytes of the frames, 32 bytes each, as the meter lays them out.
std::vector<std::uint8_t> ArchiveOf(const std::vector<FrameRecord>& records) {
    constexpr std::size_t Length = 32;
    std::vector<std::uint8_t> bytes(Length * (records.size() + 1) + 1, 0);
    bytes[2] = Length;
    bytes[18] = 'k';
    const auto put16 = [](std::uint8_t* at, std::uint16_t v) {
        at[0] = static_cast<std::uint8_t>(v);
        at[1] = static_cast<std::uint8_t>(v >> 8);
    };
    for (std::size_t i = 0; i < records.size(); ++i) {
        const FrameRecord& r = records[i];
        std::uint8_t* f = bytes.data() + Length * (i + 1) + 1;
        f[0] = r.Hour;
        f[1] = r.Min;
        f[2] = r.Sec;
        f[3] = r.Day;
        f[4] = r.Month;
        put16(f + 6, r.Year);
        const auto flow = std::bit_cast<std::uint32_t>(r.flow);
        put16(f + 8, static_cast<std::uint16_t>(flow));
        put16(f + 10, static_cast<std::uint16_t>(flow >> 16));
        put16(f + 12, r.errorHigh);
        put16(f + 14, r.errorLow);
        put16(f + 16, r.state);
        put16(f + 18, r.unit);
    }
    return bytes;
}

void RequireSameTimeline(const ArchiveTimeline& a, const ArchiveTimeline& b) {
    Require(a.Size() == b.Size(), "the archive's time line has other frames");
    Require(a.TypicalStep() == b.TypicalStep(), "the archive's time line has another typical step");
    for (std::size_t i = 0; i < a.Size(); ++i) {
        Require(a.Times()[i] == b.Times()[i], "a time differs", static_cast<long long>(i));
        Require(std::bit_cast<std::uint32_t>(a.Flows()[i]) == std::bit_cast<std::uint32_t>(b.Flows()[i]),
                "a flow differs", static_cast<long long>(i));
        const FrameWords &x = a.Words(i), &y = b.Words(i);
        Require(x.number == y.number && x.errorHigh == y.errorHigh && x.errorLow == y.errorLow &&
                    x.state == y.state && x.unit == y.unit,
                "a frame's words differ", static_cast<long long>(i));
    }
}

bool SameFigures(const VolumeFigures& a, const VolumeFigures& b) {
    return std::bit_cast<std::uint64_t>(a.forward) == std::bit_cast<std::uint64_t>(b.forward) &&
           std::bit_cast<std::uint64_t>(a.reverse) == std::bit_cast<std::uint64_t>(b.reverse) &&
           a.secondsWithData == b.secondsWithData && a.secondsWithoutData == b.secondsWithoutData &&
           a.framesWithData == b.framesWithData && a.min == b.min && a.max == b.max && a.minTime == b.minTime &&
           a.maxTime == b.maxTime;
}

void RequireSameVolumes(const Volumes& a, const Volumes& b) {
    Require(a.period == b.period && a.periodsOmitted == b.periodsOmitted && a.periodCount == b.periodCount,
            "one pass and the period's own pass list other periods");
    Require(a.codes.size() == b.codes.size() && a.periods.size() == b.periods.size(),
            "one pass and the period's own pass have other rows");
    for (std::size_t k = 0; k < a.codes.size(); ++k) {
        Require(a.codes[k].unit == b.codes[k].unit && SameFigures(a.codes[k].figures, b.codes[k].figures),
                "a code's total differs between the passes", static_cast<long long>(k));
    }
    for (std::size_t k = 0; k < a.periods.size(); ++k) {
        Require(a.periods[k].start == b.periods[k].start && a.periods[k].unit == b.periods[k].unit &&
                    SameFigures(a.periods[k].figures, b.periods[k].figures),
                "a period differs between the passes", static_cast<long long>(k));
    }
}

bool Near(double value, double expected, double scale) {
    return std::abs(value - expected) <= 1e-9 * scale + 1e-300;
}

// Of the frames with data: the least and the greatest flow, the first of
// equal ones in time order.
struct Extremes {
    std::size_t frames = 0;
    float min = 0, max = 0;
    std::int64_t minTime = 0, maxTime = 0;

    void Add(float flow, std::int64_t time) {
        if (frames++ == 0 || flow < min) min = flow, minTime = time;
        if (frames == 1 || flow > max) max = flow, maxTime = time;
    }
    bool Of(const VolumeFigures& f) const {
        return f.framesWithData == frames &&
               (frames == 0 || (f.min == min && f.max == max && f.minTime == minTime && f.maxTime == maxTime));
    }
};

struct Reference {
    std::int64_t with = 0, without = 0;
    double forward = 0, reverse = 0, scale = 0;
    Extremes extremes;
    // By period start: hours, days.
    std::map<std::int64_t, Extremes> hours, days;
};

// The rule, frame by frame: a frame stands for the step to the next, or for
// the typical step where that step is a gap or it is the last; the rest of a
// gap is time without data.
std::map<std::uint16_t, Reference> ByTheRule(const ArchiveTimeline& line, const VolumeSettings& settings) {
    std::map<std::uint16_t, Reference> out;
    const std::int64_t s = line.TypicalStep();
    for (std::size_t i = 0; i < line.Size(); ++i) {
        const std::uint16_t code = line.Words(i).unit;
        const auto unit = settings.units.find(code);
        if (unit == settings.units.end()) continue;
        Reference& r = out[code];
        const std::int64_t step = i + 1 < line.Size() ? line.Times()[i + 1] - line.Times()[i] : s;
        const std::int64_t own = i + 1 < line.Size() && step > GapFactor * s ? s : step;
        const float flow = line.Flows()[i];
        if (std::isfinite(flow) && !line.Error(i)) {
            r.with += own;
            const double v = static_cast<double>(flow) * static_cast<double>(own) / static_cast<double>(unit->second.seconds);
            (v > 0 ? r.forward : r.reverse) += std::abs(v);
            r.scale += std::abs(v);
            const std::int64_t t = line.Times()[i];
            r.extremes.Add(flow, t);
            r.hours[PeriodStart(t, Period::Hour, settings.dayStartHour)].Add(flow, t);
            r.days[PeriodStart(t, Period::Day, settings.dayStartHour)].Add(flow, t);
        } else {
            r.without += own;
        }
        r.without += step - own;
    }
    return out;
}

void CheckPeriods(const Volumes& v, Period period, int dayStart, const std::map<std::uint16_t, Reference>& expected) {
    const std::int64_t length = period == Period::Hour ? 3600 : SecondsPerDay;
    if (v.periodsOmitted || v.codes.empty()) return;
    const std::size_t codes = v.codes.size();
    Require(v.periods.size() == v.periodCount * codes, "not every period has a row for every code");
    for (std::size_t p = 0; p < v.periods.size(); ++p) {
        const PeriodVolume& row = v.periods[p];
        Require(row.unit == v.codes[p % codes].unit, "a period's rows out of the codes' order", static_cast<long long>(p));
        Require(row.start == PeriodStart(row.start, period, dayStart), "a period starts off its edge",
                static_cast<long long>(p));
        if (p >= codes) {
            Require(row.start == v.periods[p - codes].start + length, "a hole between periods", static_cast<long long>(p));
        }
        const VolumeFigures& f = row.figures;
        Require(f.secondsWithData >= 0 && f.secondsWithoutData >= 0 && f.forward >= 0 && f.reverse >= 0,
                "a negative figure", static_cast<long long>(p));
        Require(f.secondsWithData + f.secondsWithoutData <= length, "a period holds more time than it lasts",
                static_cast<long long>(p));
        const Reference& r = expected.at(row.unit);
        const auto& extremes = period == Period::Hour ? r.hours : r.days;
        const auto at = extremes.find(row.start);
        Require(at == extremes.end() ? f.framesWithData == 0 : at->second.Of(f),
                "a period's extremes are not those of its frames", static_cast<long long>(p));
    }
    for (std::size_t c = 0; c < codes; ++c) {
        double forward = 0, reverse = 0;
        std::int64_t with = 0, without = 0;
        for (std::size_t p = c; p < v.periods.size(); p += codes) {
            forward += v.periods[p].figures.forward;
            reverse += v.periods[p].figures.reverse;
            with += v.periods[p].figures.secondsWithData;
            without += v.periods[p].figures.secondsWithoutData;
        }
        const VolumeFigures& total = v.codes[c].figures;
        Require(with == total.secondsWithData && without == total.secondsWithoutData,
                "the periods' seconds do not add up to the code's", static_cast<long long>(c));
        Require(Near(forward, total.forward, total.forward + total.reverse) &&
                    Near(reverse, total.reverse, total.forward + total.reverse),
                "the periods' volumes do not add up to the code's", static_cast<long long>(c));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input in = Decode(data, size);
    const VolumeSettings settings = Settings(in.dayStart);

    const std::vector<std::uint8_t> bytes = ArchiveOf(in.records);
    static ArchiveImage image;
    image.LoadArchiveBytes(bytes);
    const ArchiveTimeline line = ArchiveTimeline::FromRecords(in.records);
    RequireSameTimeline(ArchiveTimeline::Read(image, 32), line);

    const HourAndDayVolumes both = ComputeHourAndDayVolumes(line, settings);
    const Volumes hours = ComputeVolumes(line, settings, Period::Hour);
    const Volumes days = ComputeVolumes(line, settings, Period::Day);
    RequireSameVolumes(both.hours, hours);
    RequireSameVolumes(both.days, days);

    const Volumes whole = ComputeVolumes(line, settings);
    {
        std::vector<std::int64_t> distinct, first;
        for (std::size_t i = 1; i < line.Size(); ++i) {
            const std::int64_t step = line.Times()[i] - line.Times()[i - 1];
            if (step <= 0) continue;
            if (std::find(distinct.begin(), distinct.end(), step) == distinct.end()) distinct.push_back(step);
            if (i < 64) first.push_back(step);
        }
        std::sort(first.begin(), first.end());
        const bool taken = line.BackwardSteps() == 0 && distinct.size() <= 8 &&
                           (first.empty() ? 0 : first[first.size() / 2]) == line.TypicalStep();
        const auto read = HourAndDayVolumesInOnePass(image, 32, settings);
        Require(read.has_value() == taken, "the image's pass takes an archive it should not, or leaves one");
        if (read) {
            RequireSameVolumes(read->hours, both.hours);
            RequireSameVolumes(read->days, both.days);
        }
        if (const auto totals = VolumesInOnePass(image, 32, settings, std::nullopt)) RequireSameVolumes(*totals, whole);
        RequireSameVolumes(ReadVolumes(image, 32, settings, Period::Hour), hours);
    }
    const std::map<std::uint16_t, Reference> expected = ByTheRule(line, settings);
    Require(whole.codes.size() == expected.size(), "the codes with a unit are not those of the frames");
    for (const CodeVolume& code : whole.codes) {
        const auto at = expected.find(code.unit);
        Require(at != expected.end(), "a code with a volume that no frame has", code.unit);
        const Reference& r = at->second;
        const VolumeFigures& f = code.figures;
        Require(f.secondsWithData == r.with && f.secondsWithoutData == r.without,
                "a code's seconds are not those of the rule", code.unit);
        Require(Near(f.forward, r.forward, r.scale) && Near(f.reverse, r.reverse, r.scale),
                "a code's volumes are not those of the rule", code.unit);
        Require(r.extremes.Of(f), "a code's extremes are not those of its frames", code.unit);
    }
    CheckPeriods(hours, Period::Hour, in.dayStart, expected);
    CheckPeriods(days, Period::Day, in.dayStart, expected);
    return 0;
}
