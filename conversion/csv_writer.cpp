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

char* CsvWriter::FormatRow(char* out, std::uint32_t i, const FrameRecord& r) {
    out = digits::Decimal(out, i);
    *out++ = ',';
    // An invalid date and time leave the field empty.
    if (const auto t = FrameTime(r)) out = IsoTimestamp(out, *t);
    *out++ = ',';
    out = CsvFlowText(out, r.izm_flow_v);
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

std::uint32_t CsvWriter::Begin(const ArchiveImage& image, std::uint16_t frameLength) {
    Put(CsvHeader);
    return FramesHeld(image, frameLength);
}

void CsvWriter::WriteFrame(std::uint32_t i, const FrameRecord& record) {
    if (BufferSize - used_ < CsvRowMaxLength) Flush();
    used_ = static_cast<std::size_t>(FormatRow(buffer_.get() + used_, i, record) - buffer_.get());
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
