// The trigger-layer page of the real main window, offscreen, against the
// virtual keyboard: opening a trigger layer, editing items through the real
// controls (the test answers the function picker), Save, the tiles, layer
// files, clearing, the editor's refusals, and a keyboard sending a trigger
// layer and layout out of every range.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <map>

#include "functions/func_code.h"
#include "functions/func_sel.h"
#include "common/kb_layout.h"
#include "layers/layer_file.h"
#include "layers/layer_state.h"
#include "layers/tlayer_mgr.h"
#include "layers/tlayer_page.h"
#include "layers/tlayer_record.h"
#include "link/link_kind.h"
#include "sim/default_records.h"
#include "ui/click_panel.h"
#include "ui/toggle_switch.h"
#include "marked_texts.h"
#include "picker_answer.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;
using tlayer::page;

// Row 3 is the keyboard's home row. Most tests click its keys by column number alone.
constexpr unsigned home_row = 3; // CapsLock, A, S, D, F, G, H...
// Turns a column on the home row into the key ID that the layer stores for that key, as the
// simulated board numbers it.
unsigned key_at(unsigned column) { return sim::board_key_id(column, home_row); }

// Null until the trigger-layer page has been built, and null again after a lost link removes it.
// Callers wait on or check this.
tlayer_page* page_of(Tmain_form& w) { return dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit)); }
// The edit frame lives inside the page, so it is null whenever the page is.
Ttl_edit_frame* frame_of(Tmain_form& w) { return page_of(w) ? page_of(w)->editor() : nullptr; }

