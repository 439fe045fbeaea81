// The history of the user's edits of the keyboard records: the ranges an
// action records, undo and redo per page, redo dropped by a new action,
// actions over bytes changed since, and a new keyboard.

#include <gtest/gtest.h>

#include "link/edit_history.h"
#include "link/keyboard_records.h"

namespace qvk {
namespace {

// Each owner keeps its own undo and redo stacks, so page_a and page_b must differ for the per-page
// tests to mean anything.
constexpr int page_a = 1;
constexpr int page_b = 2;

// The two records live in different arrays, so an action on one never changes bytes the other's
// actions recorded.
const record_ref layer0 = record_ref::flayer(0);
const record_ref group3 = record_ref::macro(3);

// Every test starts with layer0 all 0x11 and group3 all 0x22, both as received from the keyboard,
// so 0x11 and 0x22 are the bytes undo returns to and that differs() compares against.
struct history_test : ::testing::Test {
    keyboard_records recs;
    std::vector<record_ref> changed;

    void SetUp() override {
        recs.flayers[0].fill(0x11);
        // Receiving after the fill makes 0x11 the keyboard's copy; without it the final undo in
        // the first test would still leave the record differing.
        recs.receive(layer0);
        recs.macros[3].fill(0x22);
        recs.receive(group3);
    }
    // Both wrappers pass the same changed vector, which the step fills with the records it
    // touched.
    history_step undo(int owner) { return recs.history.undo(recs, owner, changed); }
    history_step redo(int owner) { return recs.history.redo(recs, owner, changed); }
};

TEST(edit_history_diff, ranges_cover_the_changed_bytes_and_join_near_runs) {
    struct row {
        std::vector<size_t> changed_at;
        std::vector<std::pair<size_t, size_t>> want;  // offset, length
    };
    // Each row lists the changed positions and the expected (offset, length) ranges; e.g. {4, 5,
    // 6} is one run, so one range at 4 of length 3, while positions 2 and 2 + join_gap join into
    // one range of length join_gap + 1 that also covers the unchanged bytes between them.
    const row rows[] = {
        {{}, {}},
        {{0}, {{0, 1}}},
        {{63}, {{63, 1}}},
        {{4, 5, 6}, {{4, 3}}},
        // Less than the gap apart: one range; the gap or more: two.
        {{2, 2 + edit_history::join_gap}, {{2, edit_history::join_gap + 1}}},
        {{2, 3 + edit_history::join_gap}, {{2, 1}, {3 + edit_history::join_gap, 1}}},
    };
    for (const row& r : rows) {
        // The changed bytes become 0xA0 + position (0xA0 to 0xDF here), never 0, so each listed
        // position really differs from before.
        std::vector<uint8_t> before(64, 0), after(64, 0);
        for (size_t at : r.changed_at) after[at] = 0xA0 + uint8_t(at);
        const std::vector<edit_range> got = edit_history::diff(layer0, before, after);
        // ASSERT ends this row on a count mismatch, so the loop below never indexes past want.
        ASSERT_EQ(got.size(), r.want.size()) << "first change at " << (r.changed_at.empty() ? 0 : r.changed_at[0]);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].offset, r.want[i].first);
            ASSERT_EQ(got[i].after.size(), r.want[i].second);
            for (size_t k = 0; k < got[i].after.size(); ++k) {
                // Unchanged bytes inside a joined range must still be copied as they are, in both
                // before and after.
                EXPECT_EQ(got[i].before[k], before[got[i].offset + k]);
                EXPECT_EQ(got[i].after[k], after[got[i].offset + k]);
            }
        }
    }
}

// The second action changes two bytes 190 apart within one scope, so one undo must restore both at
// once.
TEST_F(history_test, undo_and_redo_put_the_bytes_back_one_action_at_a_time) {
    {
        // The scope ends at the closing brace, and the action is recorded from the listed records
        // as they are then.
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][10] = 1;
    }
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][10] = 2;
        recs.flayers[0][200] = 3;
    }
    // One undo steps back one action: byte 10 returns to 1 from the first action, not to the
    // fixture's 0x11, and byte 200 to 0x11.
    ASSERT_EQ(undo(page_a), history_step::done);
    EXPECT_EQ(changed, std::vector<record_ref>{layer0});
    EXPECT_EQ(recs.flayers[0][10], 1);
    EXPECT_EQ(recs.flayers[0][200], 0x11);
    ASSERT_EQ(undo(page_a), history_step::done);
    EXPECT_EQ(recs.flayers[0][10], 0x11);
    EXPECT_FALSE(recs.differs(layer0));
    EXPECT_EQ(undo(page_a), history_step::nothing);

    // Redo replays in the order the actions were made: first the value 1, then 2 with byte 200.
    ASSERT_EQ(redo(page_a), history_step::done);
    EXPECT_EQ(recs.flayers[0][10], 1);
    ASSERT_EQ(redo(page_a), history_step::done);
    EXPECT_EQ(recs.flayers[0][10], 2);
    EXPECT_EQ(recs.flayers[0][200], 3);
    EXPECT_EQ(redo(page_a), history_step::nothing);
}

