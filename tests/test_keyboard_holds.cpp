// What the keyboard holds beside the tool's copy: which records carry an
// edit the keyboard does not have, and dropping such an edit.

#include <gtest/gtest.h>

#include "link/keyboard_records.h"

namespace qvk {
namespace {

TEST(KeyboardHolds, AnEditDiffersUntilConfirmedOrReverted) {
    keyboard_records r;
    const record_ref layer = record_ref::flayer(2);
    r.flayers[2][10] = 7;
    EXPECT_FALSE(r.differs(layer)); // never read: not an edit of this keyboard's layer
    r.receive(layer);
    EXPECT_FALSE(r.differs(layer));
    r.flayers[2][10] = 9;
    EXPECT_TRUE(r.differs(layer));
    EXPECT_EQ(r.unsaved(), std::vector<record_ref>{layer});
    r.revert(layer);
    EXPECT_EQ(r.flayers[2][10], 7);
    EXPECT_FALSE(r.differs(layer));
    r.flayers[2][10] = 9;
    r.confirm(layer);
    EXPECT_FALSE(r.differs(layer));
    EXPECT_TRUE(r.unsaved().empty());
}

TEST(KeyboardHolds, ARecordReplacedWithoutBeingReadIsUnsavedAndDroppingItMakesItUnreadAgain) {
    keyboard_records r;
    const record_ref group = record_ref::macro(99);
    r.sources.mark_replaced(group);
    EXPECT_TRUE(r.differs(group));
    EXPECT_TRUE(r.sources.may_write(cmd::write_macro, 99));
    r.revert(group);
    EXPECT_FALSE(r.differs(group));
    EXPECT_FALSE(r.sources.may_write(cmd::write_macro, 99));
}

TEST(KeyboardHolds, ANewKeyboardForgetsEverything) {
    keyboard_records r;
    r.receive(record_ref::of(record_kind::lighting));
    r.lighting[5] ^= 1;
    ASSERT_TRUE(r.differs(record_ref::of(record_kind::lighting)));
    r.forget_keyboard();
    EXPECT_TRUE(r.unsaved().empty());
    EXPECT_FALSE(r.holds.has(record_ref::of(record_kind::lighting)));
}

TEST(KeyboardHolds, EverySlotNamesTheRecordItStandsFor) {
    for (size_t s = 0; s < record_sources::slot_count; ++s)
        EXPECT_EQ(record_sources::slot(record_sources::ref_of_slot(s)), s);
    // Every custom picture has its own copy; numbers beyond them have none.
    keyboard_records r;
    EXPECT_EQ(r.copy_of(record_ref::custom_picture(4)).data(), r.custom_pictures[4].data());
    EXPECT_EQ(r.copy_of(record_ref::custom_picture(31)).size(), record_size::custom_picture);
    EXPECT_TRUE(r.copy_of(record_ref::custom_picture(32)).empty());
    EXPECT_TRUE(r.copy_of(record_ref::flayer(8)).empty());
}

} // namespace
} // namespace qvk
