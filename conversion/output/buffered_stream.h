#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/sink.h"

namespace flowarc {

// An output's bytes on their way to its sink, as they land in the file.
// Buffered; the first failed write is kept and later writes are dropped.
class BufferedStream {
public:
    explicit BufferedStream(TableSink& sink);
    explicit BufferedStream(std::unique_ptr<TableSink> owned);
    BufferedStream(const BufferedStream&) = delete;
    BufferedStream& operator=(const BufferedStream&) = delete;
    ~BufferedStream();

    void Put(std::string_view bytes);
    // Room for up to MaxReserve bytes at the end of what is written; Commit(end)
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
    void Drain();

    // Every write but the last is this size, so the file grows by whole,
    // aligned blocks of the system's cache. Larger buffers cost more in page
    // faults of their own than they save.
    static constexpr std::size_t BufferSize = 1 << 16;
    std::unique_ptr<TableSink> owned_;
    TableSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::optional<FileError> error_;
    bool closed_ = false;
};

}  // namespace flowarc