template <class T>
T* control(Tmain_form& w, const char* name) {
    // Looks a control up by its object name inside the edit frame. It gives null when there is no
    // frame or no such child.
    return frame_of(w) ? frame_of(w)->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The shared answer to the next picker the window opens.
using picker_answer = next_picker;

// Builds the answer the test gives to a picker. It switches the picker to the given page, lets the
// switch settle, then clicks the named button. A missing button fails the test with its name.
std::function<void(Tfunc_sel&)> click_in_picker(func_sel_page pg, const char* button) {
    return [=](Tfunc_sel& p) {
        p.pages()->setCurrentIndex(pg);
        QCoreApplication::processEvents();
        const picker_target t = picker_target_named(p, QString::fromLatin1(button));
        ASSERT_NE(t.w, nullptr) << button;
        click_target(t);
    };
}

// Picks a combo item with the keyboard, as a user does.
void choose_item(QComboBox* combo, int item) {
    // Sets the combo to the item's neighbour and then presses an arrow key, so the final change
    // comes from the keyboard as a user's would. For item 3 it sets 2 and presses Down. For item 0
    // it sets 1 and presses Up.
    combo->setCurrentIndex(item == 0 ? 1 : item - 1);
    QTest::keyClick(combo, item == 0 ? Qt::Key_Up : Qt::Key_Down);
}

// Types into the time box and leaves it.
void enter_time(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // The time box acts on its text when it loses focus, so a FocusOut event is sent to it
    // straight away, without relying on window focus offscreen.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    QCoreApplication::processEvents();
}

// Clicks a key of the matrix (the press and the release).
void click_key(Tmain_form& w, unsigned column, unsigned row = home_row) {
    // The picture drawn for the key at that matrix position; the test stops if no key is drawn
    // there.
    key_picture* k = frame_of(w)->matrix().picture_at(column, row);
    ASSERT_NE(k, nullptr);
    // The click lands in the middle of the key picture.
    QTest::mouseClick(k, Qt::LeftButton, Qt::NoModifier, QPoint(k->width() / 2, k->height() / 2));
}

class TlayerPage : public window_test {
protected:
    Tmain_form& open_board() {
        Tmain_form& w = open_and_read(kb_);
        // The editor is built when its page is first shown.
        EXPECT_TRUE(wait_until([&] { return page_of(w) != nullptr; }));
        // Opening trigger layer 0 through its action builds the edit frame. The wait that follows
        // also covers the layer's read.
        w.action(QStringLiteral("tl_0"))->trigger();
        EXPECT_TRUE(wait_until([&] { return frame_of(w) != nullptr && !w.is_busy(); }));
        return w;
    }
    void open_layer(Tmain_form& w, unsigned layer) {
        w.action(QStringLiteral("tl_%1").arg(layer))->trigger();
        ASSERT_EQ(w.current_card(), c_tlayer_edit);
        // A layer can be edited only once its own record has been received from the keyboard, and
        // the window must be idle. The matrix must be drawn after that.
        ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::tlayer(layer)) && !w.is_busy(); }));
        ASSERT_TRUE(frame_of(w)->matrix_drawn());
    }
    // Chooses a tab and an item of it through the real controls.
    void choose(Tmain_form& w, page p, const char* item) {
        // The tab index is the page enum's value.
        frame_of(w)->tabs()->setCurrentIndex(int(p));
        auto* b = control<QPushButton>(w, item);
        ASSERT_NE(b, nullptr) << item;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Left-clicks a function box and answers the picker with a button.
    void pick(Tmain_form& w, const char* box, func_sel_page pg, const char* button) {
        // The answer is registered before the click, because the picker opens during the click and
        // must find it waiting.
        picker_answer answer(click_in_picker(pg, button));
        QTest::mouseClick(control<click_panel>(w, box), Qt::LeftButton);
        // Waits until the answer has run, which means the picker has been answered.
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    // Item buttons show their item's summary as their text.
    QString item_text(Tmain_form& w, const char* item) { return control<QPushButton>(w, item)->text(); }

    std::shared_ptr<sim::virtual_keyboard> kb_;
};

// Writes a four-byte function code at the given offset into the expected layer bytes.
void put_code(bytes& l, size_t at, std::initializer_list<uint8_t> code) { std::copy(code.begin(), code.end(), l.begin() + long(at)); }

// ---------------------------------------------------------------- end to end

TEST_F(TlayerPage, ItemsEditedThroughTheControlsAreSavedIntoTheKeyboardsLayer) {
    Tmain_form& w = open_board();
    // Messages from opening the window are dropped, so the checks below count only this test's
    // reads and writes.
    kb_->clear_messages();
    w.action("tl_4")->trigger();
    EXPECT_EQ(w.current_card(), c_tlayer_edit);
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("触发层4"));
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::tlayer(4)) && !w.is_busy(); }));
    // Opening layer 4 must cause exactly one read, addressed to layer 4.
    const auto reads = kb_->messages_of(cmd::read_tlayer);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].sub, 4u);
    EXPECT_EQ(page_of(w)->cur_tlayer(), 4u);
    ASSERT_FALSE(frame_of(w)->isHidden());
    ASSERT_TRUE(frame_of(w)->matrix_drawn());
    // The expected bytes start from what the keyboard holds, and each edit below patches only the
    // bytes it changes.
    bytes want = kb_->record(cmd::read_tlayer, 4);

    // Combination 3: on, keys A and S, Space when both are down.
    choose(w, page::combo, "cb_k_3");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch2"), Qt::LeftButton);
    click_key(w, 1);
    click_key(w, 2);
    // Clicked keys are marked on the matrix while their item is shown; column 3 was not clicked
    // and stays unmarked.
    EXPECT_TRUE(frame_of(w)->marked(1, home_row));
    EXPECT_TRUE(frame_of(w)->marked(2, home_row));
    EXPECT_FALSE(frame_of(w)->marked(3, home_row));
    pick(w, "Panel9", page_keys, "key_2c");
    // Each combination takes five bytes: an on flag and four key IDs. Item 3 therefore starts 15
    // bytes in. Its code for "all pressed" is four bytes, 12 bytes into that table.
    want[tlayer::off_combos + 5 * 3] = 1;
    want[tlayer::off_combos + 5 * 3 + 1] = uint8_t(key_at(1));
    want[tlayer::off_combos + 5 * 3 + 2] = uint8_t(key_at(2));
    put_code(want, tlayer::off_combo_all_pressed + 4 * 3, {fk_key, 0x2C, 0, 0});
    // Positions holding no key show as X in the item's summary.
    EXPECT_EQ(item_text(w, "cb_k_3"), QStringLiteral("3: 开启 Key = %1 | %2 | X | X | ").arg(key_at(1)).arg(key_at(2)));
    // Panel6 shows the combination's second key position.
    EXPECT_EQ(control<QLabel>(w, "Panel6")->text(), QString::number(key_at(2)));

    // Multi-tap group 0: on, key D, three taps, Space.
    choose(w, page::nhit, "nhit_0");
    EXPECT_FALSE(frame_of(w)->marked(1, home_row)); // the combination's marks went with its tab
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch3"), Qt::LeftButton);
    click_key(w, 3);
    choose_item(control<QComboBox>(w, "nhit_key_edit_count_select"), 3);
    pick(w, "Panel13", page_keys, "key_2c");
    want[tlayer::off_nhit] = uint8_t(key_at(3));
    // The count is stored shifted left one bit, with the low bit as the on flag: 3 << 1 | 1 = 7.
    want[tlayer::off_nhit + 1] = 0x07;
    put_code(want, tlayer::off_nhit + tlayer::nhit_off_code, {fk_key, 0x2C, 0, 0});
    EXPECT_EQ(item_text(w, "nhit_0"), QStringLiteral("0: 开启 Key = %1 num = 3").arg(key_at(3)));
    EXPECT_TRUE(frame_of(w)->marked(3, home_row));

    // Tap-or-hold group 0: on, key F, 250 ms, Space on a short press.
    choose(w, page::tio, "tio_0");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch4"), Qt::LeftButton);
    click_key(w, 4);
    enter_time(control<QLineEdit>(w, "Edit1"), QStringLiteral("250"));
    pick(w, "Panel14", page_keys, "key_2c");
    want[tlayer::off_tio] = uint8_t(key_at(4));
    // The time uses the same layout over two little-endian bytes: 250 << 1 | 1 = 501 = 0x01F5,
    // stored as F5 then 01.
    want[tlayer::off_tio + 1] = uint8_t((250 << 1 | 1) & 0xFF);
    want[tlayer::off_tio + 2] = uint8_t((250 << 1 | 1) >> 8);
    put_code(want, tlayer::off_tio + tlayer::tio_off_short, {fk_key, 0x2C, 0, 0});
    EXPECT_EQ(item_text(w, "tio_0"), QStringLiteral("0: 开启 Key = %1 time = 250").arg(key_at(4)));
    // An accepted time raises no message.
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    // Back on the combinations tab its item is shown again with its keys.
    frame_of(w)->tabs()->setCurrentIndex(int(page::combo));
    EXPECT_TRUE(frame_of(w)->marked(1, home_row));
    EXPECT_TRUE(frame_of(w)->marked(2, home_row));
    EXPECT_FALSE(frame_of(w)->marked(4, home_row));
    EXPECT_EQ(frame_of(w)->current_item(page::combo), 3u);

    // All three edits are in the tool's copy of the layer so far.
    EXPECT_TRUE(same_bytes(w.records().tlayers[4], want));
    EXPECT_TRUE(kb_->messages_of(cmd::write_tlayer).empty()); // nothing leaves before Save

    QTest::mouseClick(page_of(w)->strip()->save_button(), Qt::LeftButton);
    // Save stays disabled while the write is under way and comes back when it ends, which the
    // later wait checks.
    EXPECT_FALSE(page_of(w)->strip()->save_button()->isEnabled());
    // The simulated keyboard must end up holding exactly the expected bytes.
    ASSERT_TRUE(wait_until([&] { return kb_->record(cmd::read_tlayer, 4) == want && !w.is_busy(); }));
    const auto writes = kb_->messages_of(cmd::write_tlayer);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].sub, 4u);
    EXPECT_EQ(writes[0].data, want);
    ASSERT_TRUE(wait_until([&] { return page_of(w)->strip()->save_button()->isEnabled(); }));

    // A tile click makes another trigger layer active; the shown one stays.
    const uint8_t active = w.records().layer_state[layer_state::off_active_tlayer];
    // The tile clicked must not already be the active one, otherwise no change would be sent.
    ASSERT_NE(active, 6);
    QTest::mouseClick(page_of(w)->strip()->tile(6), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !kb_->messages_of(cmd::write_layer_state).empty(); }));
    bytes state(w.records().layer_state.begin(), w.records().layer_state.end());
    EXPECT_EQ(state[layer_state::off_active_tlayer], 6);
    const bytes sent = kb_->messages_of(cmd::write_layer_state)[0].data;
    // Only the first bytes, up to ten, of the sent state are compared with the tool's copy of the
    // layer state.
    EXPECT_EQ(bytes(sent.begin(), sent.begin() + long(std::min<size_t>(sent.size(), 10))), state);
    // Tile state 1 means active and 0 inactive. Only the active trigger layer changes; the shown
    // layer stays 4.
    EXPECT_EQ(page_of(w)->strip()->tile(6)->state(), 1);
    EXPECT_EQ(page_of(w)->strip()->tile(active)->state(), 0);
    EXPECT_EQ(page_of(w)->cur_tlayer(), 4u);
    // The active tile again: nothing is sent.
    QTest::mouseClick(page_of(w)->strip()->tile(6), Qt::LeftButton);
    // The condition never holds, so this just runs events for 50 ms, long enough for a stray write
    // to arrive.
    wait_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(kb_->messages_of(cmd::write_layer_state).size(), 1u);
}

