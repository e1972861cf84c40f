#include "output/zip_check.h"

namespace flowarc {
namespace {

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) v = v << 8 | b[at + static_cast<std::size_t>(k)];
    return v;
}

}  // namespace

std::optional<std::vector<ZipEntry>> ReadZipDirectory(const std::string& path, std::optional<FileError>& error) {
    ArchiveFileReader file;
    if ((error = file.Open(path))) return std::nullopt;
    // Only the end is kept: a central directory of a dozen entries is well
    // under 64 KiB, and the file is megabytes.
    constexpr std::size_t Keep = 1 << 16;
    std::vector<std::uint8_t> zip;
    std::vector<std::uint8_t> chunk(Keep);
    std::uint64_t total = 0;
    for (;;) {
        std::size_t got = 0;
        if ((error = file.Read(chunk.data(), chunk.size(), got))) return std::nullopt;
        if (got == 0) break;
        total += got;
        zip.insert(zip.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
        if (zip.size() > 2 * Keep) zip.erase(zip.begin(), zip.end() - static_cast<std::ptrdiff_t>(Keep));
    }
    // Offsets in the zip are from its start; zip holds its last bytes.
    const std::uint64_t base = total - zip.size();
    // The end record, with no comment after it.
    if (zip.size() < 22 || Le(zip, zip.size() - 22, 4) != 0x06054B50) return std::nullopt;
    const std::size_t count = Le(zip, zip.size() - 12, 2);
    const std::uint64_t directory = Le(zip, zip.size() - 6, 4);
    if (directory < base) return std::nullopt;
    auto at = static_cast<std::size_t>(directory - base);
    std::vector<ZipEntry> entries;
    for (std::size_t e = 0; e < count; ++e) {
        if (at + 46 > zip.size() || Le(zip, at, 4) != 0x02014B50) return std::nullopt;
        const std::size_t nameLength = Le(zip, at + 28, 2);
        const std::size_t next = at + 46 + nameLength + Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
        if (next > zip.size()) return std::nullopt;
        entries.push_back({std::string(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength),
                           Le(zip, at + 24, 4)});
        at = next;
    }
    return entries;
}

}  // namespace flowarc
