// The custom backlight records without a window: a group's mode byte and
// settings block, the effect picture's byte image, random colours, which
// pictures count as known, the painting selection, and how the virtual
// keyboard takes a picture written in chunks.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "lighting/bmp_header.h"
#include "lighting/custom_backlight.h"
#include "lighting/led_state.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "sim/default_records.h"
#include "sim/keyboard_firmware.h"

namespace qvk {
namespace {

using namespace custom_bkl;
using bytes = std::vector<uint8_t>;

// Each case holds a starting mode byte, the picture and the animation to set, and the byte
// expected after each change.
struct mode_case {
    uint8_t mode;
    unsigned set_picture, set_animation;
    uint8_t with_new_picture, with_new_animation;
};

// Bits 3-7 of the mode byte hold the picture and bits 0-2 hold the animation. For example, 0x19 is
// picture 3 with animation 1. Setting picture 19 gives 19<<3|1 = 0x99. The 0x2E case (picture 5,
// animation 6) shows that an animation outside the page's buttons survives a picture change:
// picture 1 gives 0x0E.
TEST(CustomGroup, PictureAndAnimationShareByteZeroWithoutDisturbingEachOther) {
    const mode_case cases[] = {
        // picture 3 animation 1 -> picture 19 keeps animation 1
        {0x19, 19, 3, 0x99, 0x1B},
        {0x00, 31, 2, 0xF8, 0x02},
        {0xFF, 0, 0, 0x07, 0xF8},
        // animations the page does not know (4..7) stay when the picture changes
        {0x2E, 1, 1, 0x0E, 0x29},
    };
    for (const mode_case& c : cases) {
        EXPECT_EQ(with_picture(c.mode, c.set_picture), c.with_new_picture) << int(c.mode);
        EXPECT_EQ(with_animation(c.mode, c.set_animation), c.with_new_animation) << int(c.mode);
        EXPECT_EQ(picture_of(with_picture(c.mode, c.set_picture)), c.set_picture);
        EXPECT_EQ(animation_of(with_animation(c.mode, c.set_animation)), c.set_animation);
    }
    // Decoding 0x99 gives back 19 and 1, the values the first case set.
    EXPECT_EQ(picture_of(0x99), 19u);
    EXPECT_EQ(animation_of(0x99), 1u);
}

// The block is the group number followed by its twelve bytes, read from 998 + 12·g. Group 5, for
// example, takes bytes 1058-1069.
TEST(CustomGroup, SettingsBlockIsTheGroupNumberThenItsTwelveBytes) {
    bytes led(led::size);
    // Each byte gets a different value from its neighbours, so a block taken one byte off would
    // not match.
    for (size_t i = 0; i < led.size(); ++i) led[i] = uint8_t(i * 7 + 3);
    for (unsigned g : {0u, 5u, 7u}) {
        const settings_block b = make_settings_block(led.data(), g);
        ASSERT_EQ(b.size(), 13u);
        EXPECT_EQ(b[0], g);
        for (size_t i = 0; i < led::custom_group_size; ++i)
            EXPECT_EQ(b[1 + i], led[998 + 12 * g + i]) << "group " << g << " byte " << i;
    }
}

// Position (c, r) starts at byte 24·c + 3·r and holds R, G, B. For example, (3, 1) is at 72 + 3 =
// 75, and (25, 7) is at 600 + 21 = 621. With 26 columns of 24 bytes, that makes 624 in all.
TEST(EffectPicture, EachPositionIsATripleAtTwentyFourPerColumnAndThreePerRow) {
    effect_picture p;
    p.set(0, 0, 0x010203);
    p.set(0, 7, 0x0A0B0C);
    p.set(3, 1, 0x112233);
    p.set(25, 7, 0xFEDCBA);
    const auto data = p.encode();
    ASSERT_EQ(data.size(), 624u);
    struct at { size_t offset; uint8_t r, g, b; };
    for (const at& a : {at{0, 1, 2, 3}, at{21, 0x0A, 0x0B, 0x0C}, at{75, 0x11, 0x22, 0x33}, at{621, 0xFE, 0xDC, 0xBA}}) {
        EXPECT_EQ(data[a.offset], a.r) << a.offset;
        EXPECT_EQ(data[a.offset + 1], a.g) << a.offset;
        EXPECT_EQ(data[a.offset + 2], a.b) << a.offset;
    }
    effect_picture back;
    back.decode(data.data());
    EXPECT_EQ(back, p);

    // The keyboard's own pictures survive a round trip byte for byte.
    const bytes stored = sim::default_custom_picture(19);
    back.decode(stored.data());
    const auto again = back.encode();
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), again.begin()));
}

