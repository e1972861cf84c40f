#pragma once

// The table's and the CSV file's texts as their rules state them, built
// apart from the writers' fast paths, for the tests to hold those against.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "archive/archive_summary.h"
#include "output/text_table.h"
#include "text/digits.h"
#include "text/spreadsheet_text.h"
#include "text/time_text.h"

namespace flowarc::reference {

// Bytes as they land in the table's file when handed to a text stream that
// writes every LF as CR LF and changes nothing else.
inline std::string InFile(std::string_view handed) {
    std::string out;
    for (const char c : handed) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The frame line as a text stream is handed it, "  \n\r" at its end: one
// line alone, with no texts kept from frames before. Room for
// FrameLineMaxLength.
inline char* FormatFrameLine(char* out, std::uint32_t i, const FrameRecord& record) {
    out = FrameLineTexts().Fields(out, i, record);
    std::memcpy(out, "  \n\r", 4);
    return out + 4;
}

inline std::string FrameLineInFile(std::uint32_t i, const FrameRecord& record) {
    char line[FrameLineMaxLength];
    return InFile(std::string_view(line, static_cast<std::size_t>(FormatFrameLine(line, i, record) - line)));
}

// A CSV row field by field, CR LF included. Room for CsvRowMaxLength.
inline char* FormatCsvRow(char* out, std::uint32_t i, const FrameRecord& r) {
    out = digits::Decimal(out, i);
    *out++ = ',';
    // An invalid date and time leave the field empty.
    if (const auto t = FrameTime(r)) out = IsoTimestamp(out, *t);
    *out++ = ',';
    out = CsvFlowText(out, r.flow);
    for (const std::uint16_t word : {r.errorHigh, r.errorLow, r.state}) {
        *out++ = ',';
        out = WordText(out, word);
    }
    *out++ = ',';
    out = digits::Decimal(out, r.unit);
    std::memcpy(out, "\r\n", 2);
    return out + 2;
}

}  // namespace flowarc::reference
