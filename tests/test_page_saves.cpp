// Every editing page against the virtual keyboard: one edit through the
// page's own controls marks the page title, the window title and the page's
// own numbered mark; Ctrl+S through the real key writes it, checked, and the
// marks go; a second edit is listed by the guard before "Refresh list" and
// Discard puts back what the keyboard holds. Then the custom backlight page
// and the device settings in detail: undo and redo through the shortcuts,
// an edited picture kept while another is shown, and a save in two parts
// whose second part the keyboard alters.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <functional>

#include "maint/device_settings_page.h"
#include "layers/fl_edit_class.h"
#include "layers/flayer_mgr.h"
#include "layers/layer_tile.h"
#include "layers/tl_edit_frame.h"
#include "layers/tlayer_mgr.h"
#include "layers/tlayer_page.h"
#include "layers/tlayer_record.h"
#include "lighting/ambient_page.h"
#include "lighting/bead_page.h"
#include "lighting/custom_backlight_page.h"
#include "lighting/indicator_action_page.h"
#include "lighting/indicator_page.h"
#include "lighting/led_state.h"
#include "macros/macro_page.h"
#include "macros/macro_step_model.h"
#include "maint/device_settings.h"
#include "ui/colour_swatch.h"
#include "ui/key_picture.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// Row and column of the key that the edits and checks use. An edit's round is added to the column,
// so round 0 uses column 1 and round 1 uses column 2, and the two edits never touch the same key.
constexpr unsigned home_row = 3;
constexpr unsigned col_a = 1;

// Yields null when the card has no page yet or holds a page of another type. The helpers below
// dereference the result directly, so the page must already be open.
template <class Page>
Page* page_of(Tmain_form& w, int card) {
    return dynamic_cast<Page*>(w.page(card));
}

// Clicks the centre of the cell's own rectangle, so the click lands in that cell whatever size the
// strip has been laid out at.
void click_cell(selector_strip* s, int cell) { QTest::mouseClick(s, Qt::LeftButton, {}, s->cell_rect(cell).center()); }

// Takes a snapshot of the tool's copy of the record as a byte vector. Later edits to the live copy
// leave it unchanged, so it can be compared with == after undo, save or discard.
bytes copy_of(Tmain_form& w, record_ref r) {
    const auto c = w.records().copy_of(r);
    return bytes(c.begin(), c.end());
}

// One editing page: how it is opened, one edit through its controls (round
// 0 and 1 give different bytes), the record and write the edit calls for,
// and the page's own mark on what was edited (none: the page title only).
struct page_case {
    // Used as the test name suffix through the instantiation's name generator, so it must be a
    // valid, unique identifier.
    const char* name;
    const char* action;
    int card;
    // The record that must differ after each edit and match the keyboard again after Ctrl+S or
    // Discard.
    record_ref record;
    // Counted on the virtual keyboard: it is absent before the save, sent exactly once by Ctrl+S,
    // and absent again after Discard.
    uint8_t write_command;
    // Called with round 0 for the saved edit and round 1 for the discarded one. Each round must
    // change the record from what was just saved.
    std::function<void(Tmain_form&, int round)> edit;
    // May be null. The test then checks only the page label and the window title.
    std::function<bool(Tmain_form&)> own_mark;
};

// Right-clicks the upper quarter of the key in the home row at column col_a + round.
void flayer_edit(Tmain_form& w, int round) {
    key_picture* k = flayer_editor(w)->picture_at(col_a + unsigned(round), home_row);
    QTest::mouseClick(k, Qt::RightButton, Qt::NoModifier, QPoint(k->width() / 2, k->height() / 4));
}

// Switches the editor to its combo tab, then clicks the button "cb_k_3" (round 0) or "cb_k_4"
// (round 1), then clicks "ToggleSwitch2".
void tlayer_edit(Tmain_form& w, int round) {
    Ttl_edit_frame* f = page_of<tlayer_page>(w, c_tlayer_edit)->editor();
    f->tabs()->setCurrentIndex(int(tlayer::page::combo));
    auto* item = f->findChild<QPushButton*>(QStringLiteral("cb_k_%1").arg(3 + round));
    QTest::mouseClick(item, Qt::LeftButton);
    QTest::mouseClick(f->findChild<toggle_switch*>(QStringLiteral("ToggleSwitch2")), Qt::LeftButton);
}