// ---------------------------------------------------------------- edge cases

TEST_F(TlayerPage, TimeBoxTakesOneTo32767AndPutsBack200Otherwise) {
    Tmain_form& w = open_board();
    open_layer(w, 0);
    choose(w, page::tio, "tio_5");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch4"), Qt::LeftButton);
    QLineEdit* edit = control<QLineEdit>(w, "Edit1");
    // A stored time of zero is shown as 200.
    EXPECT_EQ(edit->text(), QStringLiteral("200")); // a zero time is shown as 200 ms
    const QString wrong = QString::fromUtf8("时间设置错误，可设置的范围是1-32767之间，单位是毫秒（1秒=1000毫秒），建议设置范围为200左右");
    struct time_case {
        const char* typed;
        bool taken;
    };
    // The cases cover the range ends (1 and 32767), just outside them (0 and 32768), empty input,
    // trailing letters, and a number too large for any int.
    const time_case cases[] = {{"0", false}, {"1", true}, {"32767", true}, {"32768", false}, {"", false},
                               {"12a", false}, {"500", true}, {"99999999999", false}};
    // The expected stored time starts at 200, which is what the item reads after being switched
    // on. It changes only when an entry is accepted.
    unsigned stored = 200;
    for (const time_case& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs_.messages.clear();
        enter_time(edit, QString::fromLatin1(c.typed));
        if (c.taken) {
            stored = QString::fromLatin1(c.typed).toUInt();
            EXPECT_TRUE(dialogs_.messages.isEmpty());
            EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed));
        } else {
            // A refused entry shows the range message once, puts 200 back into the box and selects
            // it for retyping. The stored time keeps its last accepted value.
            EXPECT_EQ(dialogs_.messages, QStringList{wrong});
            EXPECT_EQ(edit->text(), QStringLiteral("200"));
            EXPECT_EQ(edit->selectedText(), QStringLiteral("200"));
        }
        EXPECT_EQ(tlayer::time_ms(w.records().tlayers[0].data(), 5), stored);
        // Refusals never switch the item off.
        EXPECT_TRUE(tlayer::enabled(w.records().tlayers[0].data(), page::tio, 5));
    }
    // 500 ms: the value 1001 (E9 03).
    enter_time(edit, QStringLiteral("500"));
    // 500 ms is stored as 500 << 1 | 1 = 1001 = 0x03E9, in the item's second and third bytes.
    EXPECT_EQ(w.records().tlayers[0][tlayer::off_tio + 5 * tlayer::tio_size + 1], 0xE9);
    EXPECT_EQ(w.records().tlayers[0][tlayer::off_tio + 5 * tlayer::tio_size + 2], 0x03);
    // Switched off, a time in range is refused and the stored one shown.
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch4"), Qt::LeftButton);
    // Switched off, the item keeps its time: 700 is turned away and the box goes back to the
    // stored 500.
    enter_time(edit, QStringLiteral("700"));
    EXPECT_EQ(edit->text(), QStringLiteral("500"));
    EXPECT_EQ(tlayer::time_ms(w.records().tlayers[0].data(), 5), 500u);
}

