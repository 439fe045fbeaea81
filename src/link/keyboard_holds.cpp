/*
 * Stores one byte vector per record slot. set and forget ignore a reference whose slot is out of
 * range, and get returns empty for it, which looks the same as nothing confirmed.
 */
#include "link/keyboard_holds.h"

namespace qvk {

void keyboard_holds::set(record_ref r, std::span<const uint8_t> bytes) {
    const size_t s = record_sources::slot(r);
    if (s < held_.size()) held_[s].assign(bytes.begin(), bytes.end());
}

void keyboard_holds::forget(record_ref r) {
    const size_t s = record_sources::slot(r);
    if (s < held_.size()) held_[s].clear();
}

void keyboard_holds::clear() {
    for (auto& h : held_) h.clear();
}

std::span<const uint8_t> keyboard_holds::get(record_ref r) const {
    const size_t s = record_sources::slot(r);
    if (s >= held_.size()) return {};
    return held_[s];
}

} // namespace qvk