TEST_F(history_test, an_action_that_changed_nothing_is_not_recorded) {
    {
        edit_scope s(recs, page_a, {layer0});
        // The net change is none (5 then back to 0x11), so the action leaves no history.
        recs.flayers[0][10] = 5;
        recs.flayers[0][10] = 0x11;
    }
    EXPECT_FALSE(recs.history.can_undo(page_a));
}

TEST_F(history_test, undo_takes_only_the_shown_pages_actions) {
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = 1;
    }
    {
        edit_scope s(recs, page_b, {group3});
        recs.macros[3][0] = 2;
    }
    ASSERT_EQ(undo(page_a), history_step::done);
    EXPECT_EQ(recs.flayers[0][0], 0x11);
    // Page a's undo leaves page b's byte on group3 untouched.
    EXPECT_EQ(recs.macros[3][0], 2);
    EXPECT_TRUE(recs.history.can_undo(page_b));
}

TEST_F(history_test, a_new_action_drops_what_could_be_done_again) {
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = 1;
    }
    {
        edit_scope s(recs, page_b, {group3});
        recs.macros[3][0] = 2;
    }
    // Both actions are undone here, so each page has one action it could redo before the new
    // action.
    ASSERT_EQ(undo(page_a), history_step::done);
    ASSERT_EQ(undo(page_b), history_step::done);
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][5] = 7;
    }
    EXPECT_FALSE(recs.history.can_redo(page_a));
    // Another page's undone action on another record can still be done again.
    EXPECT_TRUE(recs.history.can_redo(page_b));
    EXPECT_EQ(redo(page_a), history_step::nothing);
    // The dropped redo cannot bring back the 1, so byte 0 stays at the fixture's 0x11.
    EXPECT_EQ(recs.flayers[0][0], 0x11);
}

TEST_F(history_test, bytes_changed_since_the_action_are_not_overwritten) {
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = 1;
    }
    // The layer is read from the keyboard again.
    recs.flayers[0][0] = 0x55;
    // The record now holds 0x55 as the keyboard's copy, which is no longer what the action left
    // behind.
    recs.receive(layer0);
    // Stale means the step was refused: the newer byte stays, and the history of the page is
    // emptied (the next two checks).
    EXPECT_EQ(undo(page_a), history_step::stale);
    EXPECT_EQ(recs.flayers[0][0], 0x55);
    EXPECT_FALSE(recs.history.can_undo(page_a));
    EXPECT_FALSE(recs.history.can_redo(page_a));
}

TEST_F(history_test, undo_after_a_save_makes_the_record_differ_again) {
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = 1;
    }
    // Confirming makes the current bytes, with byte 0 at 1, the keyboard's copy, so undo now moves
    // away from it and redo back.
    recs.confirm(layer0);
    ASSERT_FALSE(recs.differs(layer0));
    ASSERT_EQ(undo(page_a), history_step::done);
    EXPECT_TRUE(recs.differs(layer0));
    ASSERT_EQ(redo(page_a), history_step::done);
    EXPECT_FALSE(recs.differs(layer0));
}

TEST_F(history_test, undoing_a_load_into_an_unread_record_makes_it_unread_again) {
    // Layer 5 is neither filled nor received by the fixture, so it starts as unread with zero
    // bytes.
    const record_ref layer5 = record_ref::flayer(5);
    {
        edit_scope s(recs, page_a, {layer5});
        recs.flayers[5].fill(0x33);
        // Marking the source inside the scope makes the source change part of the same action, so
        // undo and redo switch it with the bytes.
        recs.sources.mark_replaced(layer5);
    }
    ASSERT_EQ(undo(page_a), history_step::done);
    EXPECT_EQ(recs.sources.source(layer5), record_source::unread);
    EXPECT_EQ(recs.flayers[5][0], 0);
    ASSERT_EQ(redo(page_a), history_step::done);
    EXPECT_EQ(recs.sources.source(layer5), record_source::replaced);
    EXPECT_EQ(recs.flayers[5][0], 0x33);
}

TEST_F(history_test, a_new_keyboard_clears_the_history_and_actions_under_way) {
    {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = 1;
    }
    // This scope stays open across forget_keyboard; its explicit finish afterwards must record
    // nothing.
    edit_scope open(recs, page_a, {layer0});
    recs.flayers[0][1] = 2;
    recs.forget_keyboard();
    open.finish();
    EXPECT_FALSE(recs.history.can_undo(page_a));
    EXPECT_EQ(undo(page_a), history_step::nothing);
}

TEST_F(history_test, the_oldest_actions_go_beyond_the_limit) {
    // Action i writes i + 1 to byte 0, so the values run from 1 to max_actions + 3 and the three
    // oldest actions fall off.
    for (size_t i = 0; i < edit_history::max_actions + 3; ++i) {
        edit_scope s(recs, page_a, {layer0});
        recs.flayers[0][0] = uint8_t(i + 1);
    }
    size_t undone = 0;
    while (undo(page_a) == history_step::done) ++undone;
    EXPECT_EQ(undone, edit_history::max_actions);
    // Undoing the kept actions (values 4 onward) leaves the bytes from before the value 4 action,
    // which are 3 from the third action.
    EXPECT_EQ(recs.flayers[0][0], 3);
}

} // namespace
} // namespace qvk
