#pragma once

#include <xlsxwriter.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "archive/archive.h"

namespace flowarc {

// The frame sheet's rows, nearly all of a workbook's bytes: the XML
// libxlsxwriter's constant-memory mode writes for the same cells, deflated
// as it is made into the sheet's temporary file, which the patched library
// then packs as it stands (scripts/xlsxwriter-patches). A cell call
// allocates the cell, copies its text and formats its XML with fprintf, a
// third of a workbook's time; the XML itself, 46 MB for a full-size sheet,
// cost as much again written to the temporary file and read back.
// The cells: frame number; date and time as Excel's day number, as text
// before 1900, none when not a real one; flow as a number, as text ("+NAN",
// "-INF") when not finite; the three words as text cells; the unit code.
class XlsxFrameRows {
public:
    static constexpr std::size_t Columns = 7;

    // Writes the header row, texts without XML's special characters in the
    // header format, into the sheet, which must have no rows yet; the other
    // formats are those of the date-time, flow and text cells. Nothing when
    // there is no memory for the deflating.
    static std::unique_ptr<XlsxFrameRows> Open(lxw_worksheet* sheet, const char* const (&header)[Columns],
                                               lxw_format* headerFormat, lxw_format* dateTime, lxw_format* flow,
                                               lxw_format* text);
    ~XlsxFrameRows();
    XlsxFrameRows(const XlsxFrameRows&) = delete;
    XlsxFrameRows& operator=(const XlsxFrameRows&) = delete;

    // Frame i as row i + 1 (counted from 0), frames in order from 0, its
    // number cell the archive's number of the frame (a range's frames keep
    // theirs). False once the file has refused bytes (errno says why).
    bool Add(std::uint32_t i, std::uint32_t number, const FrameRecord& record);
    bool Add(std::uint32_t i, const FrameRecord& record) { return Add(i, i, record); }
    // Writes out the rest and tells the sheet what its file holds: the rows'
    // size and checksum, their dimension; false if the file refused bytes.
    bool Finish();
    // The XML's bytes so far, before deflating.
    std::uint64_t XmlBytes() const { return xmlBytes_ + used_; }

private:
    // A cell's opening after its reference, by its value's form and style.
    struct Opening {
        char text[48];
        std::size_t size;
    };
    static Opening MakeOpening(lxw_format* format, bool text);
    explicit XlsxFrameRows(lxw_worksheet* sheet) : sheet_(sheet) {}
    bool WriteOut(int flush);

    static constexpr std::size_t BufferSize = 64 * 1024;
    // Room for the longest row.
    static constexpr std::size_t RowRoom = 1024;

    lxw_worksheet* sheet_;
    Opening number_{}, dateTime_{}, flow_{}, text_{}, flowText_{};
    std::uint32_t lastRow_ = 0;
    std::size_t used_ = 0;
    std::uint64_t xmlBytes_ = 0;
    uLong crc_ = 0;
    z_stream stream_{};
    bool streaming_ = false;
    std::size_t deflated_ = 0;
    char buffer_[BufferSize];
    unsigned char out_[BufferSize];
};

}  // namespace flowarc
