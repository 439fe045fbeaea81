#pragma once
// Where the tool's copy of each editable keyboard record came from in the
// current connection: not yet read, received from the keyboard, or replaced
// whole by the user on purpose (a file loaded, a layer cleared). A record the
// connected keyboard has not sent is never written back to it: its bytes are
// zeros or another keyboard's, and writing them would overwrite what the
// keyboard stores. `may_write` is the one rule every send is checked against.

#include <array>
#include <cstdint>
#include <optional>

#include "link/command_catalogue.h"

namespace qvk {

enum class record_kind : uint8_t {
    scan_params,
    ble_params,
    layer_state,
    flayer,
    tlayer,
    macro_group,
    lighting,
    indicator_actions,
    trigger_mode,
    custom_picture,
};

// One editable record: its kind and, for the numbered ones (layers, macro
// groups, custom pictures), its number.
struct record_ref {
    record_kind kind;
    unsigned index = 0;

    static constexpr record_ref flayer(unsigned n) { return {record_kind::flayer, n}; }
    static constexpr record_ref tlayer(unsigned n) { return {record_kind::tlayer, n}; }
    static constexpr record_ref macro(unsigned g) { return {record_kind::macro_group, g}; }
    static constexpr record_ref custom_picture(unsigned p) { return {record_kind::custom_picture, p}; }
    static constexpr record_ref of(record_kind k) { return {k, 0}; }

    friend constexpr bool operator==(const record_ref&, const record_ref&) = default;
};

enum class record_source : uint8_t {
    unread,    // nothing from this keyboard yet
    received,  // the keyboard sent it in this connection
    replaced,  // the user replaced it whole (file, clear) without reading it
};

// The record a write command sends, by command and sub value; nothing for
// the commands that send no stored record (reads, the device name, which is
// typed whole, maintenance and streams).
std::optional<record_ref> record_written_by(uint32_t command, uint32_t sub);

class record_sources {
public:
    record_source source(record_ref r) const;
    // Received from the keyboard in this connection.
    bool received(record_ref r) const { return source(r) == record_source::received; }
    // Received, or replaced whole by the user: the tool may write it.
    bool known(record_ref r) const { return source(r) != record_source::unread; }

    void mark_received(record_ref r);
    // The user replaced the record whole; a record already received stays
    // received (it is still the keyboard's record, edited).
    void mark_replaced(record_ref r);
    // The record is unread again (an edit that replaced it was dropped).
    void forget(record_ref r);
    // A new connection: nothing is known of the keyboard.
    void clear() { sources_.fill(record_source::unread); }

    // Whether a write of `command` with `sub` may go to the keyboard: true
    // for commands that send no stored record, else whether the record they
    // send is known.
    bool may_write(uint32_t command, uint32_t sub) const;

    // Slot of a record in a table of every editable record; slot_count when
    // the reference names nothing (a number beyond its kind's count).
    static size_t slot(record_ref r);
    static constexpr size_t slot_count = 6 + record_size::flayer_count + record_size::tlayer_count +
                                         record_size::macro_group_count + record_size::custom_picture_count;
    // The record of a slot (the inverse of slot()).
    static record_ref ref_of_slot(size_t s);

private:
    std::array<record_source, slot_count> sources_{};
};

} // namespace qvk
