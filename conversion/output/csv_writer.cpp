#include "output/csv_writer.h"

#include <cstring>

#include "archive/archive_summary.h"
#include "text/digits.h"
#include "text/spreadsheet_text.h"
#include "text/time_text.h"

namespace flowarc {

const std::string_view CsvHeader =
    "frame,timestamp,izm_flow_v,izm_flow_v_err_hi,izm_flow_v_err_lo,izm_flow_v_state,izm_flow_v_unit\r\n";

CsvWriter::CsvWriter(TableSink& sink) : stream_(sink) {}

CsvWriter::CsvWriter(std::unique_ptr<TableSink> sink) : stream_(std::move(sink)) {}

namespace {

// ",0x….,0x….,0x….,unit\r\n": the row from its flow on.
char* WordsToRowEnd(char* out, const FrameRecord& r) {
    *out++ = ',';
    out = WordText(out, r.errorHigh);
    *out++ = ',';
    out = WordText(out, r.errorLow);
    *out++ = ',';
    out = WordText(out, r.state);
    *out++ = ',';
    out = digits::Decimal(out, r.unit);
    out[0] = '\r';
    out[1] = '\n';
    return out + 2;
}

// The longest row: ten digits of the frame number, the timestamp, the
// longest flow text, the three words, five digits of the unit, six commas
// and CR LF; and the kept texts copied whole: the words' 32 bytes after at
// most 10 + 1 + 19 + 1 + 16 of the row.
static_assert(10 + IsoTimestampLength + CsvFlowTextMaxLength + 3 * WordTextLength + 5 + 6 + 2 <=
              CsvRowMaxLength);
static_assert(10 + 1 + IsoTimestampLength + 1 + CsvFlowTextMaxLength + 32 <= CsvRowMaxLength);
static_assert(CsvRowMaxLength <= BufferedStream::MaxReserve);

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
    out = CsvFlowText(out, r.flow);
    const std::uint64_t words = r.errorHigh | (std::uint64_t{r.errorLow} << 16) |
                                (std::uint64_t{r.state} << 32) | (std::uint64_t{r.unit} << 48);
    if (!words_.Holds(words)) words_.Keep(words, WordsToRowEnd(words_.text, r));
    return words_.CopyTo(out);
}

std::uint32_t CsvWriter::Begin(const ArchiveImage& image, std::uint16_t frameLength) {
    stream_.Put(CsvHeader);
    return FramesHeld(image, frameLength);
}

void CsvWriter::WriteFrame(std::uint32_t i, const FrameRecord& record) {
    const std::uint32_t number = numbers_.empty() ? i : numbers_[i];
    if (char* out = stream_.Reserve()) stream_.Commit(texts_.Row(out, number, record));
}

std::optional<FileError> CsvWriter::Finish() { return stream_.Close(); }

}  // namespace flowarc
