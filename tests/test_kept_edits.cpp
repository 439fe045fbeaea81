// Edits kept over a lost link go back into the tool's copy of the returning
// keyboard as edits of what it held; the lighting record goes back to the
// keyboard only in the parts that differ.

#include <gtest/gtest.h>

#include "lighting/led_state.h"
#include "lighting/lighting_parts.h"
#include "link/kept_edits.h"
#include "link/record_writes.h"
#include "maint/device_settings.h"

namespace qvk {
namespace {

TEST(KeptEdits, AreKeptPerKeyboardAndRestoredAsEditsOfWhatTheKeyboardHeld) {
    // receive makes the current bytes the held copy, so later changes count as edits. Filling
    // before receive sets the held bytes, 7 here.
    keyboard_records lost;
    lost.flayers[2].fill(7);
    lost.receive(record_ref::flayer(2));
    lost.flayers[2][100] = 9; // the edit
    lost.macros[4].fill(1);
    // Bytes equal to what the keyboard held are no edit, so this record is not kept.
    lost.receive(record_ref::macro(4)); // unchanged: not kept

    kept_edits kept;
    // Kept edits are filed under the keyboard's name and number together, and both must match for
    // has and take.
    kept.keep("QVK A", 0x0102, lost);
    EXPECT_FALSE(kept.has("QVK A", 0x0103));
    EXPECT_FALSE(kept.has("QVK B", 0x0102));
    // take hands the edits out and forgets them, so a later has or take for the same keyboard
    // finds nothing.
    auto k = kept.take("QVK A", 0x0102);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->records.size(), 1u);
    EXPECT_FALSE(kept.has("QVK A", 0x0102));

    // Layer 2 read again in the new connection: the edit goes over the
    // fresh bytes.
    keyboard_records again;
    again.flayers[2].fill(7);
    again.receive(record_ref::flayer(2));
    // restore returns the records it wrote back, here the one layer.
    EXPECT_EQ(kept_edits::restore(*k, again), std::vector<record_ref>{record_ref::flayer(2)});
    EXPECT_EQ(again.flayers[2][100], 9);
    // The held copy keeps the fresh 7 from the keyboard while the tool's copy gets the kept 9, so
    // byte 100 shows as an edit to be written.
    EXPECT_EQ(again.holds.get(record_ref::flayer(2))[100], 7);

    // Layer 2 not read yet: it is the keyboard's record as it held it, with
    // the edit, and may be written.
    keyboard_records unread;
    // With the record unread, restore installs the kept held bytes as if they were received. The
    // record then has a known source and may be written.
    EXPECT_EQ(kept_edits::restore(*k, unread), std::vector<record_ref>{record_ref::flayer(2)});
    EXPECT_TRUE(unread.sources.received(record_ref::flayer(2)));
    EXPECT_EQ(unread.holds.get(record_ref::flayer(2))[0], 7);
    EXPECT_EQ(unread.flayers[2][100], 9);
    EXPECT_TRUE(unread.sources.may_write(cmd::write_flayer, 2));
}

TEST(KeptEdits, ARecordReplacedWholeStaysReplaced) {
    keyboard_records lost;
    lost.tlayers[1].fill(3);
    // A record marked replaced has no held bytes to compare with, so the whole record is kept.
    lost.sources.mark_replaced(record_ref::tlayer(1));
    kept_edits kept;
    kept.keep("QVK A", 1, lost);
    auto k = kept.take("QVK A", 1);
    ASSERT_TRUE(k);
    keyboard_records next;
    EXPECT_EQ(kept_edits::restore(*k, next), std::vector<record_ref>{record_ref::tlayer(1)});
    // In the new connection it keeps its replaced source and all of its bytes, not just a
    // difference.
    EXPECT_EQ(next.sources.source(record_ref::tlayer(1)), record_source::replaced);
    EXPECT_EQ(next.tlayers[1][0], 3);
}

// Every custom picture has its own copy: edits of two pictures are kept and
// come back each into its own slot.
TEST(KeptEdits, EditsOfSeveralCustomPicturesComeBackEachToItsOwn) {
    keyboard_records lost;
    for (unsigned p : {3u, 7u}) {
        lost.receive(record_ref::custom_picture(p));
        lost.custom_pictures[p][0] = uint8_t(p);
    }
    kept_edits kept;
    kept.keep("QVK A", 1, lost);
    auto k = kept.take("QVK A", 1);
    ASSERT_TRUE(k);
    keyboard_records next;
    // Picture 7, already read in the new connection, still takes its kept edit, and restore lists
    // the pictures in ascending order.
    next.receive(record_ref::custom_picture(7)); // read again before the offer
    EXPECT_EQ(kept_edits::restore(*k, next),
              (std::vector<record_ref>{record_ref::custom_picture(3), record_ref::custom_picture(7)}));
    EXPECT_EQ(next.custom_pictures[3][0], 3);
    EXPECT_EQ(next.custom_pictures[7][0], 7);
    // A picture with no kept edit is left alone.
    EXPECT_EQ(next.custom_pictures[5][0], 0);
}

TEST(RecordWrites, WholeRecordsGoWithTheirPagesWriteAndNumber) {
    keyboard_records r;
    r.macros[5].fill(2);
    // An empty held record means nothing is known of the keyboard. The whole macro group then goes
    // as one write, with the group number as sub.
    const auto w = writes_of(record_ref::macro(5), r.copy_of(record_ref::macro(5)), {});
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].command, cmd::write_macro);
    EXPECT_EQ(w[0].sub, 5);
    EXPECT_EQ(w[0].block.size(), record_size::macro_group);
}

