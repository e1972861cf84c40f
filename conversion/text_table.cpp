#include "text_table.h"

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

std::string TextPathFor(const std::string& archivePath) { return OutputPathFor(archivePath, ".txt"); }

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

TextTableWriter::TextTableWriter(TableSink& sink) : stream_(std::make_unique<TextTableStream>(sink)) {}

TextTableWriter::TextTableWriter(std::unique_ptr<TextTableStream> stream) : stream_(std::move(stream)) {}

std::uint32_t TextTableWriter::Begin(const ArchiveImage&, std::uint16_t) {
    WriteTableHeader(*stream_);
    return FrameCount;
}

void TextTableWriter::WriteFrame(std::uint32_t i, const FrameRecord& record) { WriteFrameLine(*stream_, i, record); }

}  // namespace flowarc
