#include "view/time_ticks.h"

#include <cmath>
#include <cstdint>

#include "text/calendar.h"
#include "text/time_text.h"

namespace flowarc {
namespace {

struct CalendarStep {
    // A fixed length from an origin, or whole months from a year's start.
    std::int64_t seconds = 0;
    std::int64_t origin = 0;
    int months = 0;
    ClockDetail detail = ClockDetail::Day;
    // The shortest a step of months can be.
    double Shortest() const { return months == 0 ? static_cast<double>(seconds) : months * 28.0 * SecondsPerDay; }
};

// 1970-01-05 was a Monday.
constexpr std::int64_t FirstMonday = 4 * SecondsPerDay;

constexpr CalendarStep Second(std::int64_t s) { return {s, 0, 0, ClockDetail::Second}; }
constexpr CalendarStep Minute(std::int64_t s) { return {s, 0, 0, ClockDetail::Minute}; }
constexpr CalendarStep Months(int m) { return {0, 0, m, ClockDetail::Day}; }

constexpr CalendarStep Steps[] = {
    Second(1), Second(2), Second(5), Second(10), Second(15), Second(30),
    Minute(60), Minute(120), Minute(300), Minute(600), Minute(900), Minute(1800),
    Minute(3600), Minute(7200), Minute(10'800), Minute(21'600), Minute(43'200),
    // Every other day: a fortnight in a narrow window gets seven labels, not two Mondays.
    {SecondsPerDay, 0, 0, ClockDetail::Day}, {2 * SecondsPerDay, 0, 0, ClockDetail::Day},
    {7 * SecondsPerDay, FirstMonday, 0, ClockDetail::Day},
    Months(1), Months(3), Months(6),
    Months(12), Months(24), Months(60), Months(120), Months(240), Months(600), Months(1200), Months(2400),
    Months(6000), Months(12'000), Months(24'000), Months(60'000)};

const char* SampleLabel(ClockDetail detail) {
    switch (detail) {
        case ClockDetail::Second: return "00.00.0000 00:00:00";
        case ClockDetail::Minute: return "00.00.0000 00:00";
        case ClockDetail::Day: break;
    }
    return "00.00.0000";
}

// Times are within years 1 to 9999, whose seconds a double holds exactly.
constexpr double Earliest = -62'135'596'800.0, Latest = 253'402'300'799.0;

}  // namespace

std::vector<AxisTick> TimeTicks(TimeRange range, double width, const TextMeasure& measure) {
    std::vector<AxisTick> ticks;
    if (!(width > 0) || !(range.Span() > 0)) return ticks;
    const double pixelsPerSecond = width / range.Span();
    const double gap = 3 * measure.Width("0", FontRole::Text);
    const CalendarStep* step = &Steps[std::size(Steps) - 1];
    for (const CalendarStep& s : Steps) {
        if (s.Shortest() * pixelsPerSecond >= measure.Width(SampleLabel(s.detail), FontRole::Text) + gap) {
            step = &s;
            break;
        }
    }
    const auto add = [&](std::int64_t t) {
        ticks.push_back({(static_cast<double>(t) - range.begin) * pixelsPerSecond, DateTimeText(t, step->detail)});
    };
    const double begin = std::max(range.begin, Earliest), end = std::min(range.end, Latest);
    if (step->months == 0) {
        const double length = static_cast<double>(step->seconds), origin = static_cast<double>(step->origin);
        for (double t = std::ceil((begin - origin) / length) * length + origin; t <= end; t += length) {
            add(static_cast<std::int64_t>(t));
        }
        return ticks;
    }
    // Months counted from January of year 0, rounded up to the step.
    const CivilTime c = CivilTimeOf(static_cast<std::int64_t>(std::floor(begin)));
    std::int64_t month = std::int64_t{c.year} * 12 + (c.month - 1);
    month = (month + step->months - 1) / step->months * step->months;
    for (;; month += step->months) {
        const std::int64_t year = month / 12;
        if (year > 9999) break;
        const std::int64_t t = DaysFromCivil(year, static_cast<unsigned>(month % 12 + 1), 1) * SecondsPerDay;
        if (static_cast<double>(t) > end) break;
        if (static_cast<double>(t) >= begin) add(t);
    }
    return ticks;
}

}  // namespace flowarc
