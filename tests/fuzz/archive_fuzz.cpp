// libFuzzer target: any bytes as an archive, the whole table into memory.
// What must hold for every input: the kind test is byte 18 == 'k' (an input
// of 18 bytes or fewer reads byte 18 as zero, like every byte past the end);
// a supported archive gives exactly the two header lines and 131,071 frame
// lines; every frame line has the table's shape, and its integer fields are
// the archive's bytes, read here independently (zero past the frame or the
// input). One image serves every input, so a short input after a long one
// also checks that nothing of the earlier archive shows through. The CSV file
// of the same archive holds a row for each frame whose last byte is in the
// input, its flow reading back as the frame's float and its words and unit
// the frame's.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive.h"
#include "run/conversion_run.h"
#include "output/csv_writer.h"
#include "output/text_table.h"

namespace {

using flowarc::FrameCount;

[[noreturn]] void Fail(const char* what, std::uint32_t line = 0) {
    std::fprintf(stderr, "invariant broken: %s (frame line %u)\n", what, line);
    std::abort();
}

void Require(bool ok, const char* what, std::uint32_t line = 0) {
    if (!ok) Fail(what, line);
}

// The archive's bytes as the table must see them.
struct Archive {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t At(std::uint64_t offset) const {
        return offset < size && offset < flowarc::ArchiveLoadLimit ? data[offset] : 0;
    }
    std::uint16_t FrameLength() const { return static_cast<std::uint16_t>(At(2) | (At(3) << 8)); }
    // Byte j of frame i: zero past the frame's own length.
    std::uint8_t FrameByte(std::uint32_t i, unsigned j) const {
        const std::uint64_t length = FrameLength();
        return j < length ? At(length * (std::uint64_t{i} + 1) + 1 + j) : 0;
    }
    std::uint32_t FrameWord(std::uint32_t i, unsigned j) const {
        return static_cast<std::uint32_t>(FrameByte(i, j) | (FrameByte(i, j + 1) << 8));
    }
};

// Checks the run's reports: an unsupported archive alone, or the export
// with one progress report per frame, in order, below 1.
class CountingView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override {
        Require(!begun, "ReportUnsupportedArchive during an export");
        unsupported = true;
    }
    void ReportUnreadableArchive(const std::string&, const flowarc::ArchiveLoadError&) override {
        Fail("ReportUnreadableArchive reading from memory");
    }
    void ReportEmptyRange(const std::string&, flowarc::TimeWindow) override { Fail("ReportEmptyRange of no range"); }
    void BeginExport(const std::string&, flowarc::OutputFormat) override {
        Require(!begun && !unsupported, "BeginExport twice or after ReportUnsupportedArchive");
        begun = true;
    }
    void ReportProgress(float ratio) override {
        Require(begun && !ended, "progress outside the export");
        Require(ratio >= last && ratio < 1.0f, "progress out of order or reached 1", reports);
        Require(reports != 0 || ratio == 0.0f, "first progress is not 0");
        last = ratio;
        ++reports;
    }
    void EndExport() override {
        Require(begun && !ended, "EndExport without BeginExport");
        ended = true;
    }
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        Require(ended, "ReportOutcome before EndExport");
        if (outcome.result != flowarc::OutputOutcome::Result::Written) Fail("an output not written to memory");
    }
    std::uint32_t reports = 0;
    float last = 0.0f;
    bool unsupported = false, begun = false, ended = false;
};

// The CSV run's view: only a failure matters, and writing to memory has none.
class QuietView final : public flowarc::ConversionView {
public:
    void ReportUnsupportedArchive() override { Fail("CSV: unsupported after the table was written"); }
    void ReportUnreadableArchive(const std::string&, const flowarc::ArchiveLoadError&) override {
        Fail("CSV: ReportUnreadableArchive reading from memory");
    }
    void ReportEmptyRange(const std::string&, flowarc::TimeWindow) override { Fail("CSV: ReportEmptyRange of no range"); }
    void BeginExport(const std::string&, flowarc::OutputFormat) override {}
    void ReportProgress(float) override {}
    void EndExport() override {}
    void ReportOutcome(const flowarc::OutputOutcome& outcome) override {
        if (outcome.result != flowarc::OutputOutcome::Result::Written) Fail("CSV: not written to memory");
    }
};

// Reads the table's bytes field by field.
class Cursor {
public:
    explicit Cursor(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}
    void AtLine(std::uint32_t line) { line_ = line; }

