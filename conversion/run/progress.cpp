#include "run/progress.h"

#include <algorithm>
#include <bit>

namespace flowarc {

float ProgressRatio(std::uint32_t i, std::uint32_t total) {
    // Rounding through double cannot differ from rounding the exact quotient
    // for 32-bit operands.
    return static_cast<float>(static_cast<double>(i) / total);
}

std::uint16_t ProgressPercent(float ratio) {
    return static_cast<std::uint16_t>(static_cast<long long>(100.0 * static_cast<double>(ratio)));
}

std::uint16_t ProgressBarWidth(float ratio, int troughWidth) {
    return static_cast<std::uint16_t>(static_cast<long long>(troughWidth * static_cast<double>(ratio)));
}

namespace {

// The neighbouring floats of a ratio in [0, 1]: the order of non-negative
// floats is that of their bits.
float Next(float f) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) + 1); }
float Previous(float f) { return std::bit_cast<float>(std::bit_cast<std::uint32_t>(f) - 1); }

// The smallest ratio in [0, 1] at which a non-decreasing display value
// reaches target, found from a guess within a few steps of it; just above
// 1 when no ratio up to 1 reaches it.
template <typename Value>
float FirstRatioReaching(Value value, long long target, double guess) {
    if (value(1.0f) < target) return Next(1.0f);
    float f = guess <= 0 ? 0.0f : guess >= 1 ? 1.0f : static_cast<float>(guess);
    while (f > 0.0f && value(Previous(f)) >= target) f = Previous(f);
    while (value(f) < target) f = Next(f);
    return f;
}

}  // namespace

void ProgressTracker::Start(int troughWidth) {
    trough_ = troughWidth;
    percent_ = 0;
    bar_ = 0;
    sameFrom_ = 1.0f;
    changeAt_ = 0.0f;
}

void ProgressTracker::FindSameRange(float ratio) {
    // Outside [0, 1], or with a trough whose widths would not fit, no range
    // is trusted and every ratio is worked out in full.
    sameFrom_ = 1.0f;
    changeAt_ = 0.0f;
    if (!(ratio >= 0.0f && ratio <= 1.0f) || trough_ < 0 || trough_ > 0xFFFF) return;
    const auto percent = [](float r) { return static_cast<long long>(ProgressPercent(r)); };
    const auto bar = [this](float r) { return static_cast<long long>(ProgressBarWidth(r, trough_)); };
    const double width = std::max(trough_, 1);  // a guess only
    sameFrom_ = std::max(FirstRatioReaching(percent, percent_, percent_ / 100.0),
                         FirstRatioReaching(bar, bar_, bar_ / width));
    changeAt_ = std::min(FirstRatioReaching(percent, percent_ + 1, (percent_ + 1) / 100.0),
                         FirstRatioReaching(bar, bar_ + 1, (bar_ + 1) / width));
}

ProgressTracker::Change ProgressTracker::Update(float ratio) {
    // Both values only grow with the ratio, so every ratio of the range that
    // gives the shown ones gives them too: one comparison a frame instead of
    // two conversions, on 131,071 frames against a few hundred changes.
    if (ratio >= sameFrom_ && ratio < changeAt_) return Change{};
    Change change;
    const std::uint16_t percent = ProgressPercent(ratio);
    const std::uint16_t bar = ProgressBarWidth(ratio, trough_);
    change.percent = percent != percent_;
    change.bar = bar != bar_;
    percent_ = percent;
    bar_ = bar;
    FindSameRange(ratio);
    return change;
}

}  // namespace flowarc
