#include "bench_archive.h"

#include <cstring>

namespace flowarc::bench {
namespace {

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutFloat(std::uint8_t* p, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double DailyFlow(std::uint32_t secondOfDay) {
    static const double hourly[25] = {18, 15, 13, 12, 13, 19, 34, 52, 61, 58, 54, 51, 50,
                                      49, 48, 50, 55, 63, 66, 60, 49, 38, 29, 22, 18};
    const std::uint32_t h = secondOfDay / 3600;
    const double f = (secondOfDay % 3600) / 3600.0;
    return hourly[h] + (hourly[h + 1] - hourly[h]) * f;
}

}  // namespace

std::vector<std::uint8_t> BenchArchiveBytes(std::size_t L) {
    std::vector<std::uint8_t> bytes(L * FrameSlots, 0);
    bytes[0] = 'F';
    bytes[1] = 'M';
    Put16(bytes.data() + 2, static_cast<std::uint16_t>(L));
    bytes[18] = 'k';

    std::uint32_t noise = 20201001;
    for (std::uint32_t i = 0; i + 1 < FrameSlots; ++i) {
        std::uint8_t* f = bytes.data() + L * (i + 1) + 1;
        const std::uint32_t t = 6 * 3600 + 41 * 60 + 5 + i;  // 2020-10-01 06:41:05 onwards
        const std::uint32_t day = 1 + t / 86400, secondOfDay = t % 86400;
        noise = noise * 1664525u + 1013904223u;
        const double jitter = (static_cast<double>(noise >> 20) - 2048.0) / 4096.0;

        double flow = DailyFlow(secondOfDay) + jitter;
        std::uint16_t errHi = 0, errLo = 0, state = 0x0001, unit = 3;
        const std::uint32_t hour = i / 3600, min = (i / 60) % 60;
        if (hour == 9 && min < 20) {
            flow = 0.0;
            errHi = 0x0004;
            errLo = 0x001A;
            state = 0x8001;
        } else if (hour == 17 && min < 8) {
            flow = -0.35 - jitter / 10.0;
            state = 0x0003;
        } else if (hour >= 28) {
            flow /= 3.6;
            unit = 4;
        }
        if (i % 7919 == 0) errLo = static_cast<std::uint16_t>(errLo | 0x0100);

        f[0] = static_cast<std::uint8_t>(secondOfDay / 3600);
        f[1] = static_cast<std::uint8_t>(secondOfDay / 60 % 60);
        f[2] = static_cast<std::uint8_t>(secondOfDay % 60);
        f[3] = static_cast<std::uint8_t>(day);
        f[4] = 10;
        Put16(f + 6, 2020);
        PutFloat(f + 8, static_cast<float>(flow));
        Put16(f + 12, errHi);
        Put16(f + 14, errLo);
        Put16(f + 16, state);
        Put16(f + 18, unit);
        PutFloat(f + 20, 11.5f);  // water temperature, °C
    }
    return bytes;
}

}  // namespace flowarc::bench
