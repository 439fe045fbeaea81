/*
 * Maps each record reference to its byte array in the struct. It combines sources and holds to
 * decide which records carry edits the keyboard lacks. unsaved scans every slot in slot order, and
 * unsaved_of filters that list by kind, which keeps the numbered records of one kind in number
 * order.
 */
#include "link/keyboard_records.h"

#include <algorithm>

namespace qvk {

namespace {

template <size_t N>
std::span<uint8_t> numbered(std::array<uint8_t, N>* records, size_t count, unsigned index) {
    // A number at or past the count gives an empty span. Callers use that to detect a reference
    // that names no record.
    return index < count ? std::span<uint8_t>(records[index]) : std::span<uint8_t>();
}

} // namespace

std::span<uint8_t> keyboard_records::copy_of(record_ref r) {
    switch (r.kind) {
    case record_kind::scan_params: return scan_params;
    case record_kind::ble_params: return ble_params;
    case record_kind::layer_state: return layer_state;
    case record_kind::lighting: return lighting;
    case record_kind::indicator_actions: return indicator_actions;
    case record_kind::trigger_mode: return trigger_mode;
    case record_kind::flayer: return numbered(flayers.data(), flayers.size(), r.index);
    case record_kind::tlayer: return numbered(tlayers.data(), tlayers.size(), r.index);
    case record_kind::macro_group: return numbered(macros.data(), macros.size(), r.index);
    case record_kind::custom_picture: return numbered(custom_pictures.data(), custom_pictures.size(), r.index);
    }
    return {};
}

std::span<const uint8_t> keyboard_records::copy_of(record_ref r) const {
    // Reuses the mutable switch; the caller receives only a read-only view.
    return const_cast<keyboard_records*>(this)->copy_of(r);
}

void keyboard_records::receive(record_ref r) {
    sources.mark_received(r);
    // holds.set copies whatever the copy holds at this moment. The reply's bytes must therefore be
    // stored in the copy before this call.
    holds.set(r, copy_of(r));
}

bool keyboard_records::differs(record_ref r) const {
    switch (sources.source(r)) {
    case record_source::unread: return false;
    // A replaced record has no confirmed bytes to compare with, so it always counts as unsaved.
    case record_source::replaced: return true;
    case record_source::received: break;
    }
    const std::span<const uint8_t> held = holds.get(r);
    const std::span<const uint8_t> copy = copy_of(r);
    // A received record with nothing confirmed, or a reference that is out of range, reports no
    // difference.
    if (held.empty() || copy.empty()) return false;
    return !std::equal(held.begin(), held.end(), copy.begin(), copy.end());
}

std::vector<record_ref> keyboard_records::unsaved() const {
    std::vector<record_ref> out;
    for (size_t s = 0; s < record_sources::slot_count; ++s) {
        const record_ref r = record_sources::ref_of_slot(s);
        if (differs(r)) out.push_back(r);
    }
    return out;
}

void keyboard_records::revert(record_ref r) {
    const std::span<uint8_t> copy = copy_of(r);
    const std::span<const uint8_t> held = holds.get(r);
    // A replaced record keeps its bytes and only becomes unread again. It stops counting as
    // unsaved, and may_write then refuses it.
    if (sources.source(r) == record_source::replaced) {
        sources.forget(r);
        return;
    }
    // With nothing confirmed, or a size mismatch, the copy is left unchanged.
    if (!held.empty() && held.size() == copy.size()) std::copy(held.begin(), held.end(), copy.begin());
}

std::vector<record_ref> unsaved_of(const keyboard_records& rec, record_kind kind) {
    std::vector<record_ref> out = rec.unsaved();
    std::erase_if(out, [kind](const record_ref& r) { return r.kind != kind; });
    return out;
}

} // namespace qvk