TEST_F(TlayerPage, DisabledOrMissingItemsRefuseEditsButCombinationKeysCanAlwaysBeRemoved) {
    Tmain_form& w = open_board();
    open_layer(w, 0);
    const auto layer = [&] { return w.records().tlayers[0]; };

    // No item chosen: a key click changes nothing.
    frame_of(w)->tabs()->setCurrentIndex(int(page::hdk));
    auto before = layer();
    click_key(w, 5);
    EXPECT_EQ(layer(), before);

    // Disabled items: keys, counts and function boxes are refused.
    struct refused {
        page p;
        const char* item;
        std::function<void()> edit;
    };
    // Each case chooses a switched-off item and tries one kind of edit: a key, a count, a right
    // click, or a left click on a function box.
    const refused cases[] = {
        {page::fn, "Action2", [&] { click_key(w, 5); }},
        {page::combo, "cb_k_0", [&] { click_key(w, 5); }},
        {page::nhit, "nhit_1", [&] { choose_item(control<QComboBox>(w, "nhit_key_edit_count_select"), 5); }},
        {page::hdk, "hdk_1", [&] { choose_item(control<QComboBox>(w, "hdk_select_trig_cnt"), 5); }},
        {page::tio, "tio_2", [&] { QTest::mouseClick(control<click_panel>(w, "Panel15"), Qt::RightButton); }},
        {page::fn, "Action3", [&] { QTest::mouseClick(control<click_panel>(w, "Panel1"), Qt::LeftButton); }},
    };
    for (const refused& c : cases) {
        SCOPED_TRACE(c.item);
        choose(w, c.p, c.item);
        before = layer();
        c.edit();
        QCoreApplication::processEvents();
        // No picker or other modal dialog may open for a switched-off item.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(layer(), before);
    }
    // The refused count choice leaves the combo showing the stored count, 0.
    EXPECT_EQ(control<QComboBox>(w, "hdk_select_trig_cnt")->currentIndex(), 0); // back to the stored count

    // A full combination ignores a fifth key and a key it already has; a
    // disabled one still gives its keys back.
    choose(w, page::combo, "cb_k_7");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch2"), Qt::LeftButton);
    // Columns 1 and 2 are taken. The repeated 1 is ignored, 3 and 4 fill the last two positions,
    // and 5 finds the combination full.
    for (unsigned c : {1u, 2u, 1u, 3u, 4u, 5u}) click_key(w, c);
    const uint8_t* combo = tlayer::item(w.records().tlayers[0].data(), page::combo, 7);
    EXPECT_EQ(bytes(combo, combo + 5), (bytes{1, uint8_t(key_at(1)), uint8_t(key_at(2)), uint8_t(key_at(3)),
                                              uint8_t(key_at(4))}));
    EXPECT_FALSE(frame_of(w)->marked(5, home_row));
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch2"), Qt::LeftButton);
    // Switched off, the combination's keys are no longer marked.
    EXPECT_FALSE(frame_of(w)->marked(1, home_row)); // a disabled item marks nothing
    // A right click on the second position clears that key even though the item is off. The later
    // positions stay where they are.
    QTest::mouseClick(control<click_panel>(w, "Panel6"), Qt::RightButton);
    EXPECT_EQ(combo[2], tlayer::no_key);
    EXPECT_EQ(control<QLabel>(w, "Panel6")->text(), QStringLiteral("X"));
    EXPECT_EQ(item_text(w, "cb_k_7"), QStringLiteral("7: 关闭 Key = %1 | X | %2 | %3 | ")
                                          .arg(key_at(1)).arg(key_at(3)).arg(key_at(4)));

    // Enabled: a right click on a box clears only the function kind.
    choose(w, page::hdk, "hdk_4");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch5"), Qt::LeftButton);
    // The first code byte is the function kind, and the next is its key code. The test writes them
    // straight into the tool's copy.
    uint8_t* held = tlayer::item_code(w.records().tlayers[0].data(), page::hdk, 4, 0);
    held[0] = fk_key;
    held[1] = 0x04;
    QTest::mouseClick(control<click_panel>(w, "Panel18"), Qt::RightButton);
    // The right click clears only the kind byte and leaves the key code 0x04, so the box shows
    // nothing.
    EXPECT_EQ(bytes(held, held + 4), (bytes{0, 0x04, 0, 0}));
    EXPECT_TRUE(control<QLabel>(w, "Panel18")->text().isEmpty());
    // A middle click does nothing.
    held[0] = fk_key;
    QTest::mouseClick(control<click_panel>(w, "Panel18"), Qt::MiddleButton);
    EXPECT_EQ(held[0], fk_key);
}

