/*
 * Keeps one record_source per slot in a flat table. The six single records take slots 0 to 5,
 * followed by runs of function layers, trigger layers, macro groups and custom pictures, each run
 * as long as its kind's count. slot and ref_of_slot convert between references and slots. Any
 * reference that is out of range maps to slot_count: it reads as unread, and marks on it are
 * dropped. write_rules maps each write command to the record it sends, so may_write can refuse a
 * send whose record this connection does not know.
 */
#include "link/record_sources.h"

namespace qvk {

namespace {

// Which record each write command sends. A numbered record takes its number
// from the command's sub value.
struct write_rule {
    uint8_t command;
    record_kind kind;
    // When false, the record number is always 0 and the sub value is ignored.
    bool numbered_by_sub;
};

// Several commands share one record, so a short backlight or Bluetooth command is refused until
// the whole lighting or ble_params record is known.
constexpr write_rule write_rules[] = {
    {cmd::write_scan_params, record_kind::scan_params, false},
    {cmd::write_mac_table, record_kind::ble_params, false},
    {cmd::set_ble_slot, record_kind::ble_params, false},
    {cmd::set_ble_sleep, record_kind::ble_params, false},
    {cmd::set_ble_power, record_kind::ble_params, false},
    {cmd::write_flayer, record_kind::flayer, true},
    {cmd::write_tlayer, record_kind::tlayer, true},
    {cmd::write_indicator_actions, record_kind::indicator_actions, false},
    {cmd::write_layer_state, record_kind::layer_state, false},
    // The backlight values, the custom groups, ambient groups, indicator
    // lights, beads and rhythm gains all live in the lighting record.
    {cmd::bkl_driver_current, record_kind::lighting, false},
    {cmd::bkl_red, record_kind::lighting, false},
    {cmd::bkl_green, record_kind::lighting, false},
    {cmd::bkl_blue, record_kind::lighting, false},
    {cmd::bkl_effect, record_kind::lighting, false},
    {cmd::bkl_speed, record_kind::lighting, false},
    {cmd::bkl_parameter, record_kind::lighting, false},
    {cmd::bkl_centre_correction, record_kind::lighting, false},
    {cmd::bkl_master_switch, record_kind::lighting, false},
    {cmd::custom_bkl_settings, record_kind::lighting, false},
    {cmd::write_ambient_group, record_kind::lighting, false},
    {cmd::write_indicator_lights, record_kind::lighting, false},
    {cmd::write_beads, record_kind::lighting, false},
    {cmd::rhythm_gains, record_kind::lighting, false},
    {cmd::write_custom_data, record_kind::custom_picture, true},
    {cmd::write_macro, record_kind::macro_group, true},
    {cmd::write_trigger_mode, record_kind::trigger_mode, false},
};

} // namespace

std::optional<record_ref> record_written_by(uint32_t command, uint32_t sub) {
    for (const write_rule& r : write_rules)
        if (r.command == command) return record_ref{r.kind, r.numbered_by_sub ? unsigned(sub) : 0u};
    return std::nullopt;
}

size_t record_sources::slot(record_ref r) {
    size_t base = 0;
    // Uses the base set by the case before the call. For example, function layer 2 gives 6 + 2 =
    // 8.
    auto numbered = [&](unsigned count) { return r.index < count ? base + r.index : slot_count; };
    switch (r.kind) {
    case record_kind::scan_params: return 0;
    case record_kind::ble_params: return 1;
    case record_kind::layer_state: return 2;
    case record_kind::lighting: return 3;
    case record_kind::indicator_actions: return 4;
    case record_kind::trigger_mode: return 5;
    case record_kind::flayer: base = 6; return numbered(record_size::flayer_count);
    // For example, trigger layer 0 lands at slot 6 + flayer_count, just after the last function
    // layer.
    case record_kind::tlayer: base = 6 + record_size::flayer_count; return numbered(record_size::tlayer_count);
    case record_kind::macro_group:
        base = 6 + record_size::flayer_count + record_size::tlayer_count;
        return numbered(record_size::macro_group_count);
    case record_kind::custom_picture:
        base = 6 + record_size::flayer_count + record_size::tlayer_count + record_size::macro_group_count;
        return numbered(record_size::custom_picture_count);
    }
    // Reached only by a kind value outside the enum, which is treated as naming nothing.
    return slot_count;
}

record_ref record_sources::ref_of_slot(size_t s) {
    constexpr record_kind singles[] = {record_kind::scan_params, record_kind::ble_params,
                                       record_kind::layer_state, record_kind::lighting,
                                       record_kind::indicator_actions, record_kind::trigger_mode};
    // This order matches the fixed slots 0 to 5 returned by slot().
    if (s < 6) return record_ref::of(singles[s]);
    s -= 6;
    if (s < record_size::flayer_count) return record_ref::flayer(unsigned(s));
    s -= record_size::flayer_count;
    if (s < record_size::tlayer_count) return record_ref::tlayer(unsigned(s));
    s -= record_size::tlayer_count;
    if (s < record_size::macro_group_count) return record_ref::macro(unsigned(s));
    s -= record_size::macro_group_count;
    // A slot at or past slot_count gives a custom picture number at or past its count, which
    // slot() maps back to slot_count.
    return record_ref::custom_picture(unsigned(s));
}

record_source record_sources::source(record_ref r) const {
    const size_t s = slot(r);
    // Any reference that is out of range counts as unread.
    return s < slot_count ? sources_[s] : record_source::unread;
}

void record_sources::mark_received(record_ref r) {
    const size_t s = slot(r);
    if (s < slot_count) sources_[s] = record_source::received;
}

void record_sources::mark_replaced(record_ref r) {
    const size_t s = slot(r);
    // Only an unread record becomes replaced. A received one stays received, so its confirmed
    // bytes remain the base for comparison.
    if (s < slot_count && sources_[s] == record_source::unread) sources_[s] = record_source::replaced;
}

void record_sources::forget(record_ref r) {
    const size_t s = slot(r);
    if (s < slot_count) sources_[s] = record_source::unread;
}

bool record_sources::may_write(uint32_t command, uint32_t sub) const {
    const std::optional<record_ref> r = record_written_by(command, sub);
    // A command with no stored record always passes.
    return !r || known(*r);
}

} // namespace qvk
