#include "archive/frame_range.h"

#include "archive/archive_summary.h"
#include "text/calendar.h"

namespace flowarc {

namespace {

// A valid time's calendar fields in one number that grows with the time, so
// that a frame is placed without its seconds since 1970; 0 for a frame
// without a valid time (FrameTime's rule).
std::uint64_t CivilKey(std::uint64_t year, unsigned month, unsigned day, unsigned hour, unsigned min, unsigned sec) {
    return year << 40 | std::uint64_t{month} << 32 | std::uint64_t{day} << 24 | hour << 16 | min << 8 | sec;
}

std::uint64_t ValidCivilKey(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned min, unsigned sec) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > static_cast<unsigned>(DaysInMonth(static_cast<int>(year), static_cast<int>(month))) || hour > 23 ||
        min > 59 || sec > 59) {
        return 0;
    }
    return CivilKey(year, month, day, hour, min, sec);
}

// The frames' time fields read where DecodeFrame reads them: the first eight
// bytes of a frame at L × (i + 1) + 1 (hour, minute, second, day, month, a
// byte unread, the year); a shorter frame through DecodeFrame, which reads
// what it holds. Frames in a row nearly always share their date, whose check
// is most of the cost: it is made again only when the date changes.
class FrameKeys {
public:
    FrameKeys(const ArchiveImage& image, std::uint16_t frameLength)
        : image_(image), length_(frameLength), next_(image.LoadedBytes().data() + frameLength + 1) {}

    // Frame i's key, frames asked for in order from 0, each held.
    std::uint64_t Next(std::uint32_t i) {
        // A held frame of eight bytes or more has its time bytes whole.
        if (length_ < 8) return Short(i);
        const std::uint8_t* f = next_;
        next_ += length_;
        // Little-endian whatever the machine; one load where it is one.
        const std::uint64_t raw = std::uint64_t{f[0]} | std::uint64_t{f[1]} << 8 | std::uint64_t{f[2]} << 16 |
                                  std::uint64_t{f[3]} << 24 | std::uint64_t{f[4]} << 32 | std::uint64_t{f[5]} << 40 |
                                  std::uint64_t{f[6]} << 48 | std::uint64_t{f[7]} << 56;
        const std::uint64_t date = raw & 0xffff'00ff'ff00'0000;  // day, month, year
        if (date != date_) {
            date_ = date;
            dateKey_ = ValidCivilKey(static_cast<unsigned>(raw >> 48), f[4], f[3], 0, 0, 0);
        }
        const std::uint64_t hour = raw & 0xff, min = raw >> 8 & 0xff, sec = raw >> 16 & 0xff;
        const bool valid = (dateKey_ != 0) & (hour <= 23) & (min <= 59) & (sec <= 59);
        return valid ? dateKey_ | hour << 16 | min << 8 | sec : 0;
    }

private:
    std::uint64_t Short(std::uint32_t i) const {
        const FrameRecord r = image_.DecodeFrame(i, length_);
        return ValidCivilKey(r.Year, r.Month, r.Day, r.Hour, r.Min, r.Sec);
    }

    const ArchiveImage& image_;
    std::uint16_t length_;
    const std::uint8_t* next_;
    // The last date read, as its bytes in the frame's first eight, and its
    // key at midnight (0 when not a valid date). At first bytes of no valid
    // date, whose key 0 is theirs.
    std::uint64_t date_ = 0xffff'00ff'ff00'0000;
    std::uint64_t dateKey_ = 0;
};

// Of a time inside years 1 to 9999, or the key just before or after them.
std::uint64_t CivilKey(std::int64_t t) {
    constexpr std::int64_t First = -62'135'596'800, Last = 253'402'300'799;
    if (t < First) return 1;
    if (t > Last) return ~std::uint64_t{0};
    const CivilTime c = CivilTimeOf(t);
    return CivilKey(static_cast<std::uint64_t>(c.year), static_cast<unsigned>(c.month), static_cast<unsigned>(c.day),
                    static_cast<unsigned>(c.hour), static_cast<unsigned>(c.min), static_cast<unsigned>(c.sec));
}

}  // namespace

FrameRange SelectFrames(const ArchiveImage& image, std::uint16_t frameLength, TimeWindow window) {
    FrameRange range;
    range.window = window;
    range.held = FramesHeld(image, frameLength);
    const std::uint64_t from = CivilKey(window.from), to = CivilKey(window.to);
    const std::uint64_t span = to > from ? to - from : 0;
    // While every frame so far lies in the window, the numbers are 0 to i − 1
    // and need no memory: a range of every frame never takes any.
    std::uint32_t counted = 0;
    FrameKeys keys(image, frameLength);
    for (std::uint32_t i = 0; i < range.held; ++i) {
        const std::uint64_t key = keys.Next(i);
        // A key of 0, no valid time, lies below every window's start.
        const bool in = key - from < span;
        range.withoutTime += key == 0;
        if (in && counted == i) {
            ++counted;
            continue;
        }
        if (counted == i) {
            range.numbers.reserve(range.held);
            for (std::uint32_t k = 0; k < counted; ++k) range.numbers.push_back(k);
            counted = range.held + 1;  // counting no more
        }
        if (in) range.numbers.push_back(i);
    }
    range.every = counted == range.held;
    return range;
}

void KeepRange(ArchiveImage& image, std::uint16_t frameLength, const FrameRange& range) {
    if (!range.Whole()) image.KeepFrames(frameLength, range.numbers);
}

}  // namespace flowarc