// Clears the selection first, so only step row `round` is selected when the insert action runs.
void macro_edit(Tmain_form& w, int round) {
    Tmacro_edit_frame& f = *page_of<macro_page>(w, c_macro_edit)->frame();
    f.step_list()->clearSelection();
    f.step_list()->selectionModel()->select(f.steps()->index(round, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.insert_action()->trigger();
}

Tled_custom_editer_frame* custom_page(Tmain_form& w) { return page_of<Tled_custom_editer_frame>(w, c_bkl_custom_edit); }
template <class T>
T* custom_control(Tmain_form& w, const char* name) {
    return w.page_panel(c_bkl_custom_edit)->findChild<T*>(QString::fromLatin1(name));
}
void click_radio(Tmain_form& w, const char* name) {
    QTest::mouseClick(custom_control<QRadioButton>(w, name), Qt::LeftButton, {}, QPoint(4, 4));
}

// Selects the key, then gives palette swatch 2 the colour and clicks it. The tests then find that
// colour stored for the selected key.
void paint_key(Tmain_form& w, unsigned column, uint32_t colour) {
    Tled_custom_editer_frame* p = custom_page(w);
    QTest::mouseClick(p->key_at(column, home_row), Qt::LeftButton);
    colour_swatch* sw = p->palette()->swatch(2);
    sw->set_colour(colour);
    QTest::mouseClick(sw, Qt::LeftButton);
}

// Clicks the round-th unchecked button among effects 1 to 4, counting from zero through the
// post-decrement. Example: with effect 1 checked, round 0 clicks effect 2 and round 1 skips effect
// 2 and clicks effect 3.
void ambient_edit(Tmain_form& w, int round) {
    auto* p = page_of<Tled_bkl_ws_edit_frame>(w, c_bkl_ws_edit);
    for (unsigned e : {1u, 2u, 3u, 4u})
        if (!p->effect_button(e)->isChecked() && round-- == 0) {
            p->effect_button(e)->click();
            return;
        }
}

// Selects only bead `round` and loads it through lb1Click. It then moves the format strip to
// whichever of cells 0 and 1 is not selected, so every call changes the format.
void beads_edit(Tmain_form& w, int round) {
    auto* p = page_of<Tbkl_user_led_editer>(w, c_bkl_user_led_edit);
    p->bead_list()->clearSelection();
    p->bead_list()->item(round)->setSelected(true);
    p->lb1Click();
    click_cell(p->format_strip(), p->format_strip()->selected() == 1 ? 0 : 1);
}

// One entry per editing page; each entry runs as its own instance of the test below. The pages
// with a null own_mark are checked through the page label and window title alone.
const page_case page_cases[] = {
    {"function_layer", "fl_0", c_flayer_edit, record_ref::flayer(0), cmd::write_flayer, flayer_edit,
     [](Tmain_form& w) { return flayer_strip(w)->tile(0)->unsaved(); }},
    {"trigger_layer", "tl_4", c_tlayer_edit, record_ref::tlayer(4), cmd::write_tlayer, tlayer_edit,
     [](Tmain_form& w) { return page_of<tlayer_page>(w, c_tlayer_edit)->strip()->tile(4)->unsaved(); }},
    {"macro", "macro_edit", c_macro_edit, record_ref::macro(0), cmd::write_macro, macro_edit,
     [](Tmain_form& w) {
         // A macro group with unsaved steps is shown with " *" after its number in the group
         // selector.
         return page_of<macro_page>(w, c_macro_edit)->frame()->group_select()->itemText(0) == QStringLiteral("0 *");
     }},
    {"custom_picture", "led_custom_bkl", c_bkl_custom_edit, record_ref::custom_picture(0), cmd::write_custom_data,
     [](Tmain_form& w, int round) { paint_key(w, col_a + unsigned(round), 0x102030); },
     [](Tmain_form& w) { return custom_page(w)->picture_strip()->cell_text(0) == QStringLiteral("0 *"); }},
    {"custom_group", "led_custom_bkl", c_bkl_custom_edit, record_ref::of(record_kind::lighting),
     cmd::custom_bkl_settings,
     [](Tmain_form& w, int round) {
         // Same counting as ambient_edit: round 0 clicks the first unchecked radio button and
         // round 1 the second, so the two rounds pick different groups.
         for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4"}) {
             auto* b = custom_control<QRadioButton>(w, name);
             if (!b->isChecked() && round-- == 0) {
                 QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, 4));
                 return;
             }
         }
     },
     [](Tmain_form& w) { return custom_page(w)->group_strip()->cell_text(0) == QStringLiteral("0 *"); }},
    {"ambient", "led_ws_lig", c_bkl_ws_edit, record_ref::of(record_kind::lighting), cmd::write_ambient_group,
     ambient_edit,
     [](Tmain_form& w) {
         auto* p = page_of<Tled_bkl_ws_edit_frame>(w, c_bkl_ws_edit);
         // The mark is looked for on whichever group is current, not on a fixed cell.
         return p->group_strip()->cell_text(int(p->current_group())).endsWith(QStringLiteral(" *"));
     }},
    {"beads", "led_user_led_edit", c_bkl_user_led_edit, record_ref::of(record_kind::lighting), cmd::write_beads,
     beads_edit, nullptr},
    {"indicator_lights", "led_indicator_edit", c_bkl_indicator_edit, record_ref::of(record_kind::lighting),
     cmd::write_indicator_lights,
     [](Tmain_form& w, int) {
         QTest::mouseClick(page_of<Tbkl_indicator_edit_frame>(w, c_bkl_indicator_edit)->indicator_switch(),
                           Qt::LeftButton);
     },
     [](Tmain_form& w) {
         auto* p = page_of<Tbkl_indicator_edit_frame>(w, c_bkl_indicator_edit);
         return p->indicator_strip()->cell_marked(int(p->current()));
     }},
    {"indicator_actions", "indicator_action_edit", c_indicator_edit, record_ref::of(record_kind::indicator_actions),
     cmd::write_indicator_actions,
     [](Tmain_form& w, int) {
         QTest::mouseClick(page_of<Tindicator_action_edit_frame>(w, c_indicator_edit)->trigger_switch(),
                           Qt::LeftButton);
     },
     nullptr},
    {"device_settings", "device_config", c_device_config, record_ref::of(record_kind::scan_params),
     cmd::write_scan_params,
     [](Tmain_form& w, int round) {
         QComboBox* box = page_of<device_settings_page>(w, c_device_config)->debounce_box();
         // Round 0 sets index 4, or 5 if 4 is already shown. Round 1 sets 5, or 6 if 5 is shown.
         // Example: starting at 4, round 0 gives 5 and round 1 then gives 6, so each round is a
         // real change.
         box->setCurrentIndex(box->currentIndex() == 4 + round ? 5 + round : 4 + round);
     },
     nullptr},
};