// The choice made after the link was lost stays in the tool's copy of the
// layer and nothing is sent.
TEST_F(TlayerPage, PickerOpenWhenTheConnectionEndsKeepsTheChoiceAndSendsNothing) {
    Tmain_form& w = open_board();
    // One round has the keyboard come back before the choice is made and one does not. Both must
    // keep the choice locally and send nothing.
    for (bool plugged_again : {false, true}) {
        SCOPED_TRACE(plugged_again ? "plugged in again before the choice" : "unplugged");
        open_layer(w, 0);
        choose(w, page::fn, "Action1");
        QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch1"), Qt::LeftButton);
        auto chosen = w.records().tlayers[0];
        chosen[2] = 0x02; // the Fn key's function: the Space key
        chosen[3] = 0x2C;
        kb_->clear_messages();
        // The answer runs while the picker is open: it unplugs the keyboard, waits for the link to
        // drop, and only then picks Space.
        picker_answer answer([&](Tfunc_sel& p) {
            kb_->unplug();
            ASSERT_TRUE(wait_until([&] { return w.active_link() == nullptr; }));
            // The page waits under its picker; no keyboard connects meanwhile.
            EXPECT_NE(page_of(w), nullptr);
            if (plugged_again) {
                kb_->plug();
                detect_and_probe();
                EXPECT_TRUE(w.connect_device(0));
            }
            click_in_picker(page_keys, "key_2c")(p);
        });
        QTest::mouseClick(control<click_panel>(w, "Panel1"), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
        // Losing the link removes the page once the picker has closed.
        ASSERT_TRUE(wait_until([&] { return page_of(w) == nullptr; }));
        // The tool's copy holds the choice, with only the Fn item's code bytes changed.
        EXPECT_EQ(w.records().tlayers[0], chosen);
        EXPECT_TRUE(kb_->messages_of(cmd::write_tlayer).empty());
        // The keyboard back: the edit kept from the lost link is offered
        // back once the read is over; declined here, so the next round
        // starts from the keyboard's layer.
        kb_->plug();
        detect_and_probe();
        // Declines the offer to restore the edit kept from the lost link.
        dialogs_.answer_yes = false;
        ASSERT_FALSE(w.connect_device(0));
        ASSERT_TRUE(wait_until([&] {
            // Waits for the read to finish and the page to return, and for the kept edit for this
            // device to be gone after the refusal.
            return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting() && page_of(w) &&
                   !w.edits_of_lost_links().has("QVK Test", 0x0102);
        }));
        // Later rounds and tests are answered yes again.
        dialogs_.answer_yes = true;
    }
}

// ---------------------------------------------------------------- texts

TEST_F(TlayerPage, EveryTextOfThePageHasItsIdAndBuiltInDefault) {
    struct shown_text {
        uint32_t id;
        const char* def;
        std::function<QString()> where; // the control text the ID shows in (it may hold more)
    };
    // The lambdas look controls up only when called, because the window is opened further down,
    // after the language files are written.
    auto* wp = &window_;
    auto frame = [wp] { return frame_of(**wp); };
    auto ctl = [frame](const char* name) { return frame()->findChild<QWidget*>(QString::fromLatin1(name)); };
    auto label = [ctl](const char* name) { return [ctl, name] { return static_cast<QLabel*>(ctl(name))->text(); }; };
    auto hint = [ctl](const char* name) { return [ctl, name] { return ctl(name)->toolTip(); }; };
    auto strip = [wp] { return page_of(**wp)->strip(); };
    auto button_text = [strip](unsigned b) { return [strip, b] { return strip()->button(b)->text(); }; };
    auto button_hint = [strip](unsigned b) { return [strip, b] { return strip()->button(b)->toolTip(); }; };
    auto tab = [frame](int i) { return [frame, i] { return frame()->tabs()->tabText(i); }; };
    // The key's tooltip holds both the released and the pressed text, so IDs 800 and 801 are both
    // checked against it.
    auto key_hint = [frame] { return frame()->matrix().picture_at(1, home_row)->toolTip(); };
    const shown_text texts[] = {
        {320, "保存", button_text(0)},
        {321, "将当前层配置保存到键盘内", button_hint(0)},
        {322, "另存为", button_text(1)},
        {323, "将当前层配置保存为一个文件，便于将来恢复或者共享给朋友", button_hint(1)},
        {324, "加载文件", button_text(2)},
        {325, "打开一个层配置文件，并加载到当前层，您可以保存到键盘内，或者编辑", button_hint(2)},
        {326, "清空本层", button_text(3)},
        {327, "这将清空本层的所有配置，所有当前层的数据都会丢失", button_hint(3)},
        {703, "层未激活，鼠标左键点击激活", [strip] { return strip()->tile(1)->toolTip(); }},
        {704, "层已激活", [strip] { return strip()->tile(0)->toolTip(); }},
        {800, "按键弹起：", key_hint},
        {801, "按键按下：", key_hint},
        {802, "开启 ", [ctl] { return static_cast<QPushButton*>(ctl("cb_k_0"))->text(); }},
        {803, "关闭 ", [ctl] { return static_cast<QPushButton*>(ctl("Action1"))->text(); }},
        {804, "| Fn键的ID = ", [ctl] { return static_cast<QPushButton*>(ctl("Action1"))->text(); }},
        {805, "当前配置的FN键对应的按键ID", hint("Panel4")},
        {806, "单击选择一个功能，右键单击清除配置", hint("Panel1")},
        {809, "鼠标右键单击清除设置", hint("Panel7")},
        {810, "当前配置的按键ID", hint("Panel12")},
        {811, "选择触发次数，选择0将永远不会触发", hint("nhit_key_edit_count_select")},
        {812, "超时时间，可在1-32767之间设置，单位是毫秒（1秒=1000毫秒）", hint("Edit1")},
        {820, "FN键编辑器", tab(0)},
        {821, "组合键编辑器", tab(1)},
        {822, "连击键编辑器", tab(2)},
        {823, "二合一键编辑器", tab(3)},
        {824, "按下保持键编辑器", tab(4)},
        {830, "是否开启本FN键的触发：只有开启了触发功能，配置的功能才会生效。", label("Label1")},
        {836, "点击切换开关状态(ON=开启，OFF=关闭)", hint("ToggleSwitch5")},
        {842, "本组内配合触发的4个按键ID：", label("Label9")},
        {855, "当键盘检测到连击次数与本组的设置次数匹配时，触发一个功能，这个功能可单击以下选择框选择，鼠标右键单击清除：", label("Label16")},
        {863, "判断为短按的时间（毫秒）：", label("Label21")},
        {876, "按下触发后，如果按键被弹起，则触发弹起事件，这个功能可单击以下选择框选择，鼠标右键单击清除：", label("Label31")},
        {876, "按下触发后，如果按键被弹起，则触发弹起事件，这个功能可单击以下选择框选择，鼠标右键单击清除：", hint("Label31")},
    };
    std::vector<text_default> ids;
    for (const shown_text& t : texts) ids.push_back({t.id, t.def});
    // The three message IDs get a placeholder default; the check only needs each message's marker.
    ids.push_back({813, "x"});
    ids.push_back({342, "x"});
    ids.push_back({9651, "x"});
    // Language A is empty and B is the marking one, so after switching, each text shows its ID
    // marker in place of its default.
    folder_.write("Language/A.ini", "[Language]\r\n");
    folder_.write("Language/B.ini", marking_language(ids));
    Tmain_form& w = open_board();
    open_layer(w, 0);
    // Switching combination 0 on lets cb_k_0's summary show the "on" text, ID 802. refresh redraws
    // the frame from the changed bytes.
    w.records().tlayers[0][tlayer::off_combos] = 1; // combination 0 on
    frame_of(w)->refresh();
    // Before the language switch every control shows the built-in default.
    for (const shown_text& t : texts) EXPECT_TRUE(t.where().contains(QString::fromUtf8(t.def))) << t.id;
    w.language_combo()->setCurrentIndex(1);
    for (const shown_text& t : texts)
        EXPECT_TRUE(t.where().contains(QString::fromStdString(marker(t.id)))) << t.id << " " << t.where().toStdString();

    // Messages: a wrong time, a file of the wrong size or kind.
    choose(w, page::tio, "tio_0");
    enter_time(control<QLineEdit>(w, "Edit1"), QStringLiteral("0"));
    dialogs_.file_to_open = QString::fromStdString(folder_.write("a.Tl_Cfg", std::string("\x53\x27\x69\x23", 4) + "short"));
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_load), Qt::LeftButton);
    dialogs_.file_to_open = QString::fromStdString(folder_.write("b.Tl_Cfg", std::string(1524, '\x01')));
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_load), Qt::LeftButton);
    // The three messages, in the order of the actions above: the time 0, the short file and the
    // 1524-byte file. Each shows as its ID in braces.
    EXPECT_EQ(dialogs_.messages, (QStringList{QStringLiteral("{813}"), QStringLiteral("{342}"), QStringLiteral("{9651}")}));
}