    void Expect(std::string_view s, const char* what) {
        Require(static_cast<std::size_t>(end_ - p_) >= s.size() && std::memcmp(p_, s.data(), s.size()) == 0, what,
                line_);
        p_ += s.size();
    }
    // Digits of the base without leading zeros ("0" alone for zero).
    std::uint64_t Number(unsigned base, int maxDigits, const char* what) {
        const char* start = p_;
        std::uint64_t v = 0;
        while (p_ != end_ && p_ - start < maxDigits + 1) {
            const char c = *p_;
            unsigned digit;
            if (c >= '0' && c <= '9') {
                digit = static_cast<unsigned>(c - '0');
            } else if (base == 16 && c >= 'a' && c <= 'f') {
                digit = static_cast<unsigned>(c - 'a' + 10);
            } else {
                break;
            }
            v = v * base + digit;
            ++p_;
        }
        const auto n = p_ - start;
        Require(n >= 1 && n <= maxDigits, what, line_);
        Require(n == 1 || *start != '0', "leading zero", line_);
        return v;
    }
    int Digits() {
        const char* start = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return static_cast<int>(p_ - start);
    }
    char Current() const { return p_ != end_ ? *p_ : '\0'; }
    bool AtEnd() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
    std::uint32_t line_ = 0;
};

// The flow text: "+INF", "-NAN" and so on for the special classes, otherwise
// an optional '-', integer digits without a leading zero, and
// min(6, 40 − integer digits) decimals behind a point.
void CheckFlow(Cursor& c, std::uint32_t bits, std::uint32_t line) {
    const bool negative = (bits >> 31) != 0;
    const bool special = ((bits >> 23) & 0xFF) == 0xFF;
    if (special) {
        c.Expect(negative ? "-" : "+", "sign of INF or NAN");
        c.Expect((bits & 0x7FFFFF) == 0 ? "INF" : "NAN", "INF or NAN");
        return;
    }
    if (negative) c.Expect("-", "minus sign");
    if ((bits & 0x7FFFFFFF) == 0) {
        c.Expect("0.000000", "zero");
        return;
    }
    const char first = c.Current();
    const int whole = c.Digits();
    Require(whole >= 1 && whole <= 39, "integer digits of the flow", line);
    Require(whole == 1 || first != '0', "leading zero in the flow", line);
    c.Expect(".", "decimal point");
    const int decimals = c.Digits();
    Require(decimals == (whole <= 34 ? 6 : 40 - whole), "number of decimals", line);
}

void CheckTable(const std::string& table, const Archive& archive) {
    Cursor c(table);
    c.Expect(flowarc::TableHeaderLine1, "header line 1");
    c.Expect(flowarc::TableHeaderLine2, "header line 2");
    for (std::uint32_t i = 0; i < FrameCount; ++i) {
        // Each frame line ends LF CR, so each line after the first opens with that CR.
        c.AtLine(i);
        if (i != 0) c.Expect("\r", "CR opening the line");
        Require(c.Number(10, 6, "frame number") == i, "frame number", i);
        const unsigned offsets[] = {6, 4, 3, 0, 1, 2};  // year, month, day, hour, min, sec
        for (unsigned j = 0; j < 6; ++j) {
            c.Expect("\t ", "separator");
            const std::uint64_t want = j == 0 ? archive.FrameWord(i, 6) : archive.FrameByte(i, offsets[j]);
            Require(c.Number(10, j == 0 ? 5 : 3, "date field") == want, "date field differs from the archive", i);
        }
        c.Expect("\t ", "separator");
        const std::uint32_t flowBits = archive.FrameWord(i, 8) | (archive.FrameWord(i, 10) << 16);
        CheckFlow(c, flowBits, i);
        for (unsigned j : {12u, 14u, 16u}) {
            c.Expect("\t ", "separator");
            Require(c.Number(16, 4, "hex word") == archive.FrameWord(i, j), "word differs from the archive", i);
        }
        c.Expect("\t ", "separator");
        Require(c.Number(10, 5, "unit") == archive.FrameWord(i, 18), "unit differs from the archive", i);
        c.Expect("  \r\n", "line end");
    }
    c.Expect("\r", "the last line's CR");
    Require(c.AtEnd(), "bytes after the last frame line");

    std::size_t lineFeeds = 0;
    for (char ch : table) lineFeeds += ch == '\n';
    Require(lineFeeds == 2 + FrameCount, "number of lines");
}

