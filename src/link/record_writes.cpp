/*
 * Turns one record's edit into the commands that send it. Most kinds go whole as a single block,
 * with the record number as the sub value. The lighting and Bluetooth records are split into
 * regions; each region is compared with what the keyboard holds and sent only where it differs,
 * using the short or block commands the pages send. writes_of is the entry point. read_command_of
 * gives a kind's read command, taken from the same table for the kinds written whole.
 */
#include "link/record_writes.h"

#include <algorithm>

#include "lighting/backlight_values.h"
#include "lighting/custom_backlight.h"
#include "lighting/led_state.h"
#include "lighting/lighting_parts.h"
#include "link/packet.h"
#include "maint/device_settings.h"

namespace qvk {

namespace {

// The write command of each record kind written whole with one block; the
// numbered ones carry their number as the sub value.
struct whole_write {
    record_kind kind;
    uint8_t write;
    // The command that reads this kind back, returned by read_command_of.
    uint8_t read;
};

constexpr whole_write whole_writes[] = {
    {record_kind::scan_params, cmd::write_scan_params, cmd::read_scan_params},
    {record_kind::layer_state, cmd::write_layer_state, cmd::read_layer_state},
    {record_kind::flayer, cmd::write_flayer, cmd::read_flayer},
    {record_kind::tlayer, cmd::write_tlayer, cmd::read_tlayer},
    {record_kind::macro_group, cmd::write_macro, cmd::read_macro},
    {record_kind::indicator_actions, cmd::write_indicator_actions, cmd::read_indicator_actions},
    {record_kind::trigger_mode, cmd::write_trigger_mode, cmd::read_trigger_mode},
    {record_kind::custom_picture, cmd::write_custom_data, cmd::read_custom_picture},
};

bool region_differs(std::span<const uint8_t> copy, std::span<const uint8_t> held, size_t off, size_t size) {
    return led::range_differs(copy, held, {off, size});
}

// The caller must ensure off + size is within the copy. lighting_writes and ble_writes check the
// copy's length first.
std::vector<uint8_t> region(std::span<const uint8_t> copy, size_t off, size_t size) {
    return {copy.begin() + off, copy.begin() + off + size};
}

// The backlight header values, each sent as the backlight page sends it.
struct header_value {
    size_t offset;
    int type;
};

constexpr header_value header_values[] = {
    {led::off_master, backlight::type_master},     {led::off_effect, backlight::type_effect},
    {led::off_driver_current, backlight::type_driver_current}, {led::off_red, backlight::type_red},
    {led::off_green, backlight::type_green},       {led::off_blue, backlight::type_blue},
};

// A short command carries no block, only command, sub and a 16-bit value.
void add_short(std::vector<record_write>& out, const backlight::short_command& c) {
    record_write w;
    w.command = c.command;
    w.sub = c.sub;
    w.value16 = c.value16;
    out.push_back(std::move(w));
}

void add_block(std::vector<record_write>& out, uint8_t command, uint8_t sub, std::vector<uint8_t> bytes) {
    record_write w;
    w.command = command;
    w.sub = sub;
    w.block = std::move(bytes);
    out.push_back(std::move(w));
}

// The backlight header values and the current effect's speed and parameter,
// each a short command of its own.
void backlight_writes(std::vector<record_write>& out, std::span<const uint8_t> copy, std::span<const uint8_t> held) {
    const uint8_t* s = copy.data();
    // Each header byte is compared alone, so only changed values produce a command. When
    // command_for yields nothing, that value is not sent.
    for (const header_value& v : header_values)
        if (region_differs(copy, held, v.offset, 1))
            if (const auto c = backlight::command_for(v.type, s[v.offset])) add_short(out, *c);
    // The speed and parameter belong to the effect that runs now.
    const uint8_t cur = s[led::off_effect];
    // For an effect number outside the built-in range, no speed or parameter is sent. For example,
    // cur equal to builtin_count skips both.
    if (cur < led::builtin_count(s)) {
        // For example, effect 3 starts at off_effects + 3 * effect_size.
        const size_t eff = led::off_effects + size_t(cur) * led::effect_size;
        if (region_differs(copy, held, eff + led::eff_off_speed, 2))
            if (const auto c = backlight::command_for(backlight::type_speed, led::stored_speed(s))) add_short(out, *c);
        if (region_differs(copy, held, eff + led::eff_off_param, 1))
            if (const auto c = backlight::command_for(backlight::type_parameter, s[eff + led::eff_off_param]))
                add_short(out, *c);
    }
}

std::vector<record_write> lighting_writes(std::span<const uint8_t> copy, std::span<const uint8_t> held,
                                         led::parts only) {
    std::vector<record_write> out;
    // A copy shorter than the record gives no writes, which protects every fixed offset below.
    if (copy.size() < led::size) return out;
    const uint8_t* s = copy.data();
    // Parts whose bit is clear in `only` are never sent, even when they differ.
    if (only & led::part_backlight) backlight_writes(out, copy, held);
    if ((only & led::part_beads) && region_differs(copy, held, led::off_beads, led::beads_size))
        add_block(out, cmd::write_beads, 0, region(copy, led::off_beads, led::beads_size));
    // Each ambient group is compared and sent on its own with its number as sub. For example,
    // group 2 is at off_ambient_groups + 2 * ambient_group_size and goes with sub 2.
    for (unsigned g = 0; (only & led::part_ambient) && g < led::ambient_group_count; ++g) {
        const size_t off = led::off_ambient_groups + g * led::ambient_group_size;
        if (region_differs(copy, held, off, led::ambient_group_size))
            add_block(out, cmd::write_ambient_group, uint8_t(g), region(copy, off, led::ambient_group_size));
    }
    if ((only & led::part_indicators) && region_differs(copy, held, led::off_indicators, led::indicators_size))
        add_block(out, cmd::write_indicator_lights, 0, region(copy, led::off_indicators, led::indicators_size));
    for (unsigned k = 0; (only & led::part_custom_groups) && k < led::custom_group_count; ++k) {
        const size_t off = led::off_custom_groups + k * led::custom_group_size;
        if (region_differs(copy, held, off, led::custom_group_size)) {
            // The block is built from the whole copy and the group number; sub stays 0, so the
            // group is identified inside the block.
            const custom_bkl::settings_block b = custom_bkl::make_settings_block(s, k);
            add_block(out, cmd::custom_bkl_settings, 0, {b.begin(), b.end()});
        }
    }
    // Both gains go in one command, the VU gain in value16 and the rhythm gain in value32. The
    // comparison covers the four bytes from off_vu_gain.
    if ((only & led::part_rhythm_gains) && region_differs(copy, held, led::off_vu_gain, 4)) {
        record_write w;
        w.command = cmd::rhythm_gains;
        w.value16 = packet::read_u16(s + led::off_vu_gain);
        w.value32 = packet::read_u16(s + led::off_rhythm_gain);
        out.push_back(std::move(w));
    }
    return out;
}

// The Bluetooth settings: the MAC table as a block (read back and checked),
// the connection slot, sleep and transmit power each as the short command
// the device-settings page sends.
std::vector<record_write> ble_writes(std::span<const uint8_t> copy, std::span<const uint8_t> held) {
    namespace ble = settings::ble;
    std::vector<record_write> out;
    // Same length guard, so the fixed Bluetooth offsets stay inside the copy.
    if (copy.size() < record_size::ble_params) return out;
    // The MAC table occupies the first mac_table bytes of the record.
    if (region_differs(copy, held, 0, record_size::mac_table))
        add_block(out, cmd::write_mac_table, 0, region(copy, 0, record_size::mac_table));
    if (region_differs(copy, held, ble::off_slot, 1)) {
        record_write w;
        w.command = cmd::set_ble_slot;
        w.sub = copy[ble::off_slot];
        out.push_back(std::move(w));
    }
    // Three bytes from off_sleep_on are compared. The on flag becomes sub 1 or 0, and the seconds
    // go in value16.
    if (region_differs(copy, held, ble::off_sleep_on, 3)) {
        record_write w;
        w.command = cmd::set_ble_sleep;
        w.sub = copy[ble::off_sleep_on] ? 1 : 0;
        w.value16 = settings::get_u16(copy, ble::off_sleep_seconds);
        out.push_back(std::move(w));
    }
    if (region_differs(copy, held, ble::off_tx_power, 1)) {
        record_write w;
        w.command = cmd::set_ble_power;
        w.sub = copy[ble::off_tx_power];
        out.push_back(std::move(w));
    }
    return out;
}

} // namespace

std::vector<record_write> writes_of(record_ref r, std::span<const uint8_t> copy, std::span<const uint8_t> held,
                                    led::parts lighting_parts) {
    // An empty copy, such as one for a reference that is out of range, gives no writes.
    if (copy.empty()) return {};
    if (r.kind == record_kind::lighting) return lighting_writes(copy, held, lighting_parts);
    if (r.kind == record_kind::ble_params) return ble_writes(copy, held);
    for (const whole_write& w : whole_writes)
        if (w.kind == r.kind) return {record_write{w.write, uint8_t(r.index), {copy.begin(), copy.end()}, 0, 0}};
    return {};
}

uint8_t read_command_of(record_kind k) {
    if (k == record_kind::lighting) return cmd::read_lighting;
    if (k == record_kind::ble_params) return cmd::read_ble_params;
    for (const whole_write& w : whole_writes)
        if (w.kind == k) return w.read;
    // Returns 0 when no rule matches the kind.
    return 0;
}

} // namespace qvk
