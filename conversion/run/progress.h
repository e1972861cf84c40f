#pragma once

#include <cstdint>

namespace flowarc {

// The progress ratio after frame i of total: i ÷ total as a float.
float ProgressRatio(std::uint32_t i, std::uint32_t total);
// What a progress display shows for a ratio: the percentage (0 to 99 over an
// export) and the bar's width in a trough of the given width, both truncated.
std::uint16_t ProgressPercent(float ratio);
std::uint16_t ProgressBarWidth(float ratio, int troughWidth);

// What a progress display shows, so that a display is touched only when its
// figure or its bar changes: a few hundred times an export, not once a frame.
class ProgressTracker {
public:
    struct Change {
        bool percent = false;
        bool bar = false;
        bool Any() const { return percent || bar; }
    };

    // A new export: 0% and no bar. A trough of width 0 has no bar.
    void Start(int troughWidth);
    Change Update(float ratio);

    std::uint16_t Percent() const { return percent_; }
    std::uint16_t BarWidth() const { return bar_; }

private:
    void FindSameRange(float ratio);

    int trough_ = 0;
    std::uint16_t percent_ = 0;
    std::uint16_t bar_ = 0;
    // The ratios that show percent_ and bar_: [sameFrom_, changeAt_).
    float sameFrom_ = 1.0f;
    float changeAt_ = 0.0f;
};

}  // namespace flowarc
