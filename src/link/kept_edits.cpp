/*
 * Saves a disconnected keyboard's unsaved records in a list with one entry per name and version.
 * Each record keeps the tool's copy and, if the keyboard had sent that record, the bytes the
 * keyboard held. A later keep for the same keyboard replaces the earlier entry. restore writes the
 * edits into a new connection's records and sets each record's source by whether that connection
 * has already read it.
 */
#include "link/kept_edits.h"

#include <algorithm>

namespace qvk {

namespace {

template <class List>
auto find_keyboard(List& kept, const std::string& name, uint16_t version) {
    return std::find_if(kept.begin(), kept.end(),
                        [&](const auto& k) { return k.name == name && k.version == version; });
}

} // namespace

void kept_edits::keep(const std::string& name, uint16_t version, const keyboard_records& from) {
    keyboard k{name, version, {}};
    for (const record_ref r : from.unsaved()) {
        const auto copy = from.copy_of(r);
        // A record that was only replaced and never received keeps an empty held, and restore
        // reads that as a record to mark replaced.
        const auto held = from.sources.received(r) ? from.holds.get(r) : std::span<const uint8_t>();
        k.records.push_back({r, {copy.begin(), copy.end()}, {held.begin(), held.end()}});
    }
    // Because of this check, an empty keep leaves any earlier entry for the same keyboard in
    // place.
    if (!k.records.empty()) keep_keyboard(std::move(k));
}

void kept_edits::keep_keyboard(keyboard k) {
    auto it = find_keyboard(kept_, k.name, k.version);
    if (it != kept_.end())
        *it = std::move(k);
    else
        kept_.push_back(std::move(k));
}

bool kept_edits::has(const std::string& name, uint16_t version) const {
    return find_keyboard(kept_, name, version) != kept_.end();
}

std::optional<kept_edits::keyboard> kept_edits::take(const std::string& name, uint16_t version) {
    auto it = find_keyboard(kept_, name, version);
    if (it == kept_.end()) return std::nullopt;
    keyboard k = std::move(*it);
    kept_.erase(it);
    return k;
}

std::vector<record_ref> kept_edits::restore(const keyboard& k, keyboard_records& into) {
    std::vector<record_ref> out;
    for (const record& r : k.records) {
        const std::span<uint8_t> copy = into.copy_of(r.ref);
        // A size mismatch, such as an empty copy for a number that is out of range, skips the
        // record so std::copy cannot overrun.
        if (copy.size() != r.edit.size()) continue;
        const bool read_again = into.sources.received(r.ref);
        // If the record was not read again, it returns as received with its old held bytes, so
        // differs compares the edit against what the keyboard held then. With no usable held bytes
        // it becomes replaced. If the record was read again, the fresh holds stay as the compare
        // base.
        if (!read_again && r.held.size() == copy.size()) {
            into.sources.mark_received(r.ref);
            into.holds.set(r.ref, r.held);
        } else if (!read_again) {
            into.sources.mark_replaced(r.ref);
        }
        std::copy(r.edit.begin(), r.edit.end(), copy.begin());
        // An edit that equals what the keyboard now holds is left out of the result.
        if (into.differs(r.ref)) out.push_back(r.ref);
    }
    return out;
}

} // namespace qvk