class PageSaves : public window_test {
protected:
    Tmain_form& open_board() { return open_active(kb_); }
    // Opens a page and waits until what it reads has come.
    void open_page(Tmain_form& w, const char* action, int card, record_ref r) {
        w.action(QString::fromLatin1(action))->trigger();
        ASSERT_EQ(w.current_card(), card);
        // The page is created on demand, so both its existence and an idle window are awaited
        // before the record is checked.
        ASSERT_TRUE(wait_until([&] { return w.page(card) && !w.is_busy(); }));
        // A macro group may not have been read yet when its page opens. The test then reads it
        // itself and expects send_command to return 0.
        if (r.kind == record_kind::macro_group && !w.records().sources.received(r)) {
            ASSERT_EQ(w.send_command(cmd::read_macro, uint8_t(r.index), 0, 0, 0, true), 0);
        }
        // The edit must start from bytes received from the keyboard, or differs() would compare
        // against nothing read.
        ASSERT_TRUE(wait_until([&] { return w.records().sources.received(r) && !w.is_busy(); })) << action;
    }
    static void keys(Tmain_form& w, Qt::Key k, Qt::KeyboardModifiers m) {
        // A dialog that closed may have left no window active.
        if (!w.isActiveWindow()) {
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        // The key goes to the main window, so the window's own shortcuts handle it rather than a
        // focused child.
        QTest::keyClick(&w, k, m);
        // Lets the shortcut's effects happen before the caller's next check.
        QCoreApplication::processEvents();
    }
    static void save_keys(Tmain_form& w) { keys(w, Qt::Key_S, Qt::ControlModifier); }
    // The marks are drawn after the user's input ends.
    static void user_click(Tmain_form& w) { QTest::mouseClick(w.page_label(), Qt::LeftButton); }
    // The page label gains " *" while the page has unsaved records.
    static bool page_marked(Tmain_form& w) { return w.page_label()->text().endsWith(QStringLiteral(" *")); }
    // The window title gains a leading '*' while anything is unsaved.
    static bool window_marked(Tmain_form& w) { return w.windowTitle().startsWith(QLatin1Char('*')); }

    // The virtual keyboard the window talks to. Tests clear its messages before each step, so
    // counts cover only that step.
    std::shared_ptr<sim::virtual_keyboard> kb_;
};

class EveryEditingPage : public PageSaves, public ::testing::WithParamInterface<page_case> {};

TEST_P(EveryEditingPage, EditIsMarkedSavedWithCtrlSAndGuardedUntilDiscarded) {
    const page_case& c = GetParam();
    Tmain_form& w = open_board();
    open_page(w, c.action, c.card, c.record);
    kb_->clear_messages();
    // Kept so the test can show that the mark changes only the label, not the page's title text.
    const QString title = w.current_page_label();

    c.edit(w, 0);
    // The edit changes only the tool's copy; differs() compares it with what the keyboard last
    // sent.
    ASSERT_TRUE(w.records().differs(c.record));
    // Without this input-ending click the marks would not be drawn yet.
    user_click(w);
    ASSERT_TRUE(wait_until([&] { return page_marked(w) && window_marked(w); }));
    EXPECT_EQ(w.current_page_label(), title);
    if (c.own_mark) {
        EXPECT_TRUE(c.own_mark(w));
    }
    EXPECT_TRUE(kb_->messages_of(c.write_command).empty()) << "nothing leaves before saving";

    save_keys(w);
    // Waits until the write and its read-back are done and the record matches the keyboard again.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !w.records().differs(c.record); }));
    ASSERT_TRUE(wait_until([&] { return !page_marked(w) && !window_marked(w); }));
    EXPECT_EQ(kb_->messages_of(c.write_command).size(), 1u);
    if (c.own_mark) {
        EXPECT_FALSE(c.own_mark(w));
    }
    // A successful save shows the saved note and raises no message dialog.
    EXPECT_FALSE(w.saved_note()->isHidden());
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(QLatin1Char('\n')).toStdString();
    // After the save this is what the keyboard holds, so Discard must bring the record back to
    // exactly these bytes.
    const bytes saved = copy_of(w, c.record);

    // Edited again: "Refresh list" asks first, naming the record; Discard
    // puts back what the keyboard holds and writes nothing.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    c.edit(w, 1);
    ASSERT_TRUE(w.records().differs(c.record));
    kb_->clear_messages();
    // The guard's question is answered in advance. Refresh then asks exactly once and restores the
    // record instead of writing it.
    dialogs_.save_answer = save_choice::discard;
    QTest::mouseClick(w.refresh_button(), Qt::LeftButton);
    ASSERT_EQ(dialogs_.save_questions.size(), 1);
    EXPECT_TRUE(dialogs_.save_questions[0].contains(w.record_title(c.record)));
    EXPECT_EQ(copy_of(w, c.record), saved);
    EXPECT_TRUE(kb_->messages_of(c.write_command).empty());
}

INSTANTIATE_TEST_SUITE_P(Pages, EveryEditingPage, ::testing::ValuesIn(page_cases),
                         [](const ::testing::TestParamInfo<page_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- custom backlight

class CustomPictures : public PageSaves {
protected:
    // Waits for picture 0 to arrive, so every test starts from keyboard data.
    Tled_custom_editer_frame* open_custom(Tmain_form& w) {
        open_page(w, "led_custom_bkl", c_bkl_custom_edit, record_ref::custom_picture(0));
        return custom_page(w);
    }
};

TEST_F(CustomPictures, APaintIsUndoneAndRedoneThroughTheShortcuts) {
    Tmain_form& w = open_board();
    Tled_custom_editer_frame* p = open_custom(w);
    const record_ref picture0 = record_ref::custom_picture(0);
    const bytes original = copy_of(w, picture0);
    paint_key(w, col_a, 0x112233);
    const bytes painted = copy_of(w, picture0);
    ASSERT_NE(painted, original);
    QTest::mouseClick(custom_control<QPushButton>(w, "Button4"), Qt::LeftButton); // random colours
    const bytes random = copy_of(w, picture0);
    ASSERT_NE(random, painted);

    // Two undos step back first over the random colours, then over the paint.
    keys(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, picture0), painted);
    keys(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, picture0), original);
    // Undo back to the original bytes also clears the unsaved state, not only the values.
    EXPECT_FALSE(w.records().differs(picture0));
    // The key shows the colour it has again.
    const key_picture* a = p->key_at(col_a, home_row);
    const QRgb shown = a->image().pixel(a->image().width() / 2, a->image().height() / 2) & 0xFFFFFF;
    // The key's drawn centre must match the stored colour for that key, so undo redraws the key
    // and does not only change the data.
    EXPECT_EQ(shown, p->pictures().picture(0).at(col_a, home_row));
    // Ctrl+Y and Ctrl+Shift+Z both redo, one step each.
    keys(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, picture0), painted);
    keys(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(copy_of(w, picture0), random);
    // Undo and redo stay in the tool and send nothing.
    EXPECT_TRUE(kb_->messages_of(cmd::write_custom_data).empty());
}

TEST_F(CustomPictures, AnEditedPictureStaysEditedAndMarkedWhileAnotherIsShown) {
    Tmain_form& w = open_board();
    Tled_custom_editer_frame* p = open_custom(w);
    paint_key(w, col_a, 0x445566);
    const bytes painted = copy_of(w, record_ref::custom_picture(0));
    // Picture 9 has to be read from the keyboard before it is shown; the wait covers that read.
    click_cell(p->picture_strip(), 9);
    ASSERT_TRUE(wait_until([&] { return p->pictures().loaded(9) && !w.is_busy(); }));
    click_cell(p->picture_strip(), 0);
    EXPECT_EQ(p->current_picture(), 0u);
    EXPECT_EQ(copy_of(w, record_ref::custom_picture(0)), painted);
    EXPECT_EQ(p->pictures().picture(0).at(col_a, home_row), 0x445566u);
    // Choosing 9 and back leaves group 0 as the keyboard holds it.
    user_click(w);
    // The user click lets the marks be drawn. Group 0 was never edited, so it must stay unmarked.
    ASSERT_TRUE(wait_until([&] { return p->group_strip()->cell_text(0) == QStringLiteral("0"); }));
    EXPECT_EQ(p->picture_strip()->cell_text(0), QStringLiteral("0 *"));
    EXPECT_EQ(p->picture_strip()->cell_text(9), QStringLiteral("9"));
    // The picture was not read again: the edit was not overwritten.
    size_t reads0 = 0;
    // Counts reads of picture 0 only. The single read is the one made when the page opened.
    for (const auto& m : kb_->messages_of(cmd::read_custom_picture)) reads0 += m.sub == 0 ? 1 : 0;
    EXPECT_EQ(reads0, 1u);
}

// The page's save in parts: a picture and two groups each written and
// checked before the next; then a picture and a group where the keyboard
// stores the group altered: the picture is saved, the group is reported and
// keeps its mark.
TEST_F(CustomPictures, CtrlSWritesEachPartCheckedAndAnAlteredPartKeepsItsMark) {
    Tmain_form& w = open_board();
    Tled_custom_editer_frame* p = open_custom(w);
    const record_ref picture0 = record_ref::custom_picture(0);
    const record_ref lighting = record_ref::of(record_kind::lighting);
    paint_key(w, col_a, 0x010203);
    // Changes group 0, then moves to group 1 and changes it too, so the save has three parts.
    click_radio(w, "RadioButton2");
    click_cell(p->group_strip(), 1);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    click_radio(w, "RadioButton4");
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    kb_->clear_messages();
    save_keys(w);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && w.records().unsaved().empty(); }));
    EXPECT_EQ(kb_->messages_of(cmd::write_custom_data).size(), 1u);
    const auto groups = kb_->messages_of(cmd::custom_bkl_settings);
    ASSERT_EQ(groups.size(), 2u);
    // The first data byte names the group being written: 0 first, then 1.
    EXPECT_EQ(groups[0].data[0], 0);
    EXPECT_EQ(groups[1].data[0], 1);
    // Each part read back after its write, before the next write.
    std::vector<uint8_t> order;
    for (const auto& m : kb_->messages()) order.push_back(m.command);
    // Each write is followed by its read-back before the next write starts. A part that fails its
    // check is therefore known before anything later is sent.
    EXPECT_EQ(order, (std::vector<uint8_t>{cmd::write_custom_data, cmd::read_custom_picture, cmd::custom_bkl_settings,
                                           cmd::read_lighting, cmd::custom_bkl_settings, cmd::read_lighting}));
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(QLatin1Char('\n')).toStdString();

    click_cell(p->group_strip(), 0);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    paint_key(w, col_a, 0x040506);
    click_radio(w, "RadioButton3");
    // The virtual keyboard stores the next group write altered, so its read-back differs from what
    // was sent.
    kb_->firmware().alter_next_store(cmd::custom_bkl_settings);
    save_keys(w);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !dialogs_.messages.isEmpty(); }));
    EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8("灯光设置 未保存：键盘中保存的是其他内容")});
    // The picture was written and checked before the group, so it counts as saved even though the
    // group failed.
    EXPECT_FALSE(w.records().differs(picture0));
    EXPECT_TRUE(w.records().differs(lighting));
    user_click(w);
    ASSERT_TRUE(wait_until([&] { return p->group_strip()->cell_text(0) == QStringLiteral("0 *"); }));
    EXPECT_EQ(p->picture_strip()->cell_text(0), QStringLiteral("0"));
    EXPECT_TRUE(page_marked(w));
}

