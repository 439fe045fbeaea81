#pragma once
// How each editable record goes back to the keyboard: the writes its page's
// save uses. Most records are written whole with one block; the lighting
// record is never sent whole, so only its parts that differ from what the
// keyboard holds are written, each with the command its page uses.

#include <cstdint>
#include <span>
#include <vector>

#include "lighting/lighting_parts.h"
#include "link/record_sources.h"

namespace qvk {

// One write: a block when `block` is not empty, else a short command.
struct record_write {
    uint8_t command = 0;
    uint8_t sub = 0;
    std::vector<uint8_t> block;
    uint16_t value16 = 0;
    uint32_t value32 = 0;
    bool operator==(const record_write&) const = default;
};

// The writes that bring the keyboard to the tool's copy of `r`. `held` is
// what the keyboard holds of it (empty: nothing known, every part is
// written). Of the lighting record only the parts in `lighting_parts` are
// written. Nothing for an empty copy.
std::vector<record_write> writes_of(record_ref r, std::span<const uint8_t> copy, std::span<const uint8_t> held,
                                    led::parts lighting_parts = led::all_parts);

// The command that reads the record (its reply tells the pages to redraw).
uint8_t read_command_of(record_kind k);

} // namespace qvk
