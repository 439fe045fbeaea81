#pragma once
// What the connected keyboard holds: for each editable record, the bytes it
// last sent or confirmed after a save. Beside the tool's copy of the record
// it tells whether the user has an edit the keyboard does not have yet.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "link/record_sources.h"

namespace qvk {

class keyboard_holds {
public:
    // The keyboard sent or confirmed these bytes for the record.
    void set(record_ref r, std::span<const uint8_t> bytes);
    // Nothing confirmed for the record (a new connection, or a record the
    // keyboard never sent).
    void forget(record_ref r);
    void clear();
    // Empty when nothing is confirmed.
    std::span<const uint8_t> get(record_ref r) const;
    bool has(record_ref r) const { return !get(r).empty(); }

private:
    std::array<std::vector<uint8_t>, record_sources::slot_count> held_{};
};

} // namespace qvk
