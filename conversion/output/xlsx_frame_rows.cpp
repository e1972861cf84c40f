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
constexpr lxw_col_t LastColumn = 6;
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

XlsxFrameRows::XlsxFrameRows(lxw_worksheet* sheet, lxw_format* dateTime, lxw_format* flow, lxw_format* text)
    : sheet_(sheet) {
    lxw_worksheet_write_single_row(sheet_);
    number_ = MakeOpening(nullptr, false);
    dateTime_ = MakeOpening(dateTime, false);
    flow_ = MakeOpening(flow, false);
    text_ = MakeOpening(text, true);
    flowText_ = MakeOpening(nullptr, true);
}

bool XlsxFrameRows::Add(std::uint32_t i, const FrameRecord& r) {
    if (BufferSize - used_ < RowRoom && !WriteOut()) return false;
    const std::uint32_t row = i + 1;
    char number[10];
    const std::string_view rowText(number, static_cast<std::size_t>(digits::Decimal(number, row + 1) - number));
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
    out = Put(digits::Decimal(out, i), NumberEnd);
    if (const auto t = FrameTime(r)) {
        if (const auto serial = ExcelSerial(*t)) {
            open('B', dateTime_);
            out = Put(NumberText(out, *serial), NumberEnd);
        } else {
            open('B', text_);
            out = Put(DateTimeText(out, *t), TextEnd);
        }
    }
    if (std::isfinite(r.izm_flow_v)) {
        open('C', flow_);
        out = Put(NumberText(out, r.izm_flow_v), NumberEnd);
    } else {
        open('C', flowText_);
        out = Put(FormatFlowValue(r.izm_flow_v, out), TextEnd);
    }
    open('D', text_);
    out = Put(WordText(out, r.izm_flow_v_err_hi), TextEnd);
    open('E', text_);
    out = Put(WordText(out, r.izm_flow_v_err_lo), TextEnd);
    open('F', text_);
    out = Put(WordText(out, r.izm_flow_v_state), TextEnd);
    open('G', number_);
    out = Put(digits::Decimal(out, r.izm_flow_v_unit), NumberEnd);
    out = Put(out, "</row>");

    used_ = static_cast<std::size_t>(out - buffer_);
    anyRow_ = true;
    lastRow_ = row;
    return true;
}

bool XlsxFrameRows::WriteOut() {
    errno = 0;
    const std::size_t written = std::fwrite(buffer_, 1, used_, sheet_->optimize_tmpfile);
    const bool whole = written == used_;
    used_ = 0;
    return whole;
}

bool XlsxFrameRows::Finish() {
    if (!WriteOut()) return false;
    if (!anyRow_) return true;
    // What the cell calls would have kept: the dimension the sheet's XML
    // names, and rows already written out refused to later cell calls.
    if (sheet_->dim_rowmin > 1) sheet_->dim_rowmin = 1;
    if (sheet_->dim_rowmax < lastRow_) sheet_->dim_rowmax = lastRow_;
    if (sheet_->dim_colmin > 0) sheet_->dim_colmin = 0;
    if (sheet_->dim_colmax < LastColumn) sheet_->dim_colmax = LastColumn;
    sheet_->optimize_row->row_num = lastRow_ + 1;
    return true;
}

}  // namespace flowarc
