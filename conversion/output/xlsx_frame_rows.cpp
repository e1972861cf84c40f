#include "output/xlsx_frame_rows.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "archive/archive_summary.h"
#include "output/xlsx_writer.h"
#include "text/digits.h"
#include "text/flow_text.h"
#include "text/spreadsheet_text.h"
#include "text/time_text.h"

extern "C" {
#include <xlsxwriter/third_party/emyg_dtoa.h>
}

namespace flowarc {

namespace {

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// libxlsxwriter's own number text (its lxw_sprintf_dbl), so the cells' bytes
// stay the ones its cell calls wrote.
char* NumberText(char* out, double value) {
    emyg_dtoa(value, out);
    return out + std::strlen(out);
}

constexpr std::string_view NumberEnd = "</v></c>";
constexpr lxw_col_t LastColumn = XlsxFrameRows::Columns - 1;
constexpr std::string_view TextEnd = "</t></is></c>";

}  // namespace

XlsxFrameRows::Opening XlsxFrameRows::MakeOpening(lxw_format* format, bool text) {
    Opening opening{};
    char* out = opening.text;
    *out++ = '"';
    if (const int style = format ? lxw_format_get_xf_index(format) : 0) {
        out = Put(out, " s=\"");
        out = digits::Decimal(out, static_cast<std::uint32_t>(style));
        *out++ = '"';
    }
    out = Put(out, text ? std::string_view(" t=\"inlineStr\"><is><t>") : std::string_view("><v>"));
    opening.size = static_cast<std::size_t>(out - opening.text);
    return opening;
}

std::unique_ptr<XlsxFrameRows> XlsxFrameRows::Open(lxw_worksheet* sheet, const char* const (&header)[Columns],
                                                   lxw_format* headerFormat, lxw_format* dateTime,
                                                   lxw_format* flow, lxw_format* text) {
    std::unique_ptr<XlsxFrameRows> rows(new XlsxFrameRows(sheet));
    // Raw deflate at the level the library packs with.
    if (deflateInit2(&rows->stream_, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return nullptr;
    }
    rows->streaming_ = true;
    rows->crc_ = crc32(0L, Z_NULL, 0);
    rows->number_ = MakeOpening(nullptr, false);
    rows->dateTime_ = MakeOpening(dateTime, false);
    rows->flow_ = MakeOpening(flow, false);
    rows->text_ = MakeOpening(text, true);
    rows->flowText_ = MakeOpening(nullptr, true);

    const Opening bold = MakeOpening(headerFormat, true);
    char* out = Put(rows->buffer_, "<row r=\"1\">");
    for (std::size_t c = 0; c < Columns; ++c) {
        out = Put(out, "<c r=\"");
        *out++ = static_cast<char>('A' + c);
        out = Put(out, "1");
        out = Put(out, std::string_view(bold.text, bold.size));
        out = Put(Put(out, header[c]), TextEnd);
    }
    out = Put(out, "</row>");
    rows->used_ = static_cast<std::size_t>(out - rows->buffer_);
    return rows;
}

XlsxFrameRows::~XlsxFrameRows() {
    if (streaming_) deflateEnd(&stream_);
}

bool XlsxFrameRows::Add(std::uint32_t i, std::uint32_t number, const FrameRecord& r) {
    if (BufferSize - used_ < RowRoom && !WriteOut(Z_NO_FLUSH)) return false;
    const std::uint32_t row = i + 1;
    char rowDigits[10];
    const std::string_view rowText(rowDigits,
                                   static_cast<std::size_t>(digits::Decimal(rowDigits, row + 1) - rowDigits));
    char* out = buffer_ + used_;
    auto open = [&](char column, const Opening& opening) {
        out = Put(out, "<c r=\"");
        *out++ = column;
        out = Put(out, rowText);
        out = Put(out, std::string_view(opening.text, opening.size));
    };

    out = Put(out, "<row r=\"");
    out = Put(out, rowText);
    out = Put(out, "\">");
    open('A', number_);
    out = Put(digits::Decimal(out, number), NumberEnd);
    if (const auto t = FrameTime(r)) {
        if (const auto serial = ExcelSerial(*t)) {
            open('B', dateTime_);
            out = Put(NumberText(out, *serial), NumberEnd);
        } else {
            open('B', text_);
            out = Put(DateTimeText(out, *t), TextEnd);
        }
    }
    if (std::isfinite(r.flow)) {
        open('C', flow_);
        out = Put(NumberText(out, r.flow), NumberEnd);
    } else {
        open('C', flowText_);
        out = Put(FormatFlowValue(r.flow, out), TextEnd);
    }
    open('D', text_);
    out = Put(WordText(out, r.errorHigh), TextEnd);
    open('E', text_);
    out = Put(WordText(out, r.errorLow), TextEnd);
    open('F', text_);
    out = Put(WordText(out, r.state), TextEnd);
    open('G', number_);
    out = Put(digits::Decimal(out, r.unit), NumberEnd);
    out = Put(out, "</row>");

    used_ = static_cast<std::size_t>(out - buffer_);
    lastRow_ = row;
    return true;
}

bool XlsxFrameRows::WriteOut(int flush) {
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer_), static_cast<uInt>(used_));
    xmlBytes_ += used_;
    stream_.next_in = reinterpret_cast<Bytef*>(buffer_);
    stream_.avail_in = static_cast<uInt>(used_);
    used_ = 0;
    do {
        stream_.next_out = out_ + deflated_;
        stream_.avail_out = static_cast<uInt>(BufferSize - deflated_);
        deflate(&stream_, flush);
        deflated_ = BufferSize - stream_.avail_out;
        if (deflated_ == BufferSize || (flush != Z_NO_FLUSH && stream_.avail_out != 0)) {
            errno = 0;
            if (std::fwrite(out_, 1, deflated_, sheet_->optimize_tmpfile) != deflated_) return false;
            deflated_ = 0;
        }
    } while (stream_.avail_out == 0);
    return true;
}

bool XlsxFrameRows::Finish() {
    // The deflated rows end on a byte boundary, not the stream's end: the
    // library deflates the rest of the sheet's XML after them.
    if (!WriteOut(Z_SYNC_FLUSH)) return false;
    // What the cell calls would have kept: the dimension the sheet's XML
    // names, and rows already written out refused to later cell calls.
    if (sheet_->dim_rowmin > 0) sheet_->dim_rowmin = 0;
    if (sheet_->dim_rowmax < lastRow_) sheet_->dim_rowmax = lastRow_;
    if (sheet_->dim_colmin > 0) sheet_->dim_colmin = 0;
    if (sheet_->dim_colmax < LastColumn) sheet_->dim_colmax = LastColumn;
    sheet_->optimize_row->row_num = lastRow_ + 1;
    sheet_->optimize_rows_deflated = 1;
    sheet_->optimize_rows_size = xmlBytes_;
    sheet_->optimize_rows_crc = static_cast<std::uint32_t>(crc_);
    return true;
}

}  // namespace flowarc
