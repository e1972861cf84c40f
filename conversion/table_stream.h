#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_io.h"

namespace flowarc {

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
    // Room for up to MaxReserve bytes that reach the file as they are, past
    // the LF translation: for text already in its final form. Commit(end)
    // then keeps the bytes up to end. nullptr once the stream has failed.
    static constexpr std::size_t MaxReserve = 256;
    char* Reserve() {
        if (used_ >= BufferSize) Drain();
        return error_ ? nullptr : buffer_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }
    // Flushes and closes the sink; returns the first error of the stream's life.
    std::optional<FileError> Close();
    bool Failed() const { return error_.has_value(); }

private:
    void Flush();
    void Drain();

    // Every write but the last is this size, so the table's file grows by
    // whole, aligned blocks of the system's cache.
    // Larger buffers cost more in page faults of their own than they save.
    static constexpr std::size_t BufferSize = 1 << 16;
    std::unique_ptr<TableSink> owned_;
    TableSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::optional<FileError> error_;
    bool closed_ = false;
};

}  // namespace flowarc
