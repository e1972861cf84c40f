// Writes archives that reach every corner of the table's format, for
// comparing the tables of two builds byte for byte: random frames (so random
// flow bits: huge, tiny, subnormal, infinite, NaN), short and overlong frame
// lengths, a file shorter than its frames, and a name outside ASCII; and one
// a meter could have written, for the views: three unit codes, a run
// without values, a gap and error words; and a fortnight of ten unit codes,
// more than a view has panes for. The same bytes on every run.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Archive {
    const char* name;
    std::uint16_t frameLength;
    std::size_t size;
};

// xorshift64: no library random numbers, whose sequences differ.
std::uint64_t Next(std::uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

void Put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// Six hours of one-second readings from 16.11.2023 00:00:00, L = 32: unit 3
// about 40 m³/h, then unit 5 (a thousand times as much) from 02:00, then unit
// 4 from 04:00; no value for 100 s from 00:50, nothing recorded from 03:30 to
// 03:40, error words from 02:10 for 5 minutes. Rises and falls linearly, in
// steps a float holds exactly.
std::vector<unsigned char> UnitsArchive() {
    constexpr unsigned L = 32;
    std::vector<unsigned char> bytes(L + 1);
    Put16(bytes.data() + 2, L);
    bytes[18] = 'k';
    for (unsigned s = 0; s < 6 * 3600; ++s) {
        if (s >= 3 * 3600 + 1800 && s < 3 * 3600 + 2400) continue;
        unsigned char f[L] = {};
        f[0] = static_cast<unsigned char>(s / 3600);
        f[1] = static_cast<unsigned char>(s / 60 % 60);
        f[2] = static_cast<unsigned char>(s % 60);
        f[3] = 16;
        f[4] = 11;
        Put16(f + 6, 2023);
        const unsigned phase = s % 1800;
        const float wave = static_cast<float>(phase < 900 ? phase : 1800 - phase) / 64.0f;  // 0 to 14
        const unsigned unit = s < 2 * 3600 ? 3 : s < 4 * 3600 ? 5 : 4;
        float flow = 33.0f + wave;
        if (unit == 5) flow *= 1000.0f;
        if (unit == 4) flow /= 4.0f;
        std::uint32_t bits;
        std::memcpy(&bits, &flow, 4);
        if (s >= 3000 && s < 3100) bits = 0x7FC00000;  // NaN
        for (int i = 0; i < 4; ++i) f[8 + i] = static_cast<unsigned char>(bits >> (8 * i));
        if (s >= 2 * 3600 + 600 && s < 2 * 3600 + 900) Put16(f + 14, 0x001A);
        Put16(f + 16, 1);
        Put16(f + 18, unit);
        bytes.insert(bytes.end(), f, f + L);
    }
    return bytes;
}

// A fortnight of one-minute readings from 01.11.2023 00:00, L = 32: ten unit
// codes, code k for a share of (11 − k) / 55 of the time in turn, code 1
// about 60,000 and the others k × 10; its last hour changes between codes 9
// and 10 every five minutes. No gap, no error, every value a number.
std::vector<unsigned char> CodesArchive() {
    constexpr unsigned L = 32, Minutes = 14 * 24 * 60;
    std::vector<unsigned char> bytes(L + 1);
    Put16(bytes.data() + 2, L);
    bytes[18] = 'k';
    for (unsigned m = 0; m < Minutes; ++m) {
        unsigned unit = 1;
        for (unsigned share = m * 55 / Minutes, w = 10; share >= w; share -= w, --w) ++unit;
        if (m >= Minutes - 60) unit = (m / 5) % 2 ? 9 : 10;
        unsigned char f[L] = {};
        const unsigned day = 1 + m / 1440;
        f[0] = static_cast<unsigned char>(m / 60 % 24);
        f[1] = static_cast<unsigned char>(m % 60);
        f[3] = static_cast<unsigned char>(day);
        f[4] = 11;
        Put16(f + 6, 2023);
        const unsigned phase = m % 720;
        const float wave = static_cast<float>(phase < 360 ? phase : 720 - phase) / 32.0f;  // 0 to 11.25
        const float flow = unit == 1 ? 60000.0f + 8 * wave : static_cast<float>(unit * 10) + wave;
        std::uint32_t bits;
        std::memcpy(&bits, &flow, 4);
        for (int i = 0; i < 4; ++i) f[8 + i] = static_cast<unsigned char>(bits >> (8 * i));
        Put16(f + 16, 1);
        Put16(f + 18, unit);
        bytes.insert(bytes.end(), f, f + L);
    }
    return bytes;
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_archives FOLDER\n");
        return 2;
    }
    const Archive archives[] = {
        {"random-20.arc", 20, 20u * 131'072 + 1},
        {"random-32.arc", 32, 32u * 131'072 + 1},
        {"random-255.arc", 255, 255u * 131'072 + 1},
        {"short-frames-7.arc", 7, 7u * 131'072 + 1},
        {"past-the-image-300.arc", 300, 33'554'431},
        {"zero-length.arc", 0, 4096},
        {"cut-short-128.arc", 128, 200},
        {"журнал-64.arc", 64, 64u * 5000},
    };
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (const Archive& a : archives) {
        std::vector<unsigned char> bytes(a.size);
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(Next(state) >> 56);
        bytes[2] = static_cast<unsigned char>(a.frameLength & 0xFF);
        bytes[3] = static_cast<unsigned char>(a.frameLength >> 8);
        bytes[18] = 'k';
        const std::string path = std::string(argv[1]) + "/" + a.name;
        if (!WriteFile(path, bytes)) {
            std::fprintf(stderr, "make_test_archives: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string units = std::string(argv[1]) + "/units.arc";
    if (!WriteFile(units, UnitsArchive())) {
        std::fprintf(stderr, "make_test_archives: cannot write %s\n", units.c_str());
        return 1;
    }
    const std::string codes = std::string(argv[1]) + "/codes.arc";
    if (!WriteFile(codes, CodesArchive())) {
        std::fprintf(stderr, "make_test_archives: cannot write %s\n", codes.c_str());
        return 1;
    }
    return 0;
}
