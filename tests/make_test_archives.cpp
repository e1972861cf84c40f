// Writes archives that reach every corner of the table's format, for
// comparing the tables of two builds byte for byte: random frames (so random
// flow bits: huge, tiny, subnormal, infinite, NaN), short and overlong frame
// lengths, a file shorter than its frames, and a name outside ASCII. The same
// bytes on every run.

#include <cstdint>
#include <cstdio>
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
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "make_test_archives: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
