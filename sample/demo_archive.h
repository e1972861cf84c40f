// The demo archive: one-second readings from a water main, with a daily flow
// pattern, a short outage, a spell of back-flow and a change of the unit
// setting. The bytes are the same on every run and machine: no clock, no
// library random numbers, and the float maths reduced to operations IEEE 754
// rounds exactly.

#pragma once

#include <cstdint>
#include <vector>

namespace flowarc::sample {

// A header (kind 'k') and `frames` frames of `frameLength` bytes, at least 32:
// frame i starts at frameLength × (i + 1) + 1. Frames past the first 20 bytes
// carry a totaliser, a temperature and a counter, which the table ignores.
std::vector<std::uint8_t> DemoArchiveBytes(std::uint16_t frameLength, std::uint32_t frames);

}  // namespace flowarc::sample
