// Writes the demo archive: 36 hours of readings, frame length 32.

#include <cstdio>

#include "demo_archive.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_archive OUTPUT\n");
        return 2;
    }
    const auto bytes = flowarc::sample::DemoArchiveBytes(32, 36 * 3600);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
