#pragma once

// The time axis on calendar steps.

#include <vector>

#include "view/plot_model.h"
#include "view/scene.h"

namespace flowarc {

// Ticks at seconds, minutes, hours, days, Mondays, month starts or years:
// the shortest of the steps 1, 2, 5, 10, 15, 30 s; 1, 2, 5, 10, 15, 30 min;
// 1, 2, 3, 6, 12 h; 1 day; 1 week; 1, 3, 6 months; 1, 2, 5, 10 … years,
// whose labels do not touch. Labelled with the date, the minutes or the
// seconds the step needs ("14.03.2024 09:05").
std::vector<AxisTick> TimeTicks(TimeRange range, double width, const TextMeasure& measure);

}  // namespace flowarc
