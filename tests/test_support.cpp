/*
 * Helpers shared by the tests. PathOf and Utf8 convert between UTF-8 string paths and
 * std::filesystem paths. TempDir makes a temporary folder that removes itself, and the file
 * helpers read and write whole files while recording test failures. MakeArchive builds archive
 * bytes from FrameBytes. CoreTable runs a real conversion on a copy of an archive and returns the
 * table it writes, which TableLines splits at its line ends. InterruptedBatchFault checks what the
 * command-line tool printed for an interrupted batch and returns an empty string when nothing is
 * wrong.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace flowarc::test {

std::filesystem::path PathOf(const std::string& utf8) {
    // Building the path from a u8string makes std::filesystem read the bytes as UTF-8 rather than
    // in the narrow code page, which matters on Windows.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8(const std::filesystem::path& path) {
    const std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

TempDir::TempDir() {
    std::random_device seed;
    // create_directory returns false when the random name already exists, so a new name is drawn;
    // the constructor throws after the 102nd failed try.
    for (int attempt = 0;; ++attempt) {
        path_ = std::filesystem::temp_directory_path() / ("flowarc-test-" + std::to_string(seed()));
        if (std::filesystem::create_directory(path_)) break;
        if (attempt > 100) throw std::runtime_error("no temporary folder");
    }
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // is left where it is.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    // This is EXPECT rather than ASSERT, so an unreadable file records a failure and the function
    // still returns whatever was read.
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string MakeArchive(std::uint16_t frameLength, const std::vector<FrameBytes>& frames, char kind) {
    // The header takes one frame-length slot plus one byte, and frame i starts at frameLength * (i
    // + 1) + 1. With length 24 and five frames the archive is 145 bytes and frame 0 starts at byte
    // 25.
    std::string bytes(std::size_t{frameLength} * (frames.size() + 1) + 1, '\0');
    // The kind sits at byte 18, so the bytes never number fewer than 19, even for length 0 with no
    // frames.
    if (bytes.size() < 19) bytes.resize(19, '\0');
    bytes[2] = static_cast<char>(frameLength & 0xFF);
    bytes[3] = static_cast<char>(frameLength >> 8);
    bytes[18] = kind;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FrameBytes& f = frames[i];
        // A frame's 20 bytes are hour, min, sec, day, month and a zero byte, then year, flow bits,
        // error high, error low, state and unit, each little-endian.
        const std::uint8_t raw[20] = {
            f.hour, f.min, f.sec, f.day, f.month, 0,
            static_cast<std::uint8_t>(f.year), static_cast<std::uint8_t>(f.year >> 8),
            static_cast<std::uint8_t>(f.flowBits), static_cast<std::uint8_t>(f.flowBits >> 8),
            static_cast<std::uint8_t>(f.flowBits >> 16), static_cast<std::uint8_t>(f.flowBits >> 24),
            static_cast<std::uint8_t>(f.errorHigh), static_cast<std::uint8_t>(f.errorHigh >> 8),
            static_cast<std::uint8_t>(f.errorLow), static_cast<std::uint8_t>(f.errorLow >> 8),
            static_cast<std::uint8_t>(f.state), static_cast<std::uint8_t>(f.state >> 8),
            static_cast<std::uint8_t>(f.unit), static_cast<std::uint8_t>(f.unit >> 8)};
        const std::size_t start = std::size_t{frameLength} * (i + 1) + 1;
        // A frame shorter than 20 bytes keeps only its first frameLength bytes; a longer one stays
        // zero past byte 20.
        for (std::size_t b = 0; b < 20 && b < frameLength; ++b) bytes[start + b] = static_cast<char>(raw[b]);
    }
    return bytes;
}

std::string CoreTable(const std::string& archivePath) {
    TempDir dir;
    // The converter writes its table beside the archive, so converting copy.bin inside the
    // temporary folder yields copy.txt there.
    const std::string copy = dir / "copy.bin";
    std::filesystem::copy_file(archivePath, copy);
    ArchiveConverter converter;
    RecordingView view;
    converter.ConvertArchive(copy, view);
    return ReadFileBytes(dir / "copy.txt");
}

std::vector<std::string> TableLines(const std::string& table) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // Header lines end CR CR LF (a CR in the text, then the stream's CR LF).
    for (int h = 0; h < 2; ++h) {
        const std::size_t end = table.find("\r\r\n", begin);
        if (end == std::string::npos) return lines;
        lines.push_back(table.substr(begin, end + 3 - begin));
        begin = end + 3;
    }
    while (begin < table.size()) {
        // Frame lines end CR LF CR and keep that terminator; a tail with no terminator becomes the
        // last line as it is.
        const std::size_t end = table.find("\r\n\r", begin);
        if (end == std::string::npos) {
            lines.push_back(table.substr(begin));
            break;
        }
        lines.push_back(table.substr(begin, end + 3 - begin));
        begin = end + 3;
    }
    return lines;
}

std::vector<std::string> FileNames(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(Utf8(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}

std::string InterruptedBatchFault(const std::string& told, const std::vector<std::string>& archives) {
    std::vector<std::string> lines;
    for (std::size_t begin = 0; begin < told.size();) {
        const std::size_t end = told.find('\n', begin);
        if (end == std::string::npos) return "the last line has no end";
        lines.push_back(told.substr(begin, end - begin));
        begin = end + 1;
    }
    if (lines.empty()) return "nothing told";
    std::size_t cut = 0, converted = 0, notBegun = 0;
    std::vector<char> used(lines.size(), 0);
    for (const std::string& archive : archives) {
        std::size_t mine = 0, done = 0, cutShort = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].starts_with(archive + ": ")) continue;
            used[i] = 1;
            ++mine;
            done += lines[i].starts_with(archive + ": готово. ");
            cutShort += lines[i] == archive + ": " + InterruptedArchiveText(archive);
        }
        if (cutShort > 1) return archive + " is told cut short twice";
        cut += cutShort;
        notBegun += mine == 0;
        // An archive counts as converted only when it has lines and every one says готово; an
        // archive that was cut short does not count.
        converted += mine != 0 && done == mine;
    }
    if (cut == 0) return "no archive is told cut short";
    // The count line is required, and checked as the last line, only when the batch has more than
    // one archive.
    const std::string count = archives.size() > 1 ? BatchCountText(archives.size(), converted) : "";
    if (archives.size() > 1) {
        if (lines.back() != count) return "the last line is not \"" + count + "\"";
        used.back() = 1;
    }
    const std::string notBegunLine = NotBegunArchivesText(notBegun);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Only one line may tell of archives not begun; a second identical line stays unused and
        // is reported as belonging to no archive.
        if (notBegun != 0 && !used[i] && lines[i] == notBegunLine) {
            used[i] = 1;
            notBegun = 0;
        }
        if (!used[i]) return "a line of no archive: \"" + lines[i] + "\"";
    }
    if (notBegun != 0) return "no line \"" + notBegunLine + "\"";
    return {};
}

}  // namespace flowarc::test
