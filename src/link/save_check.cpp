/*
 * Turns each outgoing write into one of two outcomes: a read-back check, or an immediate update of
 * what the keyboard is recorded to hold. for_write looks up the write's command in a table of
 * read-back rules. The rule's part finder locates the written bytes inside the record that the
 * matching read command returns, and the check keeps those bytes and their offset. When the reply
 * arrives, matches compares them in place and confirm stores the reply as the record's held bytes.
 * For writes with no read-back, confirm_sent copies only the range the command touches from the
 * tool's copy into the held bytes.
 */
#include "link/save_check.h"

#include <algorithm>

#include "lighting/led_state.h"
#include "link/keyboard_records.h"
#include "maint/device_settings.h"

namespace qvk {

namespace {

// Where a write's bytes land in the record its read command brings.
struct written_part {
    // Position of the written bytes inside the record the read brings; bytes is a view into the
    // write's data, so it is valid only while that data is.
    size_t offset;
    std::span<const uint8_t> bytes;
};

using part_finder = written_part (*)(uint32_t sub, std::span<const uint8_t> data);

// For writes whose data lands at a fixed place: the part starts at Offset and holds at most Length
// bytes of the data. A write carrying only 3 bytes under a Length of 8 yields just those 3 bytes.
template <size_t Offset, size_t Length>
written_part fixed_part(uint32_t, std::span<const uint8_t> data) {
    return {Offset, data.first(std::min(Length, data.size()))};
}

// A custom effect group: its number, then its 12 bytes.
written_part custom_group_part(uint32_t, std::span<const uint8_t> data) {
    // Two cases yield an empty part, which for_write turns into no check: data shorter than a
    // whole custom settings block, or a group number past the last group. Group n lands at
    // off_custom_groups plus n times custom_group_size, taken from the byte after the number.
    if (data.size() < record_size::custom_settings || data[0] >= led::custom_group_count) return {0, {}};
    return {led::off_custom_groups + led::custom_group_size * data[0], data.subspan(1, led::custom_group_size)};
}

// Here the group is named by the sub, not by the data, and a sub past the last group yields no
// part; group 2 lands two group sizes past off_ambient_groups.
written_part ambient_group_part(uint32_t sub, std::span<const uint8_t> data) {
    if (sub >= led::ambient_group_count) return {0, {}};
    return {led::off_ambient_groups + led::ambient_group_size * sub,
            data.first(std::min(led::ambient_group_size, data.size()))};
}

// One entry per write command the keyboard can read back: which read brings the record back, its
// size, and how to find the write's bytes in it.
struct read_back_rule {
    uint8_t write_command;
    uint8_t read_command;
    bool sub_follows;  // the read asks for the record the write's sub names
    size_t reply_size; // of the record read back
    part_finder part;
};

// for_write takes the first entry whose write command matches, and each write command appears
// once. All four lighting writes are checked against the whole lighting record. The MAC table
// write is checked against the Bluetooth parameters read, so only its first mac_table bytes are
// compared inside a ble_params reply.
constexpr read_back_rule read_back_rules[] = {
    {cmd::write_flayer, cmd::read_flayer, true, record_size::flayer, fixed_part<0, record_size::flayer>},
    {cmd::write_tlayer, cmd::read_tlayer, true, record_size::tlayer, fixed_part<0, record_size::tlayer>},
    {cmd::write_macro, cmd::read_macro, true, record_size::macro_group, fixed_part<0, record_size::macro_group>},
    {cmd::write_indicator_actions, cmd::read_indicator_actions, false, record_size::indicator_actions,
     fixed_part<0, record_size::indicator_actions>},
    {cmd::write_scan_params, cmd::read_scan_params, false, record_size::scan_params,
     fixed_part<0, record_size::scan_params>},
    {cmd::write_mac_table, cmd::read_ble_params, false, record_size::ble_params, fixed_part<0, record_size::mac_table>},
    {cmd::write_trigger_mode, cmd::read_trigger_mode, false, record_size::trigger_mode,
     fixed_part<0, record_size::trigger_mode>},
    {cmd::write_custom_data, cmd::read_custom_picture, true, record_size::custom_picture,
     fixed_part<0, record_size::custom_picture>},
    {cmd::custom_bkl_settings, cmd::read_lighting, false, record_size::lighting, custom_group_part},
    {cmd::write_ambient_group, cmd::read_lighting, false, record_size::lighting, ambient_group_part},
    {cmd::write_indicator_lights, cmd::read_lighting, false, record_size::lighting,
     fixed_part<led::off_indicators, led::indicators_size>},
    {cmd::write_beads, cmd::read_lighting, false, record_size::lighting, fixed_part<led::off_beads, led::beads_size>},
};

// The bytes of its record a write that is not read back changes: a single
// backlight value its own byte (the speed, parameter and centre correction
// those of the effect that runs now), a Bluetooth value its own field.
// Nothing for other commands.
struct sent_range {
    size_t offset = 0;
    size_t length = 0;
};

// Works on the tool's copy, so effect-dependent values land wherever the effect selected by
// s[off_effect] keeps them. Commands that depend on the effect give no range when the copy is
// shorter than a whole lighting record.
std::optional<sent_range> range_sent(uint32_t command, uint32_t sub, std::span<const uint8_t> copy) {
    namespace ble = settings::ble;
    const uint8_t* s = copy.data();
    // Range of one field of the built-in effect now selected; nothing when the copy is short or
    // builtin_effect finds no block for the selected effect.
    auto current_effect = [&](size_t field, size_t length) -> std::optional<sent_range> {
        if (copy.size() < led::size) return std::nullopt;
        const uint8_t* e = led::builtin_effect(s, s[led::off_effect]);
        if (!e) return std::nullopt;
        return sent_range{size_t(e - s) + field, length};
    };
    switch (command) {
    case cmd::bkl_master_switch: return sent_range{led::off_master, 1};
    case cmd::bkl_effect: return sent_range{led::off_effect, 1};
    case cmd::bkl_driver_current: return sent_range{led::off_driver_current, 1};
    case cmd::bkl_red: return sent_range{led::off_red, 1};
    case cmd::bkl_green: return sent_range{led::off_green, 1};
    case cmd::bkl_blue: return sent_range{led::off_blue, 1};
    case cmd::bkl_speed: {
        // A built-in effect's speed is two bytes. Past the built-ins, the custom group is the
        // effect number minus builtin_count, so effect builtin_count + 1 is custom group 1, and
        // only its one speed byte counts. Numbers at or beyond the effect count give nothing.
        if (auto r = current_effect(led::eff_off_speed, 2)) return r;
        // A custom effect's speed is its group's speed byte.
        if (copy.size() < led::size || s[led::off_effect] < led::builtin_count(s) ||
            s[led::off_effect] >= s[led::off_effect_count])
            return std::nullopt;
        const uint8_t* g = led::custom_group(s, s[led::off_effect] - led::builtin_count(s));
        if (!g) return std::nullopt;
        return sent_range{size_t(g - s) + led::cg_off_speed, 1};
    }
    case cmd::bkl_parameter: return current_effect(led::eff_off_param, 1);
    case cmd::bkl_centre_correction:
        // Sub 0 sends the horizontal centre; any other sub sends the vertical one.
        return current_effect(sub == 0 ? led::eff_off_centre_x : led::eff_off_centre_y, 1);
    case cmd::rhythm_gains: return sent_range{led::off_vu_gain, 4};
    case cmd::set_ble_slot: return sent_range{ble::off_slot, 1};
    // The sleep command covers three bytes starting at the sleep-on flag.
    case cmd::set_ble_sleep: return sent_range{ble::off_sleep_on, 3};
    case cmd::set_ble_power: return sent_range{ble::off_tx_power, 1};
    // The layer state is always sent whole, so its whole record counts as sent.
    case cmd::write_layer_state: return sent_range{0, record_size::layer_state};
    default: return std::nullopt;
    }
}

} // namespace

// A check is made only when the command names a record and has a read-back rule. The part must
// also be non-empty and lie inside the reply; a part running past reply_size could never be
// compared, so it gives no check. The write's sub, cut to one byte, becomes the read's sub only
// for records addressed by it; the others read with sub 0.
std::optional<save_check> save_check::for_write(uint32_t command, uint32_t sub, std::span<const uint8_t> data) {
    const std::optional<record_ref> record = record_written_by(command, sub);
    if (!record) return std::nullopt;
    for (const read_back_rule& r : read_back_rules) {
        if (r.write_command != command) continue;
        const written_part part = r.part(sub, data);
        if (part.bytes.empty() || part.offset + part.bytes.size() > r.reply_size) return std::nullopt;
        save_check c;
        c.read_command_ = r.read_command;
        c.read_sub_ = r.sub_follows ? uint8_t(sub) : 0;
        c.reply_size_ = r.reply_size;
        c.record_ = *record;
        c.offset_ = part.offset;
        c.written_.assign(part.bytes.begin(), part.bytes.end());
        return c;
    }
    return std::nullopt;
}

// Of the read commands in the table, these three are answered without chunks; every other
// read-back reply is expected in chunks.
bool save_check::chunked_reply() const {
    return read_command_ != cmd::read_scan_params && read_command_ != cmd::read_indicator_actions &&
           read_command_ != cmd::read_trigger_mode;
}

// A reply too short to reach the written bytes never matches. Otherwise only the written range is
// compared, so other parts of the record, such as other lighting parts, may differ.
bool save_check::matches(std::span<const uint8_t> read_back) const {
    if (read_back.size() < offset_ + written_.size()) return false;
    return std::equal(written_.begin(), written_.end(), read_back.begin() + std::ptrdiff_t(offset_));
}

// The record counts as received from the keyboard, and at most reply_size_ bytes of the reply
// become its held bytes; a longer reply is cut to that size.
void save_check::confirm(keyboard_records& rec, std::span<const uint8_t> read_back) const {
    rec.sources.mark_received(record_);
    rec.holds.set(record_, read_back.first(std::min(read_back.size(), reply_size_)));
}

// Held bytes change only when they are already known, are as long as the copy, and contain the
// range; otherwise they stay as they were. Only the range comes from the copy, so other edits in
// the copy stay different from held; a bkl_red write, for example, updates just the byte at
// off_red.
void confirm_sent(keyboard_records& rec, uint32_t command, uint32_t sub) {
    const std::optional<record_ref> record = record_written_by(command, sub);
    if (!record) return;
    const std::span<const uint8_t> held = rec.holds.get(*record);
    const std::span<const uint8_t> copy = rec.copy_of(*record);
    const std::optional<sent_range> r = range_sent(command, sub, copy);
    if (!r || held.empty() || held.size() != copy.size() || r->offset + r->length > held.size()) return;
    std::vector<uint8_t> now(held.begin(), held.end());
    std::copy_n(copy.begin() + std::ptrdiff_t(r->offset), r->length, now.begin() + std::ptrdiff_t(r->offset));
    rec.holds.set(*record, now);
}

} // namespace qvk
