/*
 * Turns items done into a ratio, then into a whole percentage and a bar width in trough pixels.
 * ProgressTracker keeps the last percentage and width so that Update can say which of them
 * changed. Start must come before the Updates of each export, since it sets the trough and zeroes
 * both.
 */
#include "progress.h"

namespace flowarc {

float ProgressRatio(std::uint32_t i, std::uint32_t total) {
    // Rounding through double cannot differ from rounding the exact quotient
    // for 32-bit operands.
    return static_cast<float>(static_cast<double>(i) / total);
}

std::uint16_t ProgressPercent(float ratio) {
    // Truncates rather than rounds, so a ratio of 0.999 shows 99% and only a ratio of 1 shows
    // 100%.
    return static_cast<std::uint16_t>(static_cast<long long>(100.0 * static_cast<double>(ratio)));
}

std::uint16_t ProgressBarWidth(float ratio, int troughWidth) {
    return static_cast<std::uint16_t>(static_cast<long long>(troughWidth * static_cast<double>(ratio)));
}

void ProgressTracker::Start(int troughWidth) {
    trough_ = troughWidth;
    percent_ = 0;
    bar_ = 0;
}

ProgressTracker::Change ProgressTracker::Update(float ratio) {
    Change change;
    const std::uint16_t percent = ProgressPercent(ratio);
    const std::uint16_t bar = ProgressBarWidth(ratio, trough_);
    change.percent = percent != percent_;
    change.bar = bar != bar_;
    percent_ = percent;
    bar_ = bar;
    return change;
}

}  // namespace flowarc