// Backlight values go as short commands that are not read back: with two of
// them differing (undone after they were sent), Ctrl+S sends both, one after
// the other, and none is refused as busy.
TEST_F(PageSaves, CtrlSOnTheBacklightPageSendsEachDifferingValueInTurn) {
    Tmain_form& w = open_board();
    open_page(w, "led_bkl_lig", c_bkl_lig_edit, record_ref::of(record_kind::lighting));
    auto& l = w.records().lighting;
    // Alternates between 30 and 31, and between 60 and 61, so the value always changes whatever
    // the keyboard held.
    l[led::off_red] = uint8_t(l[led::off_red] == 30 ? 31 : 30);
    l[led::off_green] = uint8_t(l[led::off_green] == 60 ? 61 : 60);
    // This change stays unsaved, which is why the lighting record still differs after the save.
    l[led::off_ambient_groups] ^= 0x01; // the ambient page's part is not this page's to save
    user_click(w);
    ASSERT_TRUE(wait_until([&] { return page_marked(w); }));
    kb_->clear_messages();
    save_keys(w);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !page_marked(w); }));
    ASSERT_EQ(kb_->messages_of(cmd::bkl_red).size(), 1u);
    // The new value travels in the command's sub byte.
    EXPECT_EQ(kb_->messages_of(cmd::bkl_red)[0].sub, l[led::off_red]);
    ASSERT_EQ(kb_->messages_of(cmd::bkl_green).size(), 1u);
    EXPECT_EQ(kb_->messages_of(cmd::bkl_green)[0].sub, l[led::off_green]);
    EXPECT_TRUE(kb_->messages_of(cmd::write_ambient_group).empty());
    EXPECT_TRUE(w.records().differs(record_ref::of(record_kind::lighting)));
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(QLatin1Char('\n')).toStdString();
}

