#include "output/buffered_stream.h"

#include <algorithm>
#include <cstring>

namespace flowarc {

// Reserved bytes may run past BufferSize by up to MaxReserve.
BufferedStream::BufferedStream(TableSink& sink) : sink_(sink), buffer_(new char[BufferSize + MaxReserve]) {}

BufferedStream::BufferedStream(std::unique_ptr<TableSink> owned)
    : owned_(std::move(owned)), sink_(*owned_), buffer_(new char[BufferSize + MaxReserve]) {}

// Not closed, the stream was abandoned part way (an exception, out of memory
// most likely): its sink is not closed either, so that a staged file removes
// what it holds rather than put a part of an output in place.
BufferedStream::~BufferedStream() = default;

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
