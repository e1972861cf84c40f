#include "output/text_table.h"

#include <cstring>

#include "text/digits.h"
#include "text/flow_text.h"
#include "platform/staged_file.h"

namespace flowarc {

const std::string_view TableHeaderLine1 =
    "Frame \t Year \t Month \t Day \t Hour \t Min \t Sec \t izm_flow_v \t izm_flow_v_err_hi \t izm_flow_v_err_lo \t "
    "izm_flow_v_state \t izm_flow_v_unit \r\r\n";

// "Кадр \t Год \t ... \t Единицы \r\n" in Windows-1251, misspelt "Ошибкак" and all:
// stored tables and their readers know the header by these bytes.
const std::string_view TableHeaderLine2 =
    "\xCA\xE0\xE4\xF0 \t \xC3\xEE\xE4 \t \xCC\xE5\xF1\xFF\xF6 \t \xC4\xE5\xED\xFC \t \xD7\xE0\xF1 \t \xCC\xE8\xED\xF3\xF2\xE0 \t \xD1\xE5\xEA\xF3\xED\xE4\xE0 \t \xD0\xE0\xF1\xF5\xEE\xE4 \xEE\xE1\xFA\xE5\xEC\xED\xFB\xE9 \t \xCE\xF8\xE8\xE1\xEA\xE0\xEA \xF1\xF2\xE0\xF0\xF8. \t \xCE\xF8\xE8\xE1\xEA\xE0 \xEC\xEB\xE0\xE4\xF8. \t \xD1\xF2\xE0\xF2\xF3\xF1 \t \xC5\xE4\xE8\xED\xE8\xF6\xFB \r\r\n";

namespace {

using digits::Decimal;
using digits::Hex;
char* Separator(char* out) {
    out[0] = '\t';
    out[1] = ' ';
    return out + 2;
}

// Fixed-size copies of the kept texts: each ends within the line's room.
constexpr std::size_t KeptText = 32;
// The longest line as it lands in the file: ten digits of the frame number,
// five of the year, three of each byte, the longest flow text, four hex
// digits of each word, five of the unit, eleven separators and the end; and
// the last kept text, copied whole after at most 88 bytes.
static_assert(10 + 5 + 5 * 3 + FlowTextMaxLength + 3 * 4 + 5 + 11 * 2 + 5 <= FrameLineMaxLength);
static_assert(10 + 5 + 5 * 3 + FlowTextMaxLength + 8 * 2 + KeptText <= FrameLineMaxLength);

}  // namespace

// "%u\t %u\t %u\t %u\t %u\t %u\t %u\t %f\t %x\t %x\t %x\t %u": the line up
// to its end.
char* FrameLineTexts::Fields(char* out, std::uint32_t i, const FrameRecord& r) {
    out = number_.Next(out, i);
    const std::uint64_t date = r.Year | (std::uint64_t{r.Month} << 16) | (std::uint64_t{r.Day} << 24) |
                               (std::uint64_t{r.Hour} << 32) | (std::uint64_t{r.Min} << 40);
    if (!date_.Holds(date)) {
        char* end = Separator(Decimal(date_.text, r.Year));
        end = Separator(Decimal(end, r.Month));
        end = Separator(Decimal(end, r.Day));
        end = Separator(Decimal(end, r.Hour));
        end = Separator(Decimal(end, r.Min));
        date_.Keep(date, end);
    }
    out = date_.CopyTo(out);
    out = Separator(Decimal(out, r.Sec));
    out = FormatFlowValue(r.flow, out);
    const std::uint64_t words = r.errorHigh | (std::uint64_t{r.errorLow} << 16) |
                                (std::uint64_t{r.state} << 32) | (std::uint64_t{r.unit} << 48);
    if (!words_.Holds(words)) {
        char* end = Hex(Separator(words_.text), r.errorHigh);
        end = Hex(Separator(end), r.errorLow);
        end = Hex(Separator(end), r.state);
        end = Decimal(Separator(end), r.unit);
        words_.Keep(words, end);
    }
    return words_.CopyTo(out);
}

std::unique_ptr<BufferedStream> OpenTextTable(const std::string& path, FileError& error) {
    auto file = std::make_unique<StagedFile>();
    if (auto failure = file->Create(path)) {
        error = std::move(*failure);
        return nullptr;
    }
    return std::make_unique<BufferedStream>(std::move(file));
}

void WriteTableHeader(BufferedStream& stream) {
    stream.Put(TableHeaderLine1);
    stream.Put(TableHeaderLine2);
}

// Straight into the stream's buffer. The line ends in two spaces and CR LF
// CR: the bytes stored tables and their readers know.
void WriteFrameLine(BufferedStream& stream, std::uint32_t i, const FrameRecord& record) {
    FrameLineTexts texts;
    WriteFrameLine(stream, texts, i, record);
}

void WriteFrameLine(BufferedStream& stream, FrameLineTexts& texts, std::uint32_t i, const FrameRecord& record) {
    static_assert(FrameLineMaxLength <= BufferedStream::MaxReserve);
    char* out = stream.Reserve();
    if (!out) return;
    out = texts.Fields(out, i, record);
    std::memcpy(out, "  \r\n\r", 5);
    stream.Commit(out + 5);
}

std::optional<FileError> CloseTextTable(BufferedStream& stream) { return stream.Close(); }

TextTableWriter::TextTableWriter(TableSink& sink) : stream_(std::make_unique<BufferedStream>(sink)) {}

TextTableWriter::TextTableWriter(std::unique_ptr<BufferedStream> stream) : stream_(std::move(stream)) {}

std::uint32_t TextTableWriter::Begin(const ArchiveImage&, std::uint16_t) {
    WriteTableHeader(*stream_);
    return FrameCount;
}

void TextTableWriter::WriteFrame(std::uint32_t i, const FrameRecord& record) {
    WriteFrameLine(*stream_, texts_, i, record);
}

}  // namespace flowarc