// ---------------------------------------------------------------- files and clearing

TEST_F(TlayerPage, LayerSavedAsAFileLoadsIntoAnotherLayer) {
    Tmain_form& w = open_board();
    open_layer(w, 0);
    choose(w, page::fn, "Action1");
    QTest::mouseClick(control<toggle_switch>(w, "ToggleSwitch1"), Qt::LeftButton);
    click_key(w, 6);
    // The layer is copied after the Fn item has been switched on and given column 6's key.
    const auto layer0 = w.records().tlayers[0];
    dialogs_.file_to_save = QString::fromStdString(folder_.file("layer.Tl_Cfg"));
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_save_as), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    open_layer(w, 2);
    dialogs_.file_to_open = dialogs_.file_to_save;
    // The saved file loads into layer 2, which must then equal layer 0 byte for byte.
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_load), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_EQ(w.records().tlayers[2], layer0);
    EXPECT_EQ(item_text(w, "Action1"), QStringLiteral("0: 开启 | Fn键的ID = %1").arg(key_at(6)));
    // After a load no item is chosen, so no stale item from before stays in the editor.
    EXPECT_EQ(frame_of(w)->current_item(page::fn), Ttl_edit_frame::no_item); // the editor starts afresh
    // Loading changes only the tool's copy; the keyboard hears of it only on Save.
    EXPECT_TRUE(kb_->messages_of(cmd::write_tlayer).empty());
}

TEST_F(TlayerPage, FilesThatCannotBeUsedAreReportedAndChangeNothing) {
    Tmain_form& w = open_board();
    open_layer(w, 0);
    const bytes payload(tlayer::record_size, 0x11);
    // A file is a four-byte little-endian magic followed by the body.
    auto file_of = [](uint32_t magic, bytes body) {
        bytes f = {uint8_t(magic), uint8_t(magic >> 8), uint8_t(magic >> 16), uint8_t(magic >> 24)};
        f.insert(f.end(), body.begin(), body.end());
        return std::string(f.begin(), f.end());
    };
    std::string short_file = file_of(tlayer_file_format.magic, payload);
    // One byte short of a proper layer file; the long case is one byte over.
    short_file.pop_back();
    struct file_case {
        const char* name;
        std::string content; // empty: no such file
        QString message;
    };
    const file_case cases[] = {
        {"short.Tl_Cfg", short_file, QString::fromUtf8("文件大小错误！")},
        {"long.Tl_Cfg", file_of(tlayer_file_format.magic, payload) + std::string(1, '\0'), QString::fromUtf8("文件大小错误！")},
        {"function.Fl_Cfg", file_of(flayer_file_format.magic, bytes(1536, 0x11)), QString::fromUtf8("不是触发层文件 (.Tl_Cfg)")},
        {"foreign.Tl_Cfg", file_of(flayer_file_format.magic, payload), QString::fromUtf8("不是触发层文件 (.Tl_Cfg)")},
        {"missing.Tl_Cfg", "", {}},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty content means no file is written, so the chosen path does not exist.
        const std::string path = c.content.empty() ? folder_.file(c.name) : folder_.write(c.name, c.content);
        const auto before = w.records().tlayers[0];
        dialogs_.messages.clear();
        dialogs_.file_to_open = QString::fromStdString(path);
        QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_load), Qt::LeftButton);
        // A missing file gets the open-failure message with its path rather than a size or kind
        // message.
        const QString want = c.content.empty() ? QStringLiteral("file：") + dialogs_.file_to_open + QStringLiteral("open fail！") : c.message;
        EXPECT_EQ(dialogs_.messages, QStringList{want});
        // No refused file changes the layer.
        EXPECT_EQ(w.records().tlayers[0], before);
    }
    // A file that cannot be made.
    dialogs_.messages.clear();
    // The save path points into folders that do not exist, so the file cannot be created.
    dialogs_.file_to_save = QString::fromStdString(folder_.file("no/such/folder/x.Tl_Cfg"));
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_save_as), Qt::LeftButton);
    EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("file[") + dialogs_.file_to_save + QStringLiteral("]create fail!")});
}

