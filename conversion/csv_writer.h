#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "output.h"
#include "table_stream.h"

namespace flowarc {

// The CSV file's header row, CR LF included.
extern const std::string_view CsvHeader;

// The frames an archive holds as CSV for scripts: UTF-8 without a byte-order
// mark, RFC 4180 (comma, CR LF), one header row, then one row a frame.
// Nothing in a row needs quoting.
class CsvWriter final : public OutputWriter {
public:
    // Into a sink the caller keeps (tests, benchmarks).
    explicit CsvWriter(TableSink& sink);
    // Into a sink it owns, closed (for a file: committed) by Finish.
    explicit CsvWriter(std::unique_ptr<TableSink> sink);

    std::uint32_t Begin(const ArchiveImage& image, std::uint16_t frameLength) override;
    void WriteFrame(std::uint32_t i, const FrameRecord& record) override;
    bool Failed() const override { return error_.has_value(); }
    std::optional<FileError> Finish() override;

    // One row as written, CR LF included. Returns the end; room for CsvRowMaxLength.
    static constexpr std::size_t CsvRowMaxLength = 96;
    static char* FormatRow(char* out, std::uint32_t i, const FrameRecord& record);

private:
    void Put(std::string_view text);
    void Flush();

    static constexpr std::size_t BufferSize = 1 << 16;
    std::unique_ptr<TableSink> owned_;
    TableSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::optional<FileError> error_;
};

}  // namespace flowarc
