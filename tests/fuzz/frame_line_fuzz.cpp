// libFuzzer target: the table's line of a frame made of any 20 bytes. The
// line must have the table's shape, and every field read back from the text
// must be the frame's bytes, read here independently.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "flow_text_reference.h"
#include "output/text_table.h"
#include "output_reference.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view line) {
    std::fprintf(stderr, "frame line broken: %s in \"%.*s\"\n", what, static_cast<int>(line.size()), line.data());
    std::abort();
}

std::uint32_t Word(const std::uint8_t* f, int at) { return static_cast<std::uint32_t>(f[at] | (f[at + 1] << 8)); }

// Reads a field up to its separator and checks it against the expected text.
class Fields {
public:
    explicit Fields(std::string_view line) : line_(line), rest_(line) {}

    void Next(const std::string& want, std::string_view separator) {
        const std::size_t end = rest_.find(separator);
        if (end == std::string_view::npos) Fail("a separator is missing", line_);
        if (rest_.substr(0, end) != want) Fail(("field is not " + want).c_str(), line_);
        rest_.remove_prefix(end + separator.size());
    }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view line_, rest_;
};

std::string Decimal(std::uint32_t n) { return std::to_string(n); }

std::string Hex(std::uint32_t n) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), Digits[n % 16]);
        n /= 16;
    } while (n != 0);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 24) return -1;
    // Four bytes are the line's frame number, twenty the frame.
    std::uint32_t frame;
    std::memcpy(&frame, data, 4);
    const std::uint8_t* f = data + 4;

    // An archive of 20-byte frames whose first frame holds the bytes.
    static flowarc::ArchiveImage image;
    std::uint8_t archive[41] = {};
    archive[2] = 20;
    std::memcpy(archive + 21, f, 20);
    image.LoadArchiveBytes(archive);

    char buffer[flowarc::FrameLineMaxLength];
    const char* const end = flowarc::reference::FormatFrameLine(buffer, frame, image.DecodeFrame(0, 20));
    const std::string_view line(buffer, static_cast<std::size_t>(end - buffer));
    std::uint32_t flowBits;
    std::memcpy(&flowBits, f + 8, 4);

    Fields fields(line);
    const std::string_view tab = "\t ";
    fields.Next(Decimal(frame), tab);
    fields.Next(Decimal(Word(f, 6)), tab);  // year
    fields.Next(Decimal(f[4]), tab);        // month
    fields.Next(Decimal(f[3]), tab);        // day
    fields.Next(Decimal(f[0]), tab);        // hour
    fields.Next(Decimal(f[1]), tab);        // minute
    fields.Next(Decimal(f[2]), tab);        // second
    fields.Next(flowarc::reference::FlowText(flowBits), tab);
    fields.Next(Hex(Word(f, 12)), tab);
    fields.Next(Hex(Word(f, 14)), tab);
    fields.Next(Hex(Word(f, 16)), tab);
    fields.Next(Decimal(Word(f, 18)), "  \n\r");
    if (!fields.AtEnd()) Fail("bytes after the line end", line);
    return 0;
}
