#pragma once

// What the passes over a whole archive in time order share: a frame's time,
// flow and words read where they lie in the image, and the count of its
// steps for their median.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_summary.h"

namespace flowarc {

// A frame as such a pass takes it: its four words as they lie in the frame,
// the error words first, each little-endian.
struct TakenFrame {
    std::int64_t time = 0;
    float flow = 0;
    std::uint64_t words = 0;

    std::uint16_t Unit() const { return static_cast<std::uint16_t>(words >> 48); }
    bool Error() const { return (words & 0xFFFF'FFFF) != 0; }
};

inline std::uint64_t PackedWords(std::uint16_t errorHigh, std::uint16_t errorLow, std::uint16_t state,
                                 std::uint16_t unit) {
    return std::uint64_t{errorHigh} | std::uint64_t{errorLow} << 16 | std::uint64_t{state} << 32 |
           std::uint64_t{unit} << 48;
}

// Little-endian bytes as one load where the processor is little-endian.
template <class Word>
Word LittleEndian(const std::uint8_t* p) {
    Word w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (std::size_t b = 0; b < sizeof w; ++b) w |= static_cast<Word>(Word{p[b]} << (8 * b));
    }
    return w;
}

// Frames [0, FramesHeld) read in place, the date's day worked out only when
// the date changes: as DecodeFrame and FrameTime give them.
class FramesInPlace {
public:
    // The shortest frame whose every field a held frame has in the loaded bytes.
    static constexpr std::uint16_t MinFrameLength = 20;
    // As the archive holds them: their times not known to be in order.
    static constexpr bool InTimeOrder = false;

    // frameLength ≥ MinFrameLength.
    FramesInPlace(const ArchiveImage& image, std::uint16_t frameLength)
        : bytes_(image.LoadedBytes().data()), frameLength_(frameLength) {}

    enum class Taking { Taken, NoTime, OtherDate };

    // Frame i when its date is the one last worked out, else OtherDate and
    // no frame: with no call, a loop of it can keep its sums in registers
    // (a call would have them saved and loaded around it).
    Taking TakeOnSameDate(std::size_t i, TakenFrame& frame) const {
        const std::uint8_t* const f = bytes_ + std::size_t{frameLength_} * (i + 1) + 1;
        const auto clockAndDate = LittleEndian<std::uint64_t>(f);
        // Day, month and year; byte 5 is no field.
        if ((clockAndDate & 0xFFFF'00FF'FF00'0000) != date_) return Taking::OtherDate;
        // Hour ≤ 23, minute and second ≤ 59, in one test: a byte below 128
        // gains its top bit from 104 (68) exactly when it is past 23 (59).
        const auto clock = static_cast<std::uint32_t>(clockAndDate & 0xFF'FFFF);
        if (((clock | (clock + 0x44'4468)) & 0x80'8080) != 0) return Taking::NoTime;
        frame.time = dayStart_ + (clock & 0xFF) * 3600 + (clock >> 8 & 0xFF) * 60 + (clock >> 16);
        frame.flow = std::bit_cast<float>(LittleEndian<std::uint32_t>(f + 8));
        frame.words = LittleEndian<std::uint64_t>(f + 12);
        return Taking::Taken;
    }

    // False when frame i's time is not valid.
    bool Take(std::size_t i, TakenFrame& frame) {
        const Taking taking = TakeOnSameDate(i, frame);
        if (taking != Taking::OtherDate) return taking == Taking::Taken;
        return StartDate(i) && TakeOnSameDate(i, frame) == Taking::Taken;
    }

private:
    // The day frame i's date begins, once for all frames of that date; false
    // when the date is not valid. That date is not kept as the frames' (each
    // frame of it comes here, a frame without time) but as the last invalid
    // one, so that a run of them is told without working the date out again.
    bool StartDate(std::size_t i) {
        const std::uint8_t* const f = bytes_ + std::size_t{frameLength_} * (i + 1) + 1;
        const std::uint64_t date = LittleEndian<std::uint64_t>(f) & 0xFFFF'00FF'FF00'0000;
        if (date == invalidDate_) return false;
        FrameRecord midnight;
        midnight.Day = f[3];
        midnight.Month = f[4];
        midnight.Year = static_cast<std::uint16_t>(f[6] | (f[7] << 8));
        const auto start = FrameTime(midnight);
        if (!start) {
            invalidDate_ = date;
            return false;
        }
        date_ = date;
        dayStart_ = *start;
        return true;
    }

    // No frame's date: the bits outside the date's are set.
    static constexpr std::uint64_t NoDate = ~std::uint64_t{0};

    const std::uint8_t* bytes_;
    std::uint16_t frameLength_;
    std::uint64_t date_ = NoDate, invalidDate_ = NoDate;
    std::int64_t dayStart_ = 0;
};

// The steps longer than zero, for their median. A meter records at one step
// or a few, so the steps are counted by value as they come.
class StepCounts {
public:
    // Count steps of this length, one after another.
    void Add(std::int64_t step, std::size_t count = 1) {
        positive_ += count;
        if (many_) return;
        std::size_t k = 0;
        while (k < distinct_ && counts_[k].step != step) ++k;
        if (k == distinct_) {
            if (distinct_ == counts_.size()) {
                many_ = true;
                return;
            }
            counts_[distinct_++] = {step, 0};
        }
        counts_[k].count += count;
    }

    // Every step added is counted: no more different ones than it keeps.
    bool Counted() const { return !many_; }

    // 0 without steps; nothing when there were too many different ones to
    // count, and the steps themselves are needed.
    std::optional<std::int64_t> CountedMedian() const {
        if (positive_ == 0) return 0;
        if (many_) return std::nullopt;
        // The (positive / 2)-th smallest, counting from 0: the step with fewer
        // steps below it than that and more at or below.
        for (std::size_t k = 0; k < distinct_; ++k) {
            std::size_t below = 0;
            for (std::size_t j = 0; j < distinct_; ++j) {
                below += counts_[j].step < counts_[k].step ? counts_[j].count : 0;
            }
            if (below <= positive_ / 2 && below + counts_[k].count > positive_ / 2) return counts_[k].step;
        }
        return std::nullopt;
    }

private:
    struct Count {
        std::int64_t step = 0;
        std::size_t count = 0;
    };
    std::array<Count, 8> counts_;
    std::size_t distinct_ = 0, positive_ = 0;
    // Once set, counts_ no longer count every step.
    bool many_ = false;
};

// The median of steps longer than zero as CountedMedian takes it, of steps
// listed: the (size / 2)-th smallest, 0 of none. Partly sorts them.
inline std::int64_t ListedMedian(std::vector<std::int64_t>& steps) {
    if (steps.empty()) return 0;
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

}  // namespace flowarc
