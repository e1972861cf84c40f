#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "archive.h"
#include "file_io.h"

namespace flowarc {

// Header lines as handed to the stream; line 2 is Windows-1251.
extern const std::string_view TableHeaderLine1;
extern const std::string_view TableHeaderLine2;

// Where the table's bytes go: a file, or memory for tests and benchmarks.
class TableSink {
public:
    virtual ~TableSink() = default;
    virtual std::optional<FileError> Write(const char* data, std::size_t size) = 0;
    virtual std::optional<FileError> Close() { return std::nullopt; }
};

class MemoryTableSink final : public TableSink {
public:
    std::optional<FileError> Write(const char* data, std::size_t size) override {
        bytes.append(data, size);
        return std::nullopt;
    }
    std::string bytes;
};

// The table's text stream: every LF handed to it is written as CR LF, nothing
// else changes. Buffered; the first failed write is kept and later writes are
// dropped.
class TextTableStream {
public:
    explicit TextTableStream(TableSink& sink);
    explicit TextTableStream(std::unique_ptr<TableSink> owned);
    TextTableStream(const TextTableStream&) = delete;
    TextTableStream& operator=(const TextTableStream&) = delete;
    ~TextTableStream();

    void Put(std::string_view text);
    // Flushes and closes the sink; returns the first error of the stream's life.
    std::optional<FileError> Close();
    bool Failed() const { return error_.has_value(); }

private:
    void Flush();

    static constexpr std::size_t BufferSize = 1 << 16;
    std::unique_ptr<TableSink> owned_;
    TableSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::optional<FileError> error_;
    bool closed_ = false;
};

// ChangeFileExt(path, ".txt"), with '/' a separator as well as '\' and ':'.
std::string TextPathFor(const std::string& archivePath);

// Creates or truncates the file; on failure returns no stream and says why.
std::unique_ptr<TextTableStream> OpenTextTable(const std::string& path, FileError& error);
void WriteTableHeader(TextTableStream& stream);
void WriteFrameLine(TextTableStream& stream, std::uint32_t i, const FrameRecord& record);
std::optional<FileError> CloseTextTable(TextTableStream& stream);

// The frame line as handed to the stream (before LF → CR LF), for callers
// that need its text alone. Returns the end; room for FrameLineMaxLength.
inline constexpr std::size_t FrameLineMaxLength = 160;
char* FormatFrameLine(char* out, std::uint32_t i, const FrameRecord& record);

}  // namespace flowarc
