#pragma once

#include <xlsxwriter.h>

#include <cstddef>
#include <cstdint>

#include "archive/archive.h"

namespace flowarc {

// The frame sheet's rows, nearly all of a workbook's bytes, written straight
// into the sheet's temporary file of libxlsxwriter's constant-memory mode as
// the same XML its cell calls write: a call per cell allocates the cell,
// copies its text and formats its XML with fprintf, which took a third of a
// workbook's time. The cells: frame number; date and time as Excel's day
// number, as text before 1900, none when not a real one; flow as a number,
// as text ("+NAN", "-INF") when not finite; the three words as text cells;
// the unit code.
class XlsxFrameRows {
public:
    // Writes out the sheet's rows written so far (its header). The formats
    // are those of the date-time, flow and text cells.
    XlsxFrameRows(lxw_worksheet* sheet, lxw_format* dateTime, lxw_format* flow, lxw_format* text);
    XlsxFrameRows(const XlsxFrameRows&) = delete;
    XlsxFrameRows& operator=(const XlsxFrameRows&) = delete;

    // Frame i as row i + 1 (counted from 0), frames in order from 0. False
    // once the file has refused bytes (errno says why).
    bool Add(std::uint32_t i, const FrameRecord& record);
    // Writes out the rows held and gives the sheet the frames' rows as its
    // dimension; false if the file refused them.
    bool Finish();

private:
    // A cell's opening after its reference, by its value's form and style.
    struct Opening {
        char text[48];
        std::size_t size;
    };
    static Opening MakeOpening(lxw_format* format, bool text);
    bool WriteOut();

    static constexpr std::size_t BufferSize = 64 * 1024;
    // Room for the longest row.
    static constexpr std::size_t RowRoom = 1024;

    lxw_worksheet* sheet_;
    Opening number_, dateTime_, flow_, text_, flowText_;
    bool anyRow_ = false;
    std::uint32_t lastRow_ = 0;
    std::size_t used_ = 0;
    char buffer_[BufferSize];
};

}  // namespace flowarc
