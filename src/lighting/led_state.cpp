/*
 * Reads and edits fields of the lighting record in place, using the offsets from led_state.h,
 * through a pointer that must reach a whole record because no size is checked. The effect count N
 * splits the current effect index: indices below builtin_count select a built-in effect record,
 * and indices from there up to N-1 select custom group index minus that count. The speed and
 * parameter getters and setters pick their path from that split. The indicator helpers pack and
 * unpack one light's flags byte and its 32-bit word W. stream_allowed gates streams on the master
 * switch and the link kind.
 */
#include "lighting/led_state.h"

#include "link/link_kind.h"
#include "link/packet.h"

namespace qvk::led {

unsigned builtin_count(const uint8_t* s) {
    // Example: N=12 gives 4 built-ins and N=5 gives 0. N=30 gives 22, which is cut to 17, so
    // effect 16 ends at byte 7+20*17=347, before the beads at 359.
    const unsigned n = s[off_effect_count];
    const unsigned b = n >= custom_group_count ? n - custom_group_count : 0;
    return b < builtin_effects_max ? b : builtin_effects_max;
}

bool master_on(const uint8_t* s) { return s[off_master] != 0; }

const uint8_t* builtin_effect(const uint8_t* s, unsigned i) {
    // Effect i starts at 7+20*i. i=3 gives byte 67.
    return i < builtin_count(s) ? s + off_effects + effect_size * i : nullptr;
}
uint8_t* builtin_effect(uint8_t* s, unsigned i) {
    return i < builtin_count(s) ? s + off_effects + effect_size * i : nullptr;
}

const uint8_t* custom_group(const uint8_t* s, unsigned k) {
    // Group k starts at 998+12*k. The last group, k=7, takes bytes 1082..1093.
    return k < custom_group_count ? s + off_custom_groups + custom_group_size * k : nullptr;
}
uint8_t* custom_group(uint8_t* s, unsigned k) {
    return k < custom_group_count ? s + off_custom_groups + custom_group_size * k : nullptr;
}

namespace {

// The custom group the current effect names, when it is a custom effect.
const uint8_t* current_custom(const uint8_t* s) {
    // Custom effects follow the built-ins. With N=12 (B=4) and cur=6 this yields group 2. An index
    // at or past N yields nullptr. When N exceeds 25 the group number can reach 8 or more, and
    // custom_group then returns nullptr too.
    const unsigned n = s[off_effect_count], cur = s[off_effect], b = builtin_count(s);
    if (cur >= n || cur < b) return nullptr;
    return custom_group(s, cur - b);
}

} // namespace

adjustable current_speed(const uint8_t* s) {
    adjustable a;
    // A built-in counts as adjustable when either 16-bit bound is non-zero. The value keeps only
    // the low byte of the stored speed: 0x0123 shows as 35.
    if (const uint8_t* e = builtin_effect(s, s[off_effect])) {
        a.minimum = packet::read_u16(e + eff_off_speed_min);
        a.maximum = packet::read_u16(e + eff_off_speed_max);
        a.enabled = a.minimum != 0 || a.maximum != 0;
        a.value = uint8_t(packet::read_u16(e + eff_off_speed));
    } else if (const uint8_t* g = current_custom(s)) {
        // A custom effect is adjustable only when its animation bits 0-2 are set. Its value and
        // bounds are single bytes.
        a.enabled = (g[cg_off_mode] & cg_animation_mask) != 0;
        a.value = g[cg_off_speed];
        a.minimum = g[cg_off_speed_min];
        a.maximum = g[cg_off_speed_max];
    }
    return a;
}

uint16_t stored_speed(const uint8_t* s) {
    // Unlike current_speed, this returns all 16 bits of a built-in's speed.
    if (const uint8_t* e = builtin_effect(s, s[off_effect])) return packet::read_u16(e + eff_off_speed);
    if (const uint8_t* g = current_custom(s)) return g[cg_off_speed];
    return 0;
}

adjustable current_parameter(const uint8_t* s) {
    adjustable a;
    // Custom effects and invalid indices leave the default: disabled, all zero.
    if (const uint8_t* e = builtin_effect(s, s[off_effect])) {
        a.value = e[eff_off_param];
        a.minimum = e[eff_off_param_min];
        a.maximum = e[eff_off_param_max];
        a.enabled = a.minimum != 0 || a.maximum != 0;
    }
    return a;
}

bool current_has_centre(const uint8_t* s) {
    // False both for custom effects and when the index names no effect.
    const uint8_t* e = builtin_effect(s, s[off_effect]);
    return e && e[eff_off_centre] != 0;
}

bool set_current_speed(uint8_t* s, uint16_t speed) {
    if (uint8_t* e = builtin_effect(s, s[off_effect])) {
        packet::write_u16(e + eff_off_speed, speed);
        return true;
    }
    if (const uint8_t* g = current_custom(s)) {
        // g is a const pointer, so the writable address is rebuilt from g's offset in s. Only the
        // low byte is stored: speed 300 becomes 44.
        s[size_t(g - s) + cg_off_speed] = uint8_t(speed);
        return true;
    }
    return false;
}

bool set_current_parameter(uint8_t* s, uint8_t value) {
    uint8_t* e = builtin_effect(s, s[off_effect]);
    if (!e) return false;
    e[eff_off_param] = value;
    return true;
}

uint8_t bead_brightness(const uint8_t* s, unsigned p) {
    // The brightness is the upper 7 bits: byte 0xC9 gives 100. Bit 0 is the colour order.
    // Positions at 128 or above give 0 and false.
    return p < beads_size ? uint8_t(s[off_beads + p] >> bead_brightness_shift) : 0;
}
bool bead_rgb(const uint8_t* s, unsigned p) { return p < beads_size && (s[off_beads + p] & bead_format_bit); }

namespace indicator {

// Light i starts at 973+8*i. NUM, CAPS and SCROLL are 0..2, and any other i gives nullptr.
uint8_t* at(uint8_t* s, unsigned i) { return i < indicator_count ? s + off_indicators + indicator_size * i : nullptr; }
const uint8_t* at(const uint8_t* s, unsigned i) {
    return i < indicator_count ? s + off_indicators + indicator_size * i : nullptr;
}

bool on(const uint8_t* ind) { return ind[off_flags] & 1; }
// Only bit 0 changes, so the effect in bits 1-7 is kept.
void set_on(uint8_t* ind, bool v) { ind[off_flags] = uint8_t((ind[off_flags] & ~1u) | (v ? 1u : 0u)); }
uint8_t effect(const uint8_t* ind) { return uint8_t(ind[off_flags] >> 1); }
// The on bit is kept. Example: e=3 while on gives 7. Bit 7 of e is lost in the shift.
void set_effect(uint8_t* ind, uint8_t e) { ind[off_flags] = uint8_t((ind[off_flags] & 1u) | (unsigned(e) << 1)); }
uint32_t word(const uint8_t* ind) { return packet::read_u32(ind + off_word); }
void set_word(uint8_t* ind, uint32_t w) { packet::write_u32(ind + off_word, w); }

// W layout: source in bits 0-1, column 2-6, row 7-9, chain 10-16, x 17-20, y 21-24. The fields do
// not overlap, so switching source leaves the other sources' fields as they were.
uint32_t source_of(uint32_t w) { return w & source_mask; }
unsigned column_of(uint32_t w) { return (w >> column_shift) & column_mask; }
unsigned row_of(uint32_t w) { return (w >> row_shift) & row_mask; }
unsigned chain_of(uint32_t w) { return (w >> chain_shift) & chain_mask; }
unsigned x_of(uint32_t w) { return (w >> x_shift) & x_mask; }
unsigned y_of(uint32_t w) { return (w >> y_shift) & y_mask; }

namespace {
// Clears the field, then inserts v cut to the mask, so oversized values wrap: column 33 is stored
// as 1.
uint32_t put(uint32_t w, uint32_t v, unsigned shift, uint32_t mask) {
    return (w & ~(mask << shift)) | ((v & mask) << shift);
}
} // namespace

uint32_t with_key(uint32_t w, unsigned column, unsigned row) {
    // Example: with_key(0, 3, 2) gives 1 + (3<<2) + (2<<7) = 269.
    return put(put(put(w, source_key, 0, source_mask), column, column_shift, column_mask), row, row_shift, row_mask);
}
uint32_t with_matrix_cell(uint32_t w, unsigned x, unsigned y) {
    return put(put(put(w, source_matrix, 0, source_mask), x, x_shift, x_mask), y, y_shift, y_mask);
}
uint32_t with_bead(uint32_t w, unsigned chain_pos) {
    // Example: with_bead(0, 5) gives 3 + (5<<10) = 5123.
    return put(put(w, source_bead, 0, source_mask), chain_pos, chain_shift, chain_mask);
}

} // namespace indicator

} // namespace qvk::led

namespace qvk {

bool stream_allowed(const uint8_t* led_state, uint32_t link_kind) {
    // Both conditions must hold; any other link kind is refused even while the lights are on.
    return led::master_on(led_state) && (link_kind == kind_usb || link_kind == kind_ble);
}

} // namespace qvk
