#include "csv_writer.h"

#include <cstring>

#include "archive_summary.h"
#include "digits.h"
#include "spreadsheet_text.h"

namespace flowarc {

const std::string_view CsvHeader =
    "frame,timestamp,izm_flow_v,izm_flow_v_err_hi,izm_flow_v_err_lo,izm_flow_v_state,izm_flow_v_unit\r\n";

CsvWriter::CsvWriter(TableSink& sink) : sink_(sink), buffer_(std::make_unique<char[]>(BufferSize)) {}

CsvWriter::CsvWriter(std::unique_ptr<TableSink> sink)
    : owned_(std::move(sink)), sink_(*owned_), buffer_(std::make_unique<char[]>(BufferSize)) {}

namespace {

// ",0x….,0x….,0x….,unit\r\n": the row from its flow on.
char* WordsToRowEnd(char* out, const FrameRecord& r) {
    *out++ = ',';
    out = WordText(out, r.izm_flow_v_err_hi);
    *out++ = ',';
    out = WordText(out, r.izm_flow_v_err_lo);
    *out++ = ',';
    out = WordText(out, r.izm_flow_v_state);
    *out++ = ',';
    out = digits::Decimal(out, r.izm_flow_v_unit);
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}

}  // namespace

char* CsvWriter::FormatRow(char* out, std::uint32_t i, const FrameRecord& r) {
    out = digits::Decimal(out, i);
    *out++ = ',';
    // An invalid date and time leave the field empty.
    if (const auto t = FrameTime(r)) out = IsoTimestamp(out, *t);
    *out++ = ',';
    out = CsvFlowText(out, r.izm_flow_v);
    return WordsToRowEnd(out, r);
}

namespace {

// The longest row: ten digits of the frame number, the timestamp, the
// longest flow text, the three words, five digits of the unit, six commas
// and CR LF; and the kept texts copied whole: the words' 32 bytes after at
// most 10 + 1 + 19 + 1 + 16 of the row.
static_assert(10 + IsoTimestampLength + CsvFlowTextMaxLength + 3 * WordTextLength + 5 + 6 + 2 <=
              CsvWriter::CsvRowMaxLength);
static_assert(10 + 1 + IsoTimestampLength + 1 + CsvFlowTextMaxLength + 32 <= CsvWriter::CsvRowMaxLength);

}  // namespace

char* CsvRowTexts::Row(char* out, std::uint32_t i, const FrameRecord& r) {
    out = number_.Next(out, i);
    const std::uint64_t hour = r.Year | (std::uint64_t{r.Month} << 16) | (std::uint64_t{r.Day} << 24) |
                               (std::uint64_t{r.Hour} << 32);
    if (hour != hour_.key || !hour_.known) {
        // The date and hour are checked once an hour, the minute and second
        // on each row.
        FrameRecord start = r;
        start.Min = 0;
        start.Sec = 0;
        const auto t = FrameTime(start);
        hour_.valid = t.has_value();
        if (t) {
            char iso[IsoTimestampLength];
            IsoTimestamp(iso, *t);
            std::memcpy(hour_.text, iso, 14);
        }
        hour_.key = hour;
        hour_.known = true;
    }
    // An invalid date and time leave the field empty.
    if (hour_.valid && r.Min <= 59 && r.Sec <= 59) {
        std::memcpy(out, hour_.text, sizeof hour_.text);
        digits::PutPair(out + 14, r.Min);
        out[16] = ':';
        digits::PutPair(out + 17, r.Sec);
        out += IsoTimestampLength;
    }
    *out++ = ',';
    out = CsvFlowText(out, r.izm_flow_v);
    const std::uint64_t words = r.izm_flow_v_err_hi | (std::uint64_t{r.izm_flow_v_err_lo} << 16) |
                                (std::uint64_t{r.izm_flow_v_state} << 32) | (std::uint64_t{r.izm_flow_v_unit} << 48);
    if (!words_.Holds(words)) words_.Keep(words, WordsToRowEnd(words_.text, r));
    return words_.CopyTo(out);
}

std::uint32_t CsvWriter::Begin(const ArchiveImage& image, std::uint16_t frameLength) {
    Put(CsvHeader);
    return FramesHeld(image, frameLength);
}

void CsvWriter::WriteFrame(std::uint32_t i, const FrameRecord& record) {
    if (BufferSize - used_ < CsvRowMaxLength) Flush();
    used_ = static_cast<std::size_t>(texts_.Row(buffer_.get() + used_, i, record) - buffer_.get());
}

void CsvWriter::Put(std::string_view text) {
    if (BufferSize - used_ < text.size()) Flush();
    std::memcpy(buffer_.get() + used_, text.data(), text.size());
    used_ += text.size();
}

void CsvWriter::Flush() {
    if (!error_ && used_ > 0) error_ = sink_.Write(buffer_.get(), used_);
    used_ = 0;
}

std::optional<FileError> CsvWriter::Finish() {
    Flush();
    // A sink that failed is not closed: a staged file then never replaces
    // the previous one, and is removed with the writer.
    if (!error_) error_ = sink_.Close();
    return error_;
}

}  // namespace flowarc
