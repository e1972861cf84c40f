#include "demo_archive.h"

#include <cstring>

namespace flowarc::sample {
namespace {

struct Clock {
    int year = 2020, month = 9, day = 25, hour = 12, min = 7, sec = 13;
    void Tick() {
        static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (++sec < 60) return;
        sec = 0;
        if (++min < 60) return;
        min = 0;
        if (++hour < 24) return;
        hour = 0;
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        if (++day <= days[month - 1] + (month == 2 && leap ? 1 : 0)) return;
        day = 1;
        if (++month <= 12) return;
        month = 1;
        ++year;
    }
};

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutFloat(std::uint8_t* p, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// A daily shape from a table of hourly flows (m³/h), interpolated linearly:
// no transcendental functions, whose last bit may differ between libraries.
double DailyFlow(int secondOfDay) {
    static const double hourly[25] = {18, 15, 13, 12, 13, 19, 34, 52, 61, 58, 54, 51, 50,
                                      49, 48, 50, 55, 63, 66, 60, 49, 38, 29, 22, 18};
    const int h = secondOfDay / 3600;
    const double f = (secondOfDay % 3600) / 3600.0;
    return hourly[h] + (hourly[h + 1] - hourly[h]) * f;
}

}  // namespace

std::vector<std::uint8_t> DemoArchiveBytes(std::uint16_t frameLength, std::uint32_t frames) {
    std::vector<std::uint8_t> bytes(std::size_t{frameLength} * (frames + 1) + 1, 0);
    std::uint8_t* header = bytes.data();
    header[0] = 'F';
    header[1] = 'M';
    Put16(header + 2, frameLength);
    std::memcpy(header + 4, "SN0427193", 9);  // serial number, not read by the converter
    Put16(header + 14, 3);                    // firmware revision
    header[18] = 'k';

    Clock clock;
    std::uint32_t noise = 20200925;
    double total = 184230.5;  // totaliser, m³
    for (std::uint32_t i = 0; i < frames; ++i, clock.Tick()) {
        std::uint8_t* f = bytes.data() + std::size_t{frameLength} * (i + 1) + 1;
        const int secondOfDay = clock.hour * 3600 + clock.min * 60 + clock.sec;
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (static_cast<double>(noise >> 20) - 2048.0) / 4096.0;  // ±0.5 m³/h

        double flow = DailyFlow(secondOfDay) + jitter;
        std::uint16_t errorHigh = 0, errorLow = 0, state = 0x0001, unit = 3;  // 3: m³/h
        const std::uint32_t hour = i / 3600;
        if (hour == 14 && clock.min >= 10 && clock.min < 25) {
            // Sensor outage: no flow measured, error words set.
            flow = 0.0;
            errorHigh = 0x0004;
            errorLow = 0x001A;
            state = 0x8001;
        } else if (hour == 20 && clock.min < 6) {
            // A valve manoeuvre drives the water back for a few minutes.
            flow = -0.35 - jitter / 10.0;
            state = 0x0003;
        } else if (hour >= 30) {
            // The unit setting was changed to l/s for the last hours.
            flow /= 3.6;
            unit = 4;
        }
        if (i % 7919 == 0) errorLow = static_cast<std::uint16_t>(errorLow | 0x0100);  // a sporadic warning bit

        f[0] = static_cast<std::uint8_t>(clock.hour);
        f[1] = static_cast<std::uint8_t>(clock.min);
        f[2] = static_cast<std::uint8_t>(clock.sec);
        f[3] = static_cast<std::uint8_t>(clock.day);
        f[4] = static_cast<std::uint8_t>(clock.month);
        f[5] = 0;
        Put16(f + 6, static_cast<std::uint16_t>(clock.year));
        PutFloat(f + 8, static_cast<float>(flow));
        Put16(f + 12, errorHigh);
        Put16(f + 14, errorLow);
        Put16(f + 16, state);
        Put16(f + 18, unit);
        total += flow / 3600.0;
        PutFloat(f + 20, static_cast<float>(total));
        PutFloat(f + 24, 11.5f);  // water temperature, °C
        Put16(f + 28, static_cast<std::uint16_t>(i & 0xFFFF));
    }

    return bytes;
}

}  // namespace flowarc::sample