TEST_F(TlayerPage, ClearAsksFirstAndLeavesOnlyEmptyCombinationKeysToSave) {
    Tmain_form& w = open_board();
    open_layer(w, 1);
    // Every byte is set to 0x33, so a clear that is declined can be told from one carried out.
    w.records().tlayers[1].fill(0x33);
    dialogs_.answer_yes = false;
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_clear), Qt::LeftButton);
    EXPECT_EQ(dialogs_.last_caption, QString::fromUtf8("警告"));
    EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8("这会清空本层的所有配置，确定要这么做吗？")});
    // Declining the warning leaves the layer untouched.
    EXPECT_EQ(w.records().tlayers[1][0], 0x33);
    dialogs_.answer_yes = true;
    QTest::mouseClick(page_of(w)->strip()->button(layer_strip::btn_clear), Qt::LeftButton);
    // Cleared combinations show all four positions empty.
    EXPECT_EQ(item_text(w, "cb_k_0"), QString::fromUtf8("0: 关闭 Key = X | X | X | X | "));
    QTest::mouseClick(page_of(w)->strip()->save_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !kb_->messages_of(cmd::write_tlayer).empty() && !w.is_busy(); }));
    const bytes sent = kb_->messages_of(cmd::write_tlayer)[0].data;
    ASSERT_EQ(sent.size(), tlayer::record_size);
    // After a clear, 128 bytes of the saved record are non-zero. The spot checks below find 0xFF
    // at the listed positions and 0 at position 117.
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](uint8_t b) { return b != 0; }), 128);
    for (size_t i : {113u, 114u, 115u, 116u, 118u, 271u}) EXPECT_EQ(sent[i], 0xFF) << i;
    EXPECT_EQ(sent[117], 0);
}

// ---------------------------------------------------------------- reads

using TlayerReads = window_test;

// Answers the read after connecting with the given layout and trigger layer
// (patterned records for the rest, every layer state byte 0).
void answer_read(manual_keyboard& kb, const bytes& layout, const bytes& tlayer_record = {}) {
    // The manual keyboard numbers requests from 1, so step n of the read is request n + 1. Each
    // request is answered with the record for its command and sub index.
    for (unsigned step = 0; step < initial_read_step_count; ++step) {
        packet::packet64 p;
        ASSERT_TRUE(kb.wait_request(step + 1, p));
        const uint8_t c = packet::command_of(p.data());
        // Other records are patterned, and the layer state is ten zero bytes.
        bytes record = initial_read_record(c, p[packet::off_sub], bytes(10, 0));
        // The chosen layout, and the trigger layer when one is given, replace the default answer.
        if (c == cmd::read_layout) record = layout;
        if (c == cmd::read_tlayer && !tlayer_record.empty()) record = tlayer_record;
        kb.reply_record(c, p[packet::off_sub], record);
    }
    // The battery request that ends the read.
    packet::packet64 p;
    // The battery request always follows the last read step.
    ASSERT_TRUE(kb.wait_request(initial_read_step_count + 1, p));
    std::vector<uint8_t> battery(9, 0);
    battery[0] = 100;
    kb.reply_record(cmd::read_battery, 0, battery);
}

TEST_F(TlayerReads, UnreadLayerDrawsNothingAndOnlyItsOwnReplyIsKept) {
    // A manual keyboard answers nothing by itself, so the test controls when each reply comes and
    // for which layer.
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    answer_read(*kb, sim::default_layout());
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && page_of(w) && !w.is_busy(); }));
    w.action(QStringLiteral("tl_0"))->trigger();
    ASSERT_NE(frame_of(w), nullptr);
    EXPECT_TRUE(frame_of(w)->matrix_drawn());
    EXPECT_TRUE(w.records().sources.received(record_ref::tlayer(0)));
    // From here on the request count starts again, so the read of layer 5 is request 1.
    kb->clear_received();

    w.action("tl_5")->trigger();
    packet::packet64 p;
    ASSERT_TRUE(kb->wait_request(1, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_tlayer);
    EXPECT_EQ(p[packet::off_sub], 5);
    // Nothing of layer 0 stays to be edited under layer 5's name.
    EXPECT_FALSE(frame_of(w)->matrix_drawn());
    bool any_shown = false;
    frame_of(w)->matrix().for_each_picture([&](key_picture& k) { any_shown |= !k.isHidden(); });
    EXPECT_FALSE(any_shown);
    const auto layer0 = w.records().tlayers[0];
    // Item clicks are ignored until the layer has arrived.
    QTest::mouseClick(control<QPushButton>(w, "cb_k_0"), Qt::LeftButton);
    EXPECT_EQ(frame_of(w)->current_item(page::combo), Ttl_edit_frame::no_item);

    // A reply for another layer is dropped; the busy state ends.
    kb->reply_record(cmd::read_tlayer, 2, patterned(tlayer::record_size, 0x90));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_FALSE(w.records().sources.received(record_ref::tlayer(2)));
    EXPECT_FALSE(w.records().sources.received(record_ref::tlayer(5)));
    EXPECT_EQ(w.records().tlayers[0], layer0);
    EXPECT_FALSE(frame_of(w)->matrix_drawn());

    // Opening layer 5 again sends a fresh read, request 2; its reply is taken and draws the
    // matrix.
    w.action("tl_5")->trigger();
    ASSERT_TRUE(kb->wait_request(2, p));
    kb->reply_record(cmd::read_tlayer, 5, patterned(tlayer::record_size, 0x91));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && w.records().sources.received(record_ref::tlayer(5)); }));
    EXPECT_TRUE(frame_of(w)->matrix_drawn());
}