// The seed for std::rand is fixed before 50 random fills, and every position of every fill is
// checked.
TEST(EffectPicture, RandomColoursNeverHaveAChannelOf255) {
    std::srand(12345);
    effect_picture p;
    bool differ = false;
    for (int round = 0; round < 50; ++round) {
        p.fill_random();
        for (unsigned c = 0; c < columns; ++c)
            for (unsigned r = 0; r < rows; ++r) {
                const uint32_t v = p.at(c, r);
                ASSERT_NE(v >> 16, 0xFFu);
                ASSERT_NE((v >> 8) & 0xFF, 0xFFu);
                ASSERT_NE(v & 0xFF, 0xFFu);
                // differ becomes true once any position's colour differs from (0, 0). A fill that
                // gave every position one colour would fail the final check.
                differ |= v != p.at(0, 0);
            }
    }
    EXPECT_TRUE(differ) << "every position gets its own colour";
}

TEST(PictureView, OnlyPicturesTheKeyboardSentCountAsLoadedAndEachIsReadInItsOwnSlot) {
    keyboard_records rec;
    const bytes data = sim::default_custom_picture(4);
    std::copy(data.begin(), data.end(), rec.custom_pictures[4].begin());
    const picture_view view(rec);
    // Bytes copied into the slot are not enough for the view to count the picture as loaded. Only
    // receive() marks it.
    EXPECT_FALSE(view.loaded(4)); // bytes alone do not make it known
    rec.receive(record_ref::custom_picture(4));
    EXPECT_TRUE(view.loaded(4));
    EXPECT_FALSE(view.loaded(5));
    // Position (2, 3) starts at byte 24·2 + 3·3 = 57, so its colour is bytes 57, 58 and 59 read as
    // R, G, B.
    const uint32_t at_2_3 = (uint32_t(data[57]) << 16) | (uint32_t(data[58]) << 8) | data[59];
    EXPECT_EQ(view.picture(4).at(2, 3), at_2_3);
    EXPECT_EQ(colour_at(rec.custom_pictures[4].data(), 2, 3), at_2_3);
    // A picture that has not been received reads as a default-built effect_picture.
    EXPECT_EQ(view.picture(5), effect_picture{});

    // Painting one position changes its three bytes and nothing else.
    set_colour(rec.custom_pictures[4].data(), 2, 3, 0xFF123456);
    EXPECT_EQ(view.picture(4).at(2, 3), 0x123456u);
    EXPECT_TRUE(rec.differs(record_ref::custom_picture(4)));
    bytes expected = data;
    expected[57] = 0x12;
    expected[58] = 0x34;
    expected[59] = 0x56;
    EXPECT_EQ(bytes(rec.custom_pictures[4].begin(), rec.custom_pictures[4].end()), expected);
    // Positions beyond the matrix and numbers beyond 31 are nothing.
    set_colour(rec.custom_pictures[4].data(), columns, 0, 0x111111);
    EXPECT_EQ(bytes(rec.custom_pictures[4].begin(), rec.custom_pictures[4].end()), expected);
    EXPECT_EQ(colour_at(rec.custom_pictures[4].data(), 0, rows), 0u);
    EXPECT_FALSE(view.loaded(32));
    EXPECT_EQ(view.picture(40), effect_picture{});
}