// ---------------------------------------------------------------- device settings

TEST_F(PageSaves, DeviceSettingValuesAreUndoneAndRedoneThroughTheShortcuts) {
    Tmain_form& w = open_board();
    open_page(w, "device_config", c_device_config, record_ref::of(record_kind::scan_params));
    auto* p = page_of<device_settings_page>(w, c_device_config);
    const record_ref scan = record_ref::of(record_kind::scan_params);
    const bytes original = copy_of(w, scan);
    const int shown = p->debounce_box()->currentIndex();
    // Alternates between 7 and 8 so the box always changes.
    p->debounce_box()->setCurrentIndex(shown == 7 ? 8 : 7);
    const bytes edited = copy_of(w, scan);
    ASSERT_NE(edited, original);
    EXPECT_TRUE(w.records().differs(scan));

    keys(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, scan), original);
    EXPECT_EQ(p->debounce_box()->currentIndex(), shown);
    EXPECT_FALSE(w.records().differs(scan));
    keys(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, scan), edited);
    EXPECT_NE(p->debounce_box()->currentIndex(), shown);

    // An edited trigger mode is not read again (and overwritten) when the
    // page is shown again.
    const record_ref trigger = record_ref::of(record_kind::trigger_mode);
    p->trigger_mode_box()->setCurrentIndex(p->trigger_mode_box()->currentIndex() == 0 ? 1 : 0);
    const bytes trigger_edited = copy_of(w, trigger);
    ASSERT_TRUE(w.records().differs(trigger));
    // Leaving the page and opening it again would normally read its records again.
    w.action("led_bkl_lig")->trigger();
    kb_->clear_messages();
    w.action("device_config")->trigger();
    // Gives any read the reopened page starts time to be sent before the idle wait.
    QTest::qWait(50);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_TRUE(kb_->messages_of(cmd::read_trigger_mode).empty());
    EXPECT_EQ(copy_of(w, trigger), trigger_edited);
    keys(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(w.records().differs(trigger));

    // A Bluetooth value sent at once is held by the keyboard: no mark; its
    // undo makes the record differ, and Ctrl+S sends the old value back.
    const record_ref ble = record_ref::of(record_kind::ble_params);
    const bytes ble_before = copy_of(w, ble);
    p->ble_power_box()->setCurrentIndex(p->ble_power_box()->currentIndex() == 0 ? 1 : 0);
    // The Bluetooth power is sent at once, so the record matches the keyboard right away and no
    // mark appears.
    p->ble_power_apply();
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_FALSE(w.records().differs(ble));
    keys(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(copy_of(w, ble), ble_before);
    EXPECT_TRUE(w.records().differs(ble));
    kb_->clear_messages();
    save_keys(w);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && w.records().unsaved().empty(); }));
    const auto powers = kb_->messages_of(cmd::set_ble_power);
    ASSERT_EQ(powers.size(), 1u);
    // The undone value is the one sent, read from its offset in the earlier snapshot.
    EXPECT_EQ(powers[0].sub, ble_before[settings::ble::off_tx_power]);
    // The debounce redo above is still unsaved, so the same Ctrl+S also writes the scan parameters
    // once.
    EXPECT_EQ(kb_->messages_of(cmd::write_scan_params).size(), 1u);
}

} // namespace
} // namespace qvk::testing
