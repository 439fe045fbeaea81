#pragma once
// The parts of the lighting record that pages edit and save on their own,
// as bits: a set of parts is their bits or-ed together. Their byte ranges
// are in lighting/lighting_parts.h.

#include <cstdint>

namespace qvk::led {

using parts = uint32_t;
constexpr parts part_backlight = 1u << 0;
constexpr parts part_beads = 1u << 1;
constexpr parts part_ambient = 1u << 2;
constexpr parts part_indicators = 1u << 3;
constexpr parts part_custom_groups = 1u << 4;
constexpr parts part_rhythm_gains = 1u << 5;
constexpr parts all_parts = (1u << 6) - 1;

} // namespace qvk::led
