#pragma once
// The custom backlight effects: eight effect groups in the lighting record,
// each naming one of 32 effect pictures the keyboard stores and an
// animation, and the pictures themselves, one colour for every position of
// the 26 x 8 key matrix. The pictures live in the tool's copy of the
// keyboard's records; the selection says which matrix positions the user
// picked for painting.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "link/command_catalogue.h"

namespace qvk {
struct keyboard_records;
}

namespace qvk::custom_bkl {

constexpr unsigned columns = 26;
constexpr unsigned rows = 8;
constexpr unsigned positions = columns * rows; // 208
constexpr unsigned picture_count = record_size::custom_picture_count; // 32
constexpr unsigned group_count = 8;
constexpr unsigned animation_count = 4; // static, scroll left, scroll right, breathing

// Effect picture (624 bytes): a colour triple red, green, blue per matrix
// position, column by column.
constexpr size_t picture_size = record_size::custom_picture;
constexpr size_t column_stride = 24;
constexpr size_t position_size = 3;
constexpr size_t position_offset(unsigned column, unsigned row) {
    return column_stride * column + position_size * row;
}

// Byte 0 of a group record: bits 0-2 animation, bits 3-7 picture number.
constexpr uint8_t animation_mask = 0x07;
constexpr unsigned picture_shift = 3;
unsigned animation_of(uint8_t mode);
unsigned picture_of(uint8_t mode);
uint8_t with_animation(uint8_t mode, unsigned animation); // bits 3-7 kept
uint8_t with_picture(uint8_t mode, unsigned picture);     // bits 0-2 kept

// The block that saves one group (command 59): the group number, then the
// group's 12-byte record as it lies in the lighting record.
constexpr size_t settings_size = record_size::custom_settings; // 13
constexpr size_t settings_off_group = 0;
constexpr size_t settings_off_record = 1;
using settings_block = std::array<uint8_t, settings_size>;
// `led_state` is the whole lighting record; group must be below 8.
settings_block make_settings_block(const uint8_t* led_state, unsigned group);

// One effect picture as colours 0xRRGGBB, position (column, row).
class effect_picture {
public:
    uint32_t at(unsigned column, unsigned row) const { return colours_[index(column, row)]; }
    void set(unsigned column, unsigned row, uint32_t rrggbb) { colours_[index(column, row)] = rrggbb & 0xFFFFFF; }
    // Every position gets its own random colour (no channel of 255).
    void fill_random();
    void fill(uint32_t rrggbb);

    // From and to the 624 bytes the keyboard stores.
    void decode(const uint8_t* data);
    std::array<uint8_t, picture_size> encode() const;

    bool operator==(const effect_picture&) const = default;

private:
    static constexpr size_t index(unsigned column, unsigned row) { return size_t(column) * rows + row; }
    std::array<uint32_t, positions> colours_{};
};

// A colour of a picture as the record holds it, read and painted in place.
uint32_t colour_at(const uint8_t* picture, unsigned column, unsigned row);
void set_colour(uint8_t* picture, unsigned column, unsigned row, uint32_t rrggbb);

// The 32 pictures as the tool's copy of the keyboard holds them, and which
// of them the page may show and edit: a picture counts as loaded once the
// keyboard sent it (or the user replaced it whole).
class picture_view {
public:
    explicit picture_view(const keyboard_records& rec) : rec_(&rec) {}
    // All black for a number above 31.
    effect_picture picture(unsigned number) const;
    bool loaded(unsigned number) const;

private:
    const keyboard_records* rec_;
};

// Matrix positions the user selected for painting.
class position_selection {
public:
    bool selected(unsigned column, unsigned row) const { return column < columns && row < rows && bits_[bit(column, row)]; }
    // A plain click: exactly this position.
    void select_only(unsigned column, unsigned row);
    // A click with Ctrl: this position flips, the others stay.
    void toggle(unsigned column, unsigned row);
    // Every position of the first `used_columns` x `used_rows` of the
    // matrix, the part a layout declares; none outside it.
    void select_all(unsigned used_columns, unsigned used_rows);
    // Positions of that part flip; any outside it end unselected.
    void invert(unsigned used_columns, unsigned used_rows);
    void clear() { bits_.reset(); }
    size_t count() const { return bits_.count(); }

private:
    static constexpr size_t bit(unsigned column, unsigned row) { return size_t(column) * rows + row; }
    std::bitset<positions> bits_;
};

} // namespace qvk::custom_bkl
