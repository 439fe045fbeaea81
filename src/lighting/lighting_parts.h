#pragma once
// The lighting record is edited by several pages, each in its own stretch
// of bytes: the backlight page the header and built-in effects, the bead,
// ambient, indicator and custom backlight pages their regions, the music
// page the rhythm gains. A page's unsaved mark and its save cover only its
// own part, so an edit on one page never marks or writes another's.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/led_parts.h"
#include "lighting/led_state.h"
#include "link/keyboard_records.h"

namespace qvk::led {

struct byte_range {
    size_t offset;
    size_t size;
};

// The bytes of one part (a single bit).
constexpr byte_range range_of(parts part) {
    switch (part) {
    case part_backlight: return {0, off_beads};
    case part_beads: return {off_beads, beads_size};
    case part_ambient: return {off_ambient_groups, ambient_group_size * ambient_group_count};
    case part_indicators: return {off_indicators, indicators_size};
    case part_custom_groups: return {off_custom_groups, custom_group_size * custom_group_count};
    case part_rhythm_gains: return {off_vu_gain, 4};
    default: return {0, 0};
    }
}

// The bytes of ambient group g, custom group k and indicator light i.
constexpr byte_range ambient_group_range(unsigned g) {
    return {off_ambient_groups + ambient_group_size * g, ambient_group_size};
}
constexpr byte_range custom_group_range(unsigned k) {
    return {off_custom_groups + custom_group_size * k, custom_group_size};
}
constexpr byte_range indicator_range(unsigned i) { return {off_indicators + indicator_size * i, indicator_size}; }

// Whether the copy's bytes in `r` differ from what the keyboard holds;
// true when nothing is held there.
inline bool range_differs(std::span<const uint8_t> copy, std::span<const uint8_t> held, byte_range r) {
    if (copy.size() < r.offset + r.size) return false;
    if (held.size() < r.offset + r.size) return true;
    return !std::equal(copy.begin() + std::ptrdiff_t(r.offset), copy.begin() + std::ptrdiff_t(r.offset + r.size),
                       held.begin() + std::ptrdiff_t(r.offset));
}

// The parts of `which` whose bytes differ.
inline parts parts_differing(std::span<const uint8_t> copy, std::span<const uint8_t> held, parts which) {
    parts out = 0;
    for (parts bit = 1; bit <= which && bit <= all_parts; bit <<= 1)
        if ((which & bit) && range_differs(copy, held, range_of(bit))) out |= bit;
    return out;
}

// Whether the tool's copy of the lighting record holds an edit in `r` (or
// in any of the parts `which`) that the keyboard does not have.
inline bool lighting_edited(const keyboard_records& rec, byte_range r) {
    const record_ref lighting = record_ref::of(record_kind::lighting);
    return rec.differs(lighting) && range_differs(rec.lighting, rec.holds.get(lighting), r);
}
inline bool lighting_edited(const keyboard_records& rec, parts which) {
    const record_ref lighting = record_ref::of(record_kind::lighting);
    return rec.differs(lighting) && parts_differing(rec.lighting, rec.holds.get(lighting), which) != 0;
}

} // namespace qvk::led
