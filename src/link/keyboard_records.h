#pragma once
// The tool's copy of everything it reads from the connected keyboard, held
// by the main window. Pages edit these bytes in place and send them on their
// save action. Plain byte images, exactly as the keyboard sends them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "link/command_catalogue.h"
#include "link/edit_history.h"
#include "link/packet.h"
#include "link/keyboard_holds.h"
#include "link/record_sources.h"

namespace qvk {

template <size_t N>
using record_bytes = std::array<uint8_t, N>;

// Payload bytes of a single-report reply (from packet byte 8).
using reply_payload = record_bytes<packet::packet_size - packet::off_block_data>;

struct keyboard_records {
    record_bytes<record_size::scan_params> scan_params{};
    uint8_t ble_support = 0;
    record_bytes<record_size::ble_params> ble_params{};
    record_bytes<record_size::kb_layout> kb_layout{};
    record_bytes<record_size::layer_state> layer_state{};
    std::array<record_bytes<record_size::flayer>, record_size::flayer_count> flayers{};
    // The function layer the function-layer page shows; the trigger-layer
    // page draws its key matrix with that layer's codes.
    unsigned cur_flayer = 0;
    std::array<record_bytes<record_size::tlayer>, record_size::tlayer_count> tlayers{};
    // Kept over disconnection: only `sources` says which group this
    // keyboard sent.
    std::array<record_bytes<record_size::macro_group>, record_size::macro_group_count> macros{};
    record_bytes<record_size::lighting> lighting{};
    record_bytes<record_size::indicator_actions> indicator_actions{};
    record_bytes<record_size::trigger_mode> trigger_mode{};
    // The 32 custom effect pictures; only `sources` says which of them this
    // keyboard sent.
    std::array<record_bytes<record_size::custom_picture>, record_size::custom_picture_count> custom_pictures{};

    // Which of the editable records above this keyboard sent in this
    // connection (or the user replaced whole); the others are never written
    // back to it.
    record_sources sources;
    // What the keyboard holds of each of them: the bytes it last sent or
    // confirmed. The tool's copy differing from them is an unsaved edit.
    keyboard_holds holds;
    // The user's actions on these records, to take back and do again.
    edit_history history;

    // The tool's copy of an editable record (empty for a number out of
    // range).
    std::span<uint8_t> copy_of(record_ref r);
    std::span<const uint8_t> copy_of(record_ref r) const;
    // The keyboard sent the record: it is received, and what the keyboard
    // holds is the tool's copy as it stands now.
    void receive(record_ref r);
    // The keyboard confirmed a save: it holds the tool's copy.
    void confirm(record_ref r) { holds.set(r, copy_of(r)); }
    // The tool's copy holds an edit the keyboard does not have: it differs
    // from what the keyboard confirmed, or it replaced an unread record.
    bool differs(record_ref r) const;
    // Every record that differs, in table order.
    std::vector<record_ref> unsaved() const;
    // Drops the edit: the copy becomes what the keyboard holds again; a
    // record that replaced an unread one is unread again.
    void revert(record_ref r);
    // A new connection: nothing is known of the keyboard.
    void forget_keyboard() {
        sources.clear();
        holds.clear();
        history.clear();
    }

    // The last value of each notice the keyboard sends on its own or as a
    // status: maintenance status (4), backlight values (50, 54, 55, 58),
    // music rhythm state (68).
    reply_payload maintenance_status{};
    reply_payload bkl_driver_current{};
    reply_payload bkl_effect{};
    reply_payload bkl_speed{};
    reply_payload bkl_master_switch{};
    reply_payload rhythm_state{};
};

// The records of one kind that differ, in number order.
std::vector<record_ref> unsaved_of(const keyboard_records& rec, record_kind kind);

} // namespace qvk