std::uint32_t HexWord(std::string_view field, std::uint32_t row) {
    Require(field.size() == 6 && field.substr(0, 2) == "0x", "word is not 0x and four digits", row);
    std::uint32_t v = 0;
    const auto [end, ec] = std::from_chars(field.data() + 2, field.data() + 6, v, 16);
    Require(ec == std::errc() && end == field.data() + 6, "word digits", row);
    return v;
}

void CheckCsv(const std::string& csv, const Archive& archive) {
    const std::uint64_t length = archive.FrameLength();
    const std::uint64_t loaded = std::min<std::uint64_t>(archive.size, flowarc::ArchiveLoadLimit);
    // Frame i's last byte is at L × (i + 2).
    std::uint64_t held = 0;
    while (length != 0 && held < FrameCount && length * (held + 2) < loaded) ++held;
    std::string_view rest(csv);
    Require(rest.substr(0, flowarc::CsvHeader.size()) == flowarc::CsvHeader, "CSV header");
    rest.remove_prefix(flowarc::CsvHeader.size());
    for (std::uint32_t i = 0; i < held; ++i) {
        const std::size_t end = rest.find("\r\n");
        Require(end != std::string_view::npos, "CSV row without CR LF", i);
        std::string_view row = rest.substr(0, end), fields[7];
        rest.remove_prefix(end + 2);
        for (int f = 0; f < 7; ++f) {
            const std::size_t comma = f < 6 ? row.find(',') : row.size();
            Require(comma != std::string_view::npos, "CSV row of fewer than 7 fields", i);
            fields[f] = row.substr(0, comma);
            row.remove_prefix(f < 6 ? comma + 1 : comma);
        }
        Require(row.empty() && fields[6].find(',') == std::string_view::npos, "CSV row of more than 7 fields", i);
        Require(fields[0] == std::to_string(i), "CSV frame number", i);
        Require(fields[1].empty() || fields[1].size() == 19, "CSV timestamp", i);
        const std::uint32_t bits = archive.FrameWord(i, 8) | (archive.FrameWord(i, 10) << 16);
        const float flow = std::bit_cast<float>(bits);
        if (std::isnan(flow)) {
            Require(fields[2] == "nan", "CSV NaN", i);
        } else if (std::isinf(flow)) {
            Require(fields[2] == (flow < 0 ? "-inf" : "inf"), "CSV infinity", i);
        } else {
            float back = 0;
            const auto [at, ec] = std::from_chars(fields[2].data(), fields[2].data() + fields[2].size(), back);
            Require(ec == std::errc() && at == fields[2].data() + fields[2].size() &&
                        std::bit_cast<std::uint32_t>(back) == bits,
                    "CSV flow does not read back as the frame's float", i);
        }
        Require(HexWord(fields[3], i) == archive.FrameWord(i, 12), "CSV high error word", i);
        Require(HexWord(fields[4], i) == archive.FrameWord(i, 14), "CSV low error word", i);
        Require(HexWord(fields[5], i) == archive.FrameWord(i, 16), "CSV state word", i);
        Require(fields[6] == std::to_string(archive.FrameWord(i, 18)), "CSV unit", i);
    }
    Require(rest.empty(), "CSV rows past the frames held");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One converter, and so one image, for the whole run, as in the program.
    static flowarc::ArchiveConverter converter;
    const Archive archive{data, size};
    flowarc::MemoryTableSink sink;
    flowarc::TextTableWriter writer(sink);
    CountingView view;
    converter.ConvertArchiveBytes(std::span<const std::uint8_t>(data, size), writer, view, "memory");

    const bool supported = size >= 19 && data[18] == 'k';
    Require(view.unsupported != supported, "kind test is not byte 18 == 'k'");
    if (!supported) {
        Require(!view.begun && sink.bytes.empty(), "an unsupported archive was exported");
        return 0;
    }
    Require(view.ended, "the export did not end");
    Require(view.reports == FrameCount, "one progress report per frame");
    CheckTable(sink.bytes, archive);

    flowarc::MemoryTableSink csvSink;
    flowarc::CsvWriter csv(csvSink);
    QuietView quiet;
    converter.ConvertArchiveBytes(std::span<const std::uint8_t>(data, size), csv, quiet, "memory.csv",
                                  flowarc::OutputFormat::Csv);
    CheckCsv(csvSink.bytes, archive);
    return 0;
}