TEST(PositionSelection, PlainClickLeavesOneCtrlClickFlipsOnlyItsOwn) {
    position_selection s;
    s.select_only(2, 3);
    s.toggle(4, 1);
    s.toggle(25, 7);
    EXPECT_EQ(s.count(), 3u);
    s.toggle(4, 1); // Ctrl+click on a selected position deselects only it
    EXPECT_EQ(s.count(), 2u);
    EXPECT_FALSE(s.selected(4, 1));
    EXPECT_TRUE(s.selected(2, 3));
    EXPECT_TRUE(s.selected(25, 7));
    s.select_only(0, 0); // a plain click leaves exactly one
    EXPECT_EQ(s.count(), 1u);
    EXPECT_TRUE(s.selected(0, 0));
    // Inverting over the whole matrix selects every position except (0, 0), the one that was
    // selected before.
    s.invert(columns, rows);
    EXPECT_EQ(s.count(), positions - 1);
    EXPECT_FALSE(s.selected(0, 0));
    s.select_all(columns, rows);
    EXPECT_EQ(s.count(), positions);
    // Select all and invert keep to the part of the matrix a layout uses
    // (21 x 6 here); what lay outside it ends unselected.
    s.select_all(21, 6);
    EXPECT_EQ(s.count(), 21u * 6u);
    EXPECT_FALSE(s.selected(21, 0));
    EXPECT_FALSE(s.selected(0, 6));
    s.select_only(25, 7);
    s.toggle(3, 2);
    // (25, 7) lies outside 21 × 6 and ends unselected. (3, 2) lies inside and flips off. That
    // leaves 126 − 1 = 125 selected.
    s.invert(21, 6);
    EXPECT_EQ(s.count(), 21u * 6u - 1);
    EXPECT_FALSE(s.selected(25, 7));
    EXPECT_FALSE(s.selected(3, 2));
    // Positions outside the matrix are never selected.
    s.toggle(26, 0);
    s.select_only(0, 8);
    EXPECT_EQ(s.count(), 0u);
    EXPECT_FALSE(s.selected(26, 0));
}

// ---------------------------------------------------------------- BMP headers

// A BMP header: 14-byte file header, 40-byte info header (or a 12-byte core
// header), pixel rows from byte `pixels`.
bytes bmp_header(int32_t width, int32_t height, uint16_t bits, uint32_t compression, bool core = false) {
    // The pixel data starts right after the 14-byte file header and the info header: 14 + 40 = 54,
    // or 14 + 12 = 26 for a core header.
    const uint32_t pixels = core ? 26 : 54;
    bytes h(pixels, 0);
    h[0] = 'B';
    h[1] = 'M';
    // Only the low byte of the pixel offset is written, since both 54 and 26 fit in it.
    h[10] = uint8_t(pixels);
    h[14] = core ? 12 : 40;
    // put writes v little-endian into n bytes starting at `at`.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    if (core) {
        // A core header holds 16-bit width and height at bytes 18 and 20, and the bit count at
        // byte 24.
        put(18, uint32_t(width), 2);
        put(20, uint32_t(height), 2);
        put(24, bits, 2);
    } else {
        // An info header holds 32-bit width and height at bytes 18 and 22, the bit count at byte
        // 28, and the compression at byte 30.
        put(18, uint32_t(width), 4);
        put(22, uint32_t(height), 4);
        put(28, bits, 2);
        put(30, compression, 4);
    }
    return h;
}

