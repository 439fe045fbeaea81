/*
 * Packs and unpacks a custom group's mode byte, builds the save block for one group, converts
 * effect pictures between the stored 624-byte form and 0xRRGGBB colours, and tracks painted matrix
 * positions in a bitset. Stored offsets come from position_offset. Example: column 1, row 2 is at
 * 24 + 6 = 30.
 */
#include "lighting/custom_backlight.h"

#include <cstring>

#include "common/colour.h"
#include "lighting/led_state.h"
#include "link/keyboard_records.h"

namespace qvk::custom_bkl {

unsigned animation_of(uint8_t mode) { return mode & animation_mask; }
unsigned picture_of(uint8_t mode) { return unsigned(mode) >> picture_shift; }

uint8_t with_animation(uint8_t mode, unsigned animation) {
    return uint8_t((mode & ~animation_mask) | (animation & animation_mask));
}

uint8_t with_picture(uint8_t mode, unsigned picture) {
    // The picture number wraps. Example: picture 33 becomes 1, which becomes 0x08 in the byte, and
    // the animation bits are kept.
    return uint8_t((mode & animation_mask) | ((picture % picture_count) << picture_shift));
}

settings_block make_settings_block(const uint8_t* led_state, unsigned group) {
    settings_block b{};
    b[settings_off_group] = uint8_t(group);
    // If led::custom_group gives null for the group, the record bytes after the group number stay
    // zero.
    if (const uint8_t* g = led::custom_group(led_state, group))
        std::memcpy(&b[settings_off_record], g, led::custom_group_size);
    return b;
}

void effect_picture::fill_random() {
    for (uint32_t& c : colours_) c = colour::random_colour();
}

// Any bits above the low 24 are dropped, matching set.
void effect_picture::fill(uint32_t rrggbb) { colours_.fill(rrggbb & 0xFFFFFF); }

void effect_picture::decode(const uint8_t* data) {
    for (unsigned c = 0; c < columns; ++c)
        for (unsigned r = 0; r < rows; ++r) set(c, r, colour::from_triple(data + position_offset(c, r)));
}

std::array<uint8_t, picture_size> effect_picture::encode() const {
    std::array<uint8_t, picture_size> out{};
    for (unsigned c = 0; c < columns; ++c)
        for (unsigned r = 0; r < rows; ++r) colour::to_triple(at(c, r), &out[position_offset(c, r)]);
    return out;
}

uint32_t colour_at(const uint8_t* picture, unsigned column, unsigned row) {
    // A position outside the 26 x 8 matrix reads as 0.
    if (column >= columns || row >= rows) return 0;
    return colour::from_triple(picture + position_offset(column, row));
}

void set_colour(uint8_t* picture, unsigned column, unsigned row, uint32_t rrggbb) {
    if (column < columns && row < rows) colour::to_triple(rrggbb & 0xFFFFFF, picture + position_offset(column, row));
}

effect_picture picture_view::picture(unsigned number) const {
    effect_picture p;
    // An out-of-range number leaves the default all-zero colours.
    if (number < picture_count) p.decode(rec_->custom_pictures[number].data());
    return p;
}

bool picture_view::loaded(unsigned number) const {
    // A picture counts as loaded only if the records' sources know that picture's record.
    return number < picture_count && rec_->sources.known(record_ref::custom_picture(number));
}

void position_selection::select_only(unsigned column, unsigned row) {
    bits_.reset();
    if (column < columns && row < rows) bits_.set(bit(column, row));
}

void position_selection::toggle(unsigned column, unsigned row) {
    if (column < columns && row < rows) bits_.flip(bit(column, row));
}

void position_selection::select_all(unsigned used_columns, unsigned used_rows) {
    bits_.reset();
    for (unsigned c = 0; c < used_columns && c < columns; ++c)
        for (unsigned r = 0; r < used_rows && r < rows; ++r) bits_.set(bit(c, r));
}

void position_selection::invert(unsigned used_columns, unsigned used_rows) {
    position_selection all;
    all.select_all(used_columns, used_rows);
    // Bits outside the used area are cleared. Example: on a used 2 x 2 area with only (0,0)
    // selected, the result is (0,1), (1,0) and (1,1).
    bits_ = ~bits_ & all.bits_;
}

} // namespace qvk::custom_bkl
