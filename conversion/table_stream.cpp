#include "table_stream.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace flowarc {

// Reserved text may run past BufferSize by up to MaxReserve bytes.
TextTableStream::TextTableStream(TableSink& sink) : sink_(sink), buffer_(new char[BufferSize + MaxReserve]) {}

TextTableStream::TextTableStream(std::unique_ptr<TableSink> owned)
    : owned_(std::move(owned)), sink_(*owned_), buffer_(new char[BufferSize + MaxReserve]) {}

TextTableStream::~TextTableStream() {
    if (!closed_) Close();
}

void TextTableStream::Flush() {
    if (used_ != 0 && !error_) error_ = sink_.Write(buffer_.get(), used_);
    used_ = 0;
}

// Writes one whole buffer and keeps what reserved text put past it.
void TextTableStream::Drain() {
    if (!error_) error_ = sink_.Write(buffer_.get(), BufferSize);
    used_ -= BufferSize;
    std::memmove(buffer_.get(), buffer_.get() + BufferSize, used_);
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
    if (used_ >= BufferSize) Drain();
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

}  // namespace flowarc
