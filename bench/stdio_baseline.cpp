// The table written the obvious way, for comparison: the archive read whole
// with fread, one fprintf per line with the line's template, %f for the flow.
// The text stream's LF → CR LF is done by hand in the templates, so for flows
// below 1e19 (where %f agrees with the table's flow text) the bytes are the
// table's own. Built from this file alone: nothing of the conversion core.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

unsigned char image[33'554'432];

unsigned U16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: stdio_baseline ARCHIVE TABLE\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::perror(argv[1]);
        return 1;
    }
    std::fread(image, 1, sizeof image - 1, in);
    std::fclose(in);
    if (image[18] != 'k') {
        std::fprintf(stderr, "%s: unsupported archive\n", argv[1]);
        return 1;
    }
    const unsigned L = U16(image + 2);

    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::perror(argv[2]);
        return 1;
    }
    std::fputs("Frame \t Year \t Month \t Day \t Hour \t Min \t Sec \t izm_flow_v \t izm_flow_v_err_hi \t "
               "izm_flow_v_err_lo \t izm_flow_v_state \t izm_flow_v_unit \r\r\n",
               out);
    // Кадр \t Год \t ... \t Единицы, Windows-1251.
    std::fputs("\xCA\xE0\xE4\xF0 \t \xC3\xEE\xE4 \t \xCC\xE5\xF1\xFF\xF6 \t \xC4\xE5\xED\xFC \t \xD7\xE0\xF1 \t "
               "\xCC\xE8\xED\xF3\xF2\xE0 \t \xD1\xE5\xEA\xF3\xED\xE4\xE0 \t \xD0\xE0\xF1\xF5\xEE\xE4 "
               "\xEE\xE1\xFA\xE5\xEC\xED\xFB\xE9 \t \xCE\xF8\xE8\xE1\xEA\xE0\xEA \xF1\xF2\xE0\xF0\xF8. \t "
               "\xCE\xF8\xE8\xE1\xEA\xE0 \xEC\xEB\xE0\xE4\xF8. \t \xD1\xF2\xE0\xF2\xF3\xF1 \t "
               "\xC5\xE4\xE8\xED\xE8\xF6\xFB \r\r\n",
               out);
    for (unsigned i = 0; i < 131'071; ++i) {
        const std::size_t at = std::size_t{L} * (i + 1) + 1;
        const unsigned char* f = at + 20 <= sizeof image ? image + at : nullptr;
        unsigned char zeros[20] = {};
        if (!f) f = zeros;
        float flow;
        std::memcpy(&flow, f + 8, sizeof flow);
        std::fprintf(out, "%u\t %u\t %u\t %u\t %u\t %u\t %u\t %f\t %x\t %x\t %x\t %u  \r\n\r", i, U16(f + 6), f[4],
                     f[3], f[0], f[1], f[2], static_cast<double>(flow), U16(f + 12), U16(f + 14), U16(f + 16),
                     U16(f + 18));
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