TEST(BmpHeader, AFileIsCompleteWhenEveryRowItsHeaderPromisesIsThere) {
    struct bmp_case {
        const char* name;
        bytes header;
        size_t pixel_bytes;
        bool complete;
    };
    // Rows are padded to 4 bytes. 10 × 24 bits is 30 bytes, padded to 32. 3 × 32 bits is 12 bytes.
    // 5 × 8 bits becomes 8 bytes. 4 × 16 bits is 8 bytes, so 4 rows need 32 bytes but only 24 are
    // given. Compression 1 is not measured, and 0x7FFFFFFF squared cannot fit in 100 bytes.
    const bmp_case cases[] = {
        {"24-bit 10 x 4, rows padded to 32", bmp_header(10, 4, 24, 0), 32 * 4, true},
        {"24-bit 10 x 4, one byte short", bmp_header(10, 4, 24, 0), 32 * 4 - 1, false},
        {"top-down rows (negative height)", bmp_header(3, -2, 32, 0), 12 * 2, true},
        {"top-down rows, one row short", bmp_header(3, -2, 32, 0), 12, false},
        {"8-bit rows (the palette lies before them)", bmp_header(5, 3, 8, 0), 8 * 3, true},
        {"bit fields, short", bmp_header(4, 4, 16, 3), 8 * 3, false},
        {"core header, whole", bmp_header(2, 2, 24, 0, true), 8 * 2, true},
        {"core header, short", bmp_header(2, 2, 24, 0, true), 8, false},
        {"run-length rows are left to the reader", bmp_header(64, 64, 8, 1), 10, true},
        {"a huge promise in a small file", bmp_header(0x7FFFFFFF, 0x7FFFFFFF, 32, 0), 100, false},
    };
    for (const bmp_case& c : cases) {
        bytes file = c.header;
        // The pixel bytes are filled with 0x11 so that they are not all zero.
        file.resize(file.size() + c.pixel_bytes, 0x11);
        EXPECT_EQ(bmp::pixel_rows_complete(file), c.complete) << c.name;
    }
    const bytes other = {0x89, 'P', 'N', 'G', 0, 0};
    // Data that does not begin with "BM" passes, so another reader can judge it.
    EXPECT_TRUE(bmp::pixel_rows_complete(other)) << "other formats are the reader's to judge";
    // Four bytes are too short to hold the header fields, so the check fails.
    EXPECT_FALSE(bmp::pixel_rows_complete(bytes{'B', 'M', 0, 0})) << "a header cut short";
}

// ---------------------------------------------------------------- the virtual keyboard

std::vector<packet::packet64> chunks(uint8_t command, uint32_t sub, const bytes& data) {
    std::vector<packet::packet64> out;
    // Each chunk segment_block produces is collected in order, and the callback returns true for
    // every one.
    packet::segment_block(command, sub, data.data(), data.size(), [&](const packet::packet64& c) {
        out.push_back(c);
        return true;
    });
    return out;
}

bytes pattern(size_t n, uint8_t seed) {
    bytes b(n);
    // The bytes run up from seed and wrap at 256.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i);
    return b;
}

TEST(VirtualKeyboardPictures, PictureWrittenInChunksLandsInThePictureEveryChunkNames) {
    sim::keyboard_firmware fw("QVK", 0x0100);
    const bytes picture = pattern(picture_size, 40);
    const auto c = chunks(cmd::write_custom_data, 19, picture);
    // The 624 bytes of a picture travel in 12 chunks.
    ASSERT_EQ(c.size(), 12u);
    for (const auto& p : c) fw.handle(p, kind_usb);
    EXPECT_EQ(fw.record(cmd::read_custom_picture, 19), picture);
    // Picture 18, the neighbouring slot, must not receive the data.
    EXPECT_NE(fw.record(cmd::read_custom_picture, 18), picture);
}

TEST(VirtualKeyboardPictures, ABlockWhoseChunksNameDifferentPicturesIsDropped) {
    sim::keyboard_firmware fw("QVK", 0x0100);
    const bytes before19 = fw.record(cmd::read_custom_picture, 19);
    const bytes before20 = fw.record(cmd::read_custom_picture, 20);
    auto c = chunks(cmd::write_custom_data, 19, pattern(picture_size, 40));
    const auto other = chunks(cmd::write_custom_data, 20, pattern(picture_size, 40));
    // Chunk 5 (a middle one) and chunk 11 (the last) are each swapped for the chunk from picture
    // 20's block. Either way, neither slot may change.
    for (size_t mixed : {size_t(5), size_t(11)}) {
        auto sent = c;
        sent[mixed] = other[mixed];
        for (const auto& p : sent) fw.handle(p, kind_usb);
        EXPECT_EQ(fw.record(cmd::read_custom_picture, 19), before19) << mixed;
        EXPECT_EQ(fw.record(cmd::read_custom_picture, 20), before20) << mixed;
    }
    // The firmware recorded no message, so neither mixed block counted as a completed write.
    EXPECT_TRUE(fw.messages().empty());
    // The next whole block is taken.
    for (const auto& p : c) fw.handle(p, kind_usb);
    EXPECT_EQ(fw.record(cmd::read_custom_picture, 19), pattern(picture_size, 40));
}

} // namespace
} // namespace qvk
