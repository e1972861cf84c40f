#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/digits.h"

namespace flowarc {

// What an export's lines share with the line before, kept as text: neighbouring
// frames of a recording mostly share their date and their status words.

// A field's text with its separators, keyed by the values it shows, copied
// whole (32 bytes) while they stay the same.
struct KeptText {
    std::uint64_t key = 0;
    std::uint8_t length = 0;
    bool known = false;
    bool Holds(std::uint64_t k) const { return known && key == k; }
    void Keep(std::uint64_t k, const char* end) {
        key = k;
        length = static_cast<std::uint8_t>(end - text);
        known = true;
    }
    char* CopyTo(char* out) const {
        std::memcpy(out, text, sizeof text);
        return out + length;
    }
    char text[32] = {};
};

// The frame number's text of an export's lines, with the separator that
// follows it. Frames come in order, so the next number is mostly the last
// one's text with one added to its last digit; a carry, or any other number,
// writes it anew. The text stays in one integer rather than bytes: rewriting
// one byte and reading the text back whole would stall every line on the
// store.
template <char... Separator>
class CountedNumberText {
public:
    // Writes 16 bytes at out; returns the end of the number and separator.
    char* Next(char* out, std::uint32_t i) {
        if (std::endian::native == std::endian::little && i == key_ + 1 && last_ < 9) {
            text_ += step_;
            ++last_;
            key_ = i;
            return CopyTo(out);
        }
        return Anew(out, i);
    }

private:
    __extension__ typedef unsigned __int128 Text;
    static_assert(10 + sizeof...(Separator) <= sizeof(Text));

    [[gnu::noinline]] char* Anew(char* out, std::uint32_t i) {
        char text[sizeof(Text)] = {};
        char* end = digits::Decimal(text, i);
        last_ = static_cast<std::uint8_t>(end[-1] - '0');
        step_ = Text{1} << (8 * (end - 1 - text));
        ((*end++ = Separator), ...);
        std::memcpy(&text_, text, sizeof text);
        key_ = i;
        length_ = static_cast<std::uint8_t>(end - text);
        return CopyTo(out);
    }
    char* CopyTo(char* out) const {
        std::memcpy(out, &text_, sizeof text_);
        return out + length_;
    }

    // Wide, so that no number counts on from the last 32-bit one.
    std::uint64_t key_ = 0;
    Text text_ = 0;
    // Adds one to the last digit, whose value is last_ (9 until a text is
    // known: nothing to count on).
    Text step_ = 0;
    std::uint8_t length_ = 0;
    std::uint8_t last_ = 9;
};

}  // namespace flowarc
