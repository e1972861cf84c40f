#include "text_table.h"

#include <bit>
#include <cstring>

#include "digits.h"
#include "flow_text.h"

namespace flowarc {

const std::string_view TableHeaderLine1 =
    "Frame \t Year \t Month \t Day \t Hour \t Min \t Sec \t izm_flow_v \t izm_flow_v_err_hi \t izm_flow_v_err_lo \t "
    "izm_flow_v_state \t izm_flow_v_unit \r\n";

// "Кадр \t Год \t ... \t Единицы \r\n" in Windows-1251, misspelt "Ошибкак" and all:
// stored tables and their readers know the header by these bytes.
const std::string_view TableHeaderLine2 =
    "\xCA\xE0\xE4\xF0 \t \xC3\xEE\xE4 \t \xCC\xE5\xF1\xFF\xF6 \t \xC4\xE5\xED\xFC \t \xD7\xE0\xF1 \t \xCC\xE8\xED\xF3\xF2\xE0 \t \xD1\xE5\xEA\xF3\xED\xE4\xE0 \t \xD0\xE0\xF1\xF5\xEE\xE4 \xEE\xE1\xFA\xE5\xEC\xED\xFB\xE9 \t \xCE\xF8\xE8\xE1\xEA\xE0\xEA \xF1\xF2\xE0\xF0\xF8. \t \xCE\xF8\xE8\xE1\xEA\xE0 \xEC\xEB\xE0\xE4\xF8. \t \xD1\xF2\xE0\xF2\xF3\xF1 \t \xC5\xE4\xE8\xED\xE8\xF6\xFB \r\n";

TextTableStream::TextTableStream(TableSink& sink) : sink_(sink), buffer_(new char[BufferSize]) {}

TextTableStream::TextTableStream(std::unique_ptr<TableSink> owned)
    : owned_(std::move(owned)), sink_(*owned_), buffer_(new char[BufferSize]) {}

TextTableStream::~TextTableStream() {
    if (!closed_) Close();
}

void TextTableStream::Flush() {
    if (used_ != 0 && !error_) error_ = sink_.Write(buffer_.get(), used_);
    used_ = 0;
}

namespace {

// The first LF in [p, end), or end: eight bytes at a time.
const char* FindLf(const char* p, const char* end) {
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t x = word ^ 0x0A0A0A0A0A0A0A0AULL;
        // Sets the top bit of each zero byte of x, and only those: no carry
        // crosses a byte.
        constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
        const std::uint64_t zero = ~(((x & Low7) + Low7) | x | Low7);
        if (zero != 0) {
            if constexpr (std::endian::native == std::endian::little) return p + __builtin_ctzll(zero) / 8;
            return p + __builtin_clzll(zero) / 8;
        }
    }
    while (p != end && *p != '\n') ++p;
    return p;
}

}  // namespace

void TextTableStream::Put(std::string_view text) {
    if (error_) return;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end) {
        // Worst case every byte is an LF and doubles.
        if (BufferSize - used_ < 2) Flush();
        if (error_) return;
        const std::size_t room = (BufferSize - used_) / 2;
        const char* const stop = end - p > static_cast<std::ptrdiff_t>(room) ? p + room : end;
        char* out = buffer_.get() + used_;
        // Up to the first LF the bytes pass unchanged.
        const char* const lf = FindLf(p, stop);
        std::memcpy(out, p, static_cast<std::size_t>(lf - p));
        out += lf - p;
        for (p = lf; p != stop; ++p) {
            if (*p == '\n') *out++ = '\r';
            *out++ = *p;
        }
        used_ = static_cast<std::size_t>(out - buffer_.get());
    }
}

std::optional<FileError> TextTableStream::Close() {
    if (closed_) return error_;
    closed_ = true;
    Flush();
    auto closeError = sink_.Close();
    if (!error_) error_ = std::move(closeError);
    return error_;
}

std::string TextPathFor(const std::string& archivePath) {
    // UTF-8 continuation bytes never equal an ASCII separator, so a plain
    // byte scan is safe.
    const std::size_t at = archivePath.find_last_of(".\\:/");
    if (at != std::string::npos && archivePath[at] == '.') return archivePath.substr(0, at) + ".txt";
    return archivePath + ".txt";
}

namespace {

class FileTableSink final : public TableSink {
public:
    std::optional<FileError> Open(const std::string& path) { return file_.Open(path); }
    std::optional<FileError> Write(const char* data, std::size_t size) override { return file_.Write(data, size); }
    std::optional<FileError> Close() override { return file_.Close(); }

private:
    TableFileWriter file_;
};

using digits::Decimal;
using digits::Hex;
char* Separator(char* out) {
    out[0] = '\t';
    out[1] = ' ';
    return out + 2;
}

}  // namespace

std::unique_ptr<TextTableStream> OpenTextTable(const std::string& path, FileError& error) {
    auto file = std::make_unique<FileTableSink>();
    if (auto failure = file->Open(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    return std::make_unique<TextTableStream>(std::move(file));
}

void WriteTableHeader(TextTableStream& stream) {
    stream.Put(TableHeaderLine1);
    stream.Put(TableHeaderLine2);
}

// "%u\t %u\t %u\t %u\t %u\t %u\t %u\t %f\t %x\t %x\t %x\t %u  \n\r"
char* FormatFrameLine(char* out, std::uint32_t i, const FrameRecord& r) {
    out = Separator(Decimal(out, i));
    out = Separator(Decimal(out, r.Year));
    out = Separator(Decimal(out, r.Month));
    out = Separator(Decimal(out, r.Day));
    out = Separator(Decimal(out, r.Hour));
    out = Separator(Decimal(out, r.Min));
    out = Separator(Decimal(out, r.Sec));
    out = Separator(FormatFlowValue(r.izm_flow_v, out));
    out = Separator(Hex(out, r.izm_flow_v_err_hi));
    out = Separator(Hex(out, r.izm_flow_v_err_lo));
    out = Separator(Hex(out, r.izm_flow_v_state));
    out = Decimal(out, r.izm_flow_v_unit);
    std::memcpy(out, "  \n\r", 4);
    return out + 4;
}

void WriteFrameLine(TextTableStream& stream, std::uint32_t i, const FrameRecord& record) {
    char line[FrameLineMaxLength];
    stream.Put(std::string_view(line, static_cast<std::size_t>(FormatFrameLine(line, i, record) - line)));
}

std::optional<FileError> CloseTextTable(TextTableStream& stream) { return stream.Close(); }

}  // namespace flowarc
