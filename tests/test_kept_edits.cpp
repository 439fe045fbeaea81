// Edits kept over a lost link go back into the tool's copy of the returning
// keyboard as edits of what it held; the lighting record goes back to the
// keyboard only in the parts that differ.

#include <gtest/gtest.h>

#include "lighting/led_state.h"
#include "link/kept_edits.h"
#include "link/record_writes.h"

namespace qvk {
namespace {

TEST(KeptEdits, AreKeptPerKeyboardAndRestoredAsEditsOfWhatTheKeyboardHeld) {
    keyboard_records lost;
    lost.flayers[2].fill(7);
    lost.receive(record_ref::flayer(2));
    lost.flayers[2][100] = 9; // the edit
    lost.macros[4].fill(1);
    lost.receive(record_ref::macro(4)); // unchanged: not kept

    kept_edits kept;
    kept.keep("QVK A", 0x0102, lost);
    EXPECT_FALSE(kept.has("QVK A", 0x0103));
    EXPECT_FALSE(kept.has("QVK B", 0x0102));
    auto k = kept.take("QVK A", 0x0102);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->records.size(), 1u);
    EXPECT_FALSE(kept.has("QVK A", 0x0102));

    // Layer 2 read again in the new connection: the edit goes over the
    // fresh bytes.
    keyboard_records again;
    again.flayers[2].fill(7);
    again.receive(record_ref::flayer(2));
    EXPECT_EQ(kept_edits::restore(*k, again), std::vector<record_ref>{record_ref::flayer(2)});
    EXPECT_EQ(again.flayers[2][100], 9);
    EXPECT_EQ(again.holds.get(record_ref::flayer(2))[100], 7);

    // Layer 2 not read yet: it is the keyboard's record as it held it, with
    // the edit, and may be written.
    keyboard_records unread;
    EXPECT_EQ(kept_edits::restore(*k, unread), std::vector<record_ref>{record_ref::flayer(2)});
    EXPECT_TRUE(unread.sources.received(record_ref::flayer(2)));
    EXPECT_EQ(unread.holds.get(record_ref::flayer(2))[0], 7);
    EXPECT_EQ(unread.flayers[2][100], 9);
    EXPECT_TRUE(unread.sources.may_write(cmd::write_flayer, 2));
}

TEST(KeptEdits, ARecordReplacedWholeStaysReplaced) {
    keyboard_records lost;
    lost.tlayers[1].fill(3);
    lost.sources.mark_replaced(record_ref::tlayer(1));
    kept_edits kept;
    kept.keep("QVK A", 1, lost);
    auto k = kept.take("QVK A", 1);
    ASSERT_TRUE(k);
    keyboard_records next;
    EXPECT_EQ(kept_edits::restore(*k, next), std::vector<record_ref>{record_ref::tlayer(1)});
    EXPECT_EQ(next.sources.source(record_ref::tlayer(1)), record_source::replaced);
    EXPECT_EQ(next.tlayers[1][0], 3);
}

TEST(RecordWrites, WholeRecordsGoWithTheirPagesWriteAndNumber) {
    keyboard_records r;
    r.macros[5].fill(2);
    const auto w = writes_of(record_ref::macro(5), r.copy_of(record_ref::macro(5)), {});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].command, cmd::write_macro);
    EXPECT_EQ(w[0].sub, 5);
    EXPECT_EQ(w[0].block.size(), record_size::macro_group);
    // The Bluetooth settings have no write of their own.
    EXPECT_TRUE(writes_of(record_ref::of(record_kind::ble_params), r.copy_of(record_ref::of(record_kind::ble_params)),
                          {}).empty());
}

TEST(RecordWrites, LightingWritesOnlyThePartsThatDiffer) {
    std::vector<uint8_t> held(led::size, 0);
    struct part_case {
        const char* what;
        size_t offset;
        uint8_t command;
        uint8_t sub;
    };
    const part_case cases[] = {
        {"master switch", led::off_master, cmd::bkl_master_switch, 1},
        {"red", led::off_red, cmd::bkl_red, 1},
        {"bead", led::off_beads + 127, cmd::write_beads, 0},
        {"ambient group 5", led::off_ambient_groups + 5 * led::ambient_group_size, cmd::write_ambient_group, 5},
        {"indicator", led::off_indicators + 23, cmd::write_indicator_lights, 0},
        {"custom group 7", led::off_custom_groups + 7 * led::custom_group_size + 11, cmd::custom_bkl_settings, 0},
        {"rhythm gain", led::off_rhythm_gain + 1, cmd::rhythm_gains, 0},
    };
    for (const part_case& c : cases) {
        std::vector<uint8_t> copy = held;
        copy[c.offset] = 1;
        const auto w = writes_of(record_ref::of(record_kind::lighting), copy, held);
        ASSERT_EQ(w.size(), 1u) << c.what;
        EXPECT_EQ(w[0].command, c.command) << c.what;
        EXPECT_EQ(w[0].sub, c.sub) << c.what;
    }
    EXPECT_TRUE(writes_of(record_ref::of(record_kind::lighting), held, held).empty());
    // Nothing known of the keyboard: every part goes.
    EXPECT_GT(writes_of(record_ref::of(record_kind::lighting), held, {}).size(), 10u);
}

} // namespace
} // namespace qvk
