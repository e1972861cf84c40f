// Writes the benchmarks' full-size archive (see bench_archive.h).

#include <cstdio>
#include <cstdlib>

#include "bench_archive.h"

int main(int argc, char** argv) {
    // The length is parsed only when there are exactly two arguments; text strtol cannot read
    // gives 0, which fails the range check.
    const long length = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (argc != 3 || length < 32 || length > 65535) {
        std::fprintf(stderr, "usage: make_bench_archive OUTPUT FRAME_LENGTH (32 to 65535)\n");
        return 2;
    }
    const auto bytes = flowarc::bench::BenchArchiveBytes(static_cast<std::size_t>(length));
    std::FILE* out = std::fopen(argv[1], "wb");
    // A failed open, a short write or a failing close each reports the output path through perror
    // and exits 1; bad usage exits 2.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