TEST(RecordWrites, BluetoothSettingsGoAsTheCommandsTheirPageSends) {
    namespace ble = settings::ble;
    const std::vector<uint8_t> held(record_size::ble_params, 0);
    struct ble_case {
        const char* what;
        size_t offset;
        uint8_t value;
        record_write write;
    };
    // Each case changes one byte. An entry's own address goes as the whole MAC table, sleep
    // seconds go as a field of the sleep command with sub 0, and the other cases carry the new
    // value in sub.
    const ble_case cases[] = {
        {"own address of entry 7", 7 * ble::entry_size + ble::off_own_mac, 0x42,
         {cmd::write_mac_table, 0, {}, 0, 0}},
        {"slot", ble::off_slot, 3, {cmd::set_ble_slot, 3, {}, 0, 0}},
        {"sleep on", ble::off_sleep_on, 1, {cmd::set_ble_sleep, 1, {}, 0, 0}},
        {"sleep seconds", ble::off_sleep_seconds, 0x2C, {cmd::set_ble_sleep, 0, {}, 0x2C, 0}},
        {"transmit power", ble::off_tx_power, 0xFC, {cmd::set_ble_power, 0xFC, {}, 0, 0}},
    };
    for (const ble_case& c : cases) {
        std::vector<uint8_t> copy = held;
        copy[c.offset] = c.value;
        record_write expected = c.write;
        // The MAC table write carries the first mac_table bytes of the edited copy, entry 7's
        // changed address among them.
        if (expected.command == cmd::write_mac_table)
            expected.block.assign(copy.begin(), copy.begin() + record_size::mac_table);
        EXPECT_EQ(writes_of(record_ref::of(record_kind::ble_params), copy, held),
                  std::vector<record_write>{expected})
            << c.what;
    }
    // An unchanged record makes no writes.
    EXPECT_TRUE(writes_of(record_ref::of(record_kind::ble_params), held, held).empty());
}

TEST(RecordWrites, LightingWritesOnlyThePartsThatDiffer) {
    std::vector<uint8_t> held(led::size, 0);
    struct part_case {
        const char* what;
        size_t offset;
        uint8_t command;
        uint8_t sub;
    };
    // Each case changes one byte of one part. Ambient group 5 goes with its group number as sub,
    // and the other parts go with the sub shown.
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
    // Every part edited: a page's save writes its own parts only.
    std::vector<uint8_t> all = held;
    for (const part_case& c : cases) all[c.offset] = 1;
    // The last argument limits the writes to the parts of the page that saves. Other changed parts
    // stay unwritten.
    const auto ambient = writes_of(record_ref::of(record_kind::lighting), all, held, led::part_ambient);
    ASSERT_EQ(ambient.size(), 1u);
    EXPECT_EQ(ambient[0].command, cmd::write_ambient_group);
    const auto two =
        writes_of(record_ref::of(record_kind::lighting), all, held, led::part_beads | led::part_custom_groups);
    // Here the beads write comes before the custom groups write.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].command, cmd::write_beads);
    EXPECT_EQ(two[1].command, cmd::custom_bkl_settings);
    // Nothing known of the keyboard: every part goes.
    EXPECT_GT(writes_of(record_ref::of(record_kind::lighting), held, {}).size(), 10u);
}

TEST(LightingParts, APageSeesOnlyItsOwnPartOfTheSharedRecordAsEdited) {
    keyboard_records r;
    const record_ref lighting = record_ref::of(record_kind::lighting);
    r.lighting[led::off_ambient_groups + 5 * led::ambient_group_size + 80] = 7;
    // Before the record is received there is nothing to compare with, so even this change is no
    // edit.
    EXPECT_FALSE(led::lighting_edited(r, led::all_parts)); // not read: nothing is an edit
    r.receive(lighting);
    // receive takes the changed byte into the held copy, so the copy equals what the keyboard is
    // taken to hold.
    EXPECT_FALSE(led::lighting_edited(r, led::all_parts));
    r.lighting[led::off_ambient_groups + 5 * led::ambient_group_size + 80] = 8; // last byte of group 5
    r.lighting[led::off_custom_groups] = 0x19;                                   // first byte of group 0
    EXPECT_TRUE(led::lighting_edited(r, led::part_ambient));
    EXPECT_TRUE(led::lighting_edited(r, led::part_custom_groups));
    for (const led::parts other : {led::part_backlight, led::part_beads, led::part_indicators, led::part_rhythm_gains})
        EXPECT_FALSE(led::lighting_edited(r, other)) << other;
    // The per-group ranges narrow further: among the ambient groups only group 5 shows an edit,
    // and among the custom groups only group 0.
    for (unsigned g = 0; g < led::ambient_group_count; ++g)
        EXPECT_EQ(led::lighting_edited(r, led::ambient_group_range(g)), g == 5) << g;
    for (unsigned k = 0; k < led::custom_group_count; ++k)
        EXPECT_EQ(led::lighting_edited(r, led::custom_group_range(k)), k == 0) << k;
    // confirm takes the current bytes as held, so the edits no longer count.
    r.confirm(lighting);
    EXPECT_FALSE(led::lighting_edited(r, led::all_parts));
}

} // namespace
} // namespace qvk
