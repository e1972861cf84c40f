#include "output/buffered_stream.h"

#include <algorithm>
#include <cstring>

namespace flowarc {

// Reserved bytes may run past BufferSize by up to MaxReserve.
BufferedStream::BufferedStream(TableSink& sink) : sink_(sink), buffer_(new char[BufferSize + MaxReserve]) {}

BufferedStream::BufferedStream(std::unique_ptr<TableSink> owned)
    : owned_(std::move(owned)), sink_(*owned_), buffer_(new char[BufferSize + MaxReserve]) {}

// A sink of its own is left to its destructor, not closed: a staged file
// abandoned part way is discarded, never committed cut short.
BufferedStream::~BufferedStream() {
    if (!closed_ && !owned_) Close();
}

// Writes one whole buffer and keeps what reserved bytes put past it.
void BufferedStream::Drain() {
    if (!error_) error_ = sink_.Write(buffer_.get(), BufferSize);
    used_ -= BufferSize;
    std::memmove(buffer_.get(), buffer_.get() + BufferSize, used_);
}

void BufferedStream::Put(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ >= BufferSize) Drain();
        if (error_) return;
        const std::size_t n = std::min(bytes.size(), BufferSize - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

std::optional<FileError> BufferedStream::Close() {
    if (closed_) return error_;
    closed_ = true;
    if (used_ != 0 && !error_) error_ = sink_.Write(buffer_.get(), used_);
    used_ = 0;
    // A sink whose write failed is left to its owner, not closed: a staged
    // file then never replaces the previous one.
    if (!error_) error_ = sink_.Close();
    return error_;
}

}  // namespace flowarc