// A keyboard that sends a trigger layer with every key, count, time and
// position out of range, and keys placed beyond the matrix and the drawing:
// every item can be shown and edited without reading outside the layer
// (the sanitizers watch), and nothing lands outside its bytes.
TEST_F(TlayerReads, LayerAndLayoutOutOfEveryRangeAreDrawnAndEditedSafely) {
    bytes layout(record_size::kb_layout, 0);
    layout[layout::off_present] = 1;
    layout[layout::off_columns] = 26;
    layout[layout::off_rows] = 8;
    for (unsigned c = 0; c < 26; ++c) {
        for (unsigned r = 0; r < 8; ++r) {
            layout::key_entry e;
            // Every entry whose column plus row is a multiple of three is marked for the
            // function-layer editor only. Entry (0,0) is one of them, and (1,0) is not.
            e.kind = (c + r) % 3 == 0 ? layout::entry_flayer_only : layout::entry_key;
            e.x = uint16_t(c * 40);
            e.y = uint16_t(r * 40);
            // Column 25's keys are 65535 wide, beyond what a drawing holds.
            e.width = c == 25 ? 65535 : 38;
            e.height = 38;
            // Key IDs run from 180 up and wrap past 255 as uint8_t. For example column 4, row 0
            // gives 192, and column 25, row 7 gives 262, stored as 6.
            e.key_id = uint8_t(180 + c * 3 + r); // many beyond the 192 slots
            layout::write_key_entry(layout.data(), c, r, e);
        }
    }
    bytes hostile(tlayer::record_size, 0xFF);
    // Every third byte is set to a value from 0xC0 to 0xFF, and every other byte is 0xFF.
    for (size_t i = 0; i < hostile.size(); i += 3) hostile[i] = uint8_t(0xC0 + i % 64);
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    answer_read(*kb, layout, hostile);
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && page_of(w) && !w.is_busy(); }));
    w.action("tl_0")->trigger();
    ASSERT_NE(frame_of(w), nullptr);
    Ttl_edit_frame& f = *frame_of(w);
    ASSERT_TRUE(f.matrix_drawn());
    // (25,0) is not drawn because of its width, and (0,0) is not drawn because it is
    // function-layer only.
    EXPECT_EQ(f.matrix().picture_at(25, 0), nullptr); // beyond what a drawing holds
    EXPECT_EQ(f.matrix().picture_at(0, 0), nullptr);  // drawn by the function-layer editor only
    ASSERT_NE(f.matrix().picture_at(1, 0), nullptr);

    // The toggles and function boxes are indexed by page. Pages with fewer than three boxes fill
    // the rest with nullptr.
    const char* const toggles[] = {"ToggleSwitch1", "ToggleSwitch2", "ToggleSwitch3", "ToggleSwitch4", "ToggleSwitch5"};
    const char* const boxes[][3] = {{"Panel1", "Panel2", "Panel3"}, {"Panel9", "Panel10", nullptr},
                                    {"Panel13", nullptr, nullptr}, {"Panel14", "Panel15", "Panel16"},
                                    {"Panel18", "Panel19", nullptr}};
    for (unsigned pg = 0; pg < tlayer::page_count; ++pg) {
        const page kind = page(pg);
        f.tabs()->setCurrentIndex(int(pg));
        for (unsigned n = 0; n < tlayer::item_count(kind); ++n) {
            f.show_item(kind, n);
            // Any item the hostile record left off is switched on first, so the edits below are
            // taken rather than refused.
            if (!tlayer::enabled(w.records().tlayers[0].data(), kind, n))
                QTest::mouseClick(control<toggle_switch>(w, toggles[pg]), Qt::LeftButton);
            // Columns 1, 3, 7 and 24 on row 1 are all ordinary keys: (1+1), (3+1), (7+1) and
            // (24+1) are none of them multiples of three. Column 24 is clicked last.
            for (unsigned c : {1u, 3u, 7u, 24u}) click_key(w, c, 1);
            for (const char* b : boxes[pg])
                if (b) QTest::mouseClick(control<click_panel>(w, b), Qt::RightButton);
            // A combination's four positions are cleared, leaving it empty.
            if (kind == page::combo)
                for (const char* pos : {"Panel5", "Panel6", "Panel7", "Panel8"})
                    QTest::mouseClick(control<click_panel>(w, pos), Qt::RightButton);
            if (kind == page::nhit) choose_item(control<QComboBox>(w, "nhit_key_edit_count_select"), 64);
            if (kind == page::hdk) choose_item(control<QComboBox>(w, "hdk_select_trig_cnt"), 64);
            if (kind == page::tio) enter_time(control<QLineEdit>(w, "Edit1"), QStringLiteral("32767"));
        }
    }
    // Every count is in range now, every time is 32767, the combinations
    // emptied and the last matrix key given to every other item.
    const uint8_t* l = w.records().tlayers[0].data();
    // The last key clicked, column 24 on row 1, is the one every single-key item should now hold.
    const unsigned last_key = f.matrix().picture_at(24, 1)->key_id();
    for (unsigned n = 0; n < 32; ++n) {
        EXPECT_EQ(tlayer::count(l, page::nhit, n), 64u);
        EXPECT_EQ(tlayer::time_ms(l, n), 32767u);
        EXPECT_EQ(tlayer::key_id(l, page::hdk, n), last_key);
        for (unsigned pos = 0; pos < 4; ++pos) EXPECT_EQ(tlayer::combo_key(l, n, pos), tlayer::no_key);
    }
    // Redrawing from the edited layer must still succeed.
    f.refresh();
    EXPECT_TRUE(f.matrix_drawn());
}

} // namespace
} // namespace qvk::testing
