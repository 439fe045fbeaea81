// Undo and redo through the window's real shortcuts (Ctrl+Z; Ctrl+Shift+Z
// and Ctrl+Y) on the function-layer, macro and ambient-light pages, against
// the virtual keyboard: each action is taken back whole and the page shows
// it, an undone save marks the record unsaved again without sending
// anything, a speed-bar drag is one step, and the shortcuts act only on the
// shown page's actions and wait while a send is in flight.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "functions/func_sel.h"
#include "layers/fl_edit_class.h"
#include "layers/flayer_mgr.h"
#include "layers/flayer_record.h"
#include "lighting/ambient_groups.h"
#include "lighting/ambient_page.h"
#include "lighting/led_state.h"
#include "link/link_kind.h"
#include "macros/macro_file.h"
#include "macros/macro_group.h"
#include "macros/macro_page.h"
#include "macros/macro_step_model.h"
#include "picker_answer.h"
#include "ui/key_picture.h"
#include "ui/value_bar.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// Turns a record into a plain byte vector. Each snapshot is taken right after an action, so later
// edits to the live record leave it unchanged and EXPECT_EQ can compare whole records.
template <typename Record>
bytes copy(const Record& r) {
    return bytes(r.begin(), r.end());
}

// The helpers press the real shortcuts on the main window and then read kb_, the simulated
// keyboard that open_board hands to open_active, to see what the window sent.
class undo_window : public window_test {
protected:
    Tmain_form& open_board() { return open_active(kb_); }
    // Ctrl+Z undoes. Ctrl+Shift+Z and Ctrl+Y are both redo, and each test uses both so neither one
    // goes unchecked.
    void undo(Tmain_form& w) { keys(w, Qt::Key_Z, Qt::ControlModifier); }
    void redo_shift_z(Tmain_form& w) { keys(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
    void redo_y(Tmain_form& w) { keys(w, Qt::Key_Y, Qt::ControlModifier); }
    // Clicks the key on the main window and then processes events, so the shortcut's effect is in
    // the records before the caller checks them.
    static void keys(Tmain_form& w, Qt::Key k, Qt::KeyboardModifiers m) {
        // A dialog that closed may have left no window active.
        if (!w.isActiveWindow()) {
            // Window shortcuts fire only while their window is active, so focus is brought back
            // before the key click.
            w.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        }
        QTest::keyClick(&w, k, m);
        QCoreApplication::processEvents();
    }
    // Whatever the window would send has had time to reach the keyboard.
    void settle(Tmain_form& w) {
        // The fixed wait gives any send started by the last action time to begin, so the idle
        // check that follows can't pass just because nothing had started yet.
        QTest::qWait(50);
        EXPECT_TRUE(wait_until([&] { return !w.is_busy(); }));
    }

    std::shared_ptr<sim::virtual_keyboard> kb_;
};

// ---------------------------------------------------------------- function layers

constexpr unsigned home_row = 3;
// Column of key A on the home row. The tests use col_a + 1, + 2 and + 3 for the keys to its right
// (S, D, F).
constexpr unsigned col_a = 1;

// Clicks at three quarters of the key's height when lower is set, else at one quarter. For a
// 40-pixel key that is y 30 or y 10. The tests use the lower point for a key's press half and the
// upper point for its release half.
void click_key(QWidget* key, Qt::MouseButton button, bool lower) {
    QTest::mouseClick(key, button, Qt::NoModifier,
                      QPoint(key->width() / 2, lower ? key->height() * 3 / 4 : key->height() / 4));
}

// Builds the callback that next_picker runs on the picker once it opens. It switches to the given
// page and processes events so the page's buttons can be found. Then it looks up the named button
// and clicks it, failing with the button's name if it is absent.
std::function<void(Tfunc_sel&)> click_in_picker(func_sel_page page, const char* button) {
    return [=](Tfunc_sel& p) {
        p.pages()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const picker_target t = picker_target_named(p, QString::fromLatin1(button));
        ASSERT_NE(t.w, nullptr) << button;
        click_target(t);
    };
}

TEST_F(undo_window, FunctionLayerEditsAreUndoneAndRedoneOneActionAtATime) {
    Tmain_form& w = open_board();
    w.action("fl_0")->trigger();
    // Waits until the layer has come from the keyboard, so `original` holds the keyboard's data
    // and not an unfilled record.
    ASSERT_TRUE(wait_until([&] { return flayer_editor(w) && w.records().sources.received(record_ref::flayer(0)); }));
    fl_edit_class& editor = *flayer_editor(w);
    const bytes original = copy(w.records().flayers[0]);
    auto face_a = [&w] { return flayer_editor(w)->picture_at(col_a, home_row)->image(); };
    const QImage original_face = face_a();

    // Three actions: the picker on key A's press half (which also sets the
    // release half), a right click clearing key S's release half, a middle
    // click disabling key D's press half.
    next_picker answer(click_in_picker(page_keys, "key_2c"));
    click_key(editor.picture_at(col_a, home_row), Qt::LeftButton, true);
    ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    const bytes after_picker = copy(w.records().flayers[0]);
    // Each ASSERT_NE proves the action changed the record. Without it, a later undo check could
    // pass without anything being undone.
    ASSERT_NE(after_picker, original);
    const QImage picked_face = face_a();
    ASSERT_NE(picked_face, original_face);
    click_key(editor.picture_at(col_a + 1, home_row), Qt::RightButton, false);
    const bytes after_clear = copy(w.records().flayers[0]);
    ASSERT_NE(after_clear, after_picker);
    click_key(editor.picture_at(col_a + 2, home_row), Qt::MiddleButton, true);
    const bytes after_disable = copy(w.records().flayers[0]);
    ASSERT_NE(after_disable, after_clear);

    // Undos go back in reverse order, one action per press.
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), after_clear);
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), after_picker);
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), original);
    // The drawing shows the layer as it now is.
    EXPECT_EQ(face_a(), original_face);
    // Undo with nothing left in the history leaves the record as it is.
    undo(w);  // nothing more to take back
    EXPECT_EQ(copy(w.records().flayers[0]), original);

    redo_shift_z(w);
    EXPECT_EQ(copy(w.records().flayers[0]), after_picker);
    EXPECT_EQ(face_a(), picked_face);
    redo_y(w);
    EXPECT_EQ(copy(w.records().flayers[0]), after_clear);

    // A new action drops what could be done again.
    click_key(flayer_editor(w)->picture_at(col_a + 3, home_row), Qt::RightButton, true);
    const bytes after_new = copy(w.records().flayers[0]);
    redo_y(w);
    EXPECT_EQ(copy(w.records().flayers[0]), after_new);
    // None of these edits or undos wrote the layer to the keyboard; they stay local until saved.
    EXPECT_TRUE(kb_->messages_of(cmd::write_flayer).empty());
}

TEST_F(undo_window, UndoAfterASaveMarksTheLayerUnsavedAndSendsNothing) {
    Tmain_form& w = open_board();
    w.action("fl_0")->trigger();
    ASSERT_TRUE(wait_until([&] { return flayer_editor(w) && w.records().sources.received(record_ref::flayer(0)); }));
    const record_ref layer0 = record_ref::flayer(0);
    const bytes original = copy(w.records().flayers[0]);
    click_key(flayer_editor(w)->picture_at(col_a, home_row), Qt::RightButton, true);
    const bytes edited = copy(w.records().flayers[0]);

    QTest::mouseClick(flayer_strip(w)->save_button(), Qt::LeftButton);
    // Waits until the keyboard's copy equals the edit and the send is done.
    ASSERT_TRUE(wait_until([&] { return kb_->record(cmd::read_flayer, 0) == edited && !w.is_busy(); }));
    // The keyboard holds the edit now.
    w.records().confirm(layer0);
    // The test confirms the layer itself, so differs() starts out false. The checks after the undo
    // measure against this baseline.
    ASSERT_FALSE(w.records().differs(layer0));
    // Message count before the undo; settle() afterwards shows that the undo added none.
    const size_t sent = kb_->messages().size();

    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), original);
    EXPECT_TRUE(w.records().differs(layer0));
    settle(w);
    EXPECT_EQ(kb_->messages().size(), sent);
    // The keyboard still holds the saved edit; only the local record went back.
    EXPECT_EQ(kb_->record(cmd::read_flayer, 0), edited);

    redo_y(w);
    EXPECT_EQ(copy(w.records().flayers[0]), edited);
    // Redo brings back exactly the confirmed bytes, so the layer no longer counts as unsaved.
    EXPECT_FALSE(w.records().differs(layer0));
}

TEST_F(undo_window, ClearAndLoadAreUndoneWholeAndShortcutsWaitWhileBusy) {
    Tmain_form& w = open_board();
    w.action("fl_0")->trigger();
    ASSERT_TRUE(wait_until([&] { return flayer_editor(w) && w.records().sources.received(record_ref::flayer(0)); }));
    const bytes original = copy(w.records().flayers[0]);
    const QImage original_face = flayer_editor(w)->picture_at(col_a, home_row)->image();

    // Clear is expected to zero the whole layer, record_size::flayer bytes.
    const bytes zeros(record_size::flayer, 0);
    // Says yes to the confirmation the clear asks for.
    dialogs_.answer_yes = true;
    QTest::mouseClick(flayer_strip(w)->button(layer_strip::btn_clear), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return copy(w.records().flayers[0]) == zeros; }));

    // While a send is in flight the shortcut does nothing.
    w.set_task_busy(true);
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), zeros);
    w.set_task_busy(false);
    // Once the busy flag is dropped, waits for the window to report idle before trying the
    // shortcut again.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));

    // The whole clear is taken back in one step, and the key drawing follows the record.
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), original);
    EXPECT_EQ(flayer_editor(w)->picture_at(col_a, home_row)->image(), original_face);
    redo_y(w);
    EXPECT_EQ(copy(w.records().flayers[0]), zeros);
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), original);
}

// ---------------------------------------------------------------- macros

macro_page* macros_of(Tmain_form& w) { return dynamic_cast<macro_page*>(w.page(c_macro_edit)); }

// Text shown in the action column of a step row. The test uses it to see that the table follows
// undo and redo.
QString action_text(Tmacro_edit_frame& f, int row) {
    return f.steps()->data(f.steps()->index(row, macro_step_model::col_action), Qt::DisplayRole).toString();
}

// Replaces the selection with whole rows, so the insert, delete and blank actions work on exactly
// those steps.
void select_rows(Tmacro_edit_frame& f, std::initializer_list<int> rows) {
    f.step_list()->clearSelection();
    for (int r : rows)
        f.step_list()->selectionModel()->select(f.steps()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

TEST_F(undo_window, MacroEditsAreUndoneOnTheMacroPageOnly) {
    Tmain_form& w = open_board();
    // An action on the function-layer page first.
    w.action("fl_0")->trigger();
    ASSERT_TRUE(wait_until([&] { return flayer_editor(w) && w.records().sources.received(record_ref::flayer(0)); }));
    click_key(flayer_editor(w)->picture_at(col_a, home_row), Qt::RightButton, true);
    const bytes layer_edited = copy(w.records().flayers[0]);

    w.action(QStringLiteral("macro_edit"))->trigger();
    ASSERT_EQ(w.current_card(), c_macro_edit);
    Tmacro_edit_frame& f = *macros_of(w)->frame();
    // Group 4 is chosen in the combo box; its record is then read from the keyboard.
    f.group_select()->setCurrentIndex(4);
    const record_ref group4 = record_ref::macro(4);
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(group4) && !w.is_busy(); }));
    // Steps that tell rows apart.
    for (size_t i = 0; i < 8; ++i) {
        // Writes a distinct key code into each of the first eight steps, from 0x04 for step 0 to
        // 0x0B for step 7. This way any shift from an insert or delete changes the bytes.
        const func_code c{fk_key, uint8_t(0x04 + i), 0, 0};
        std::copy(c.begin(), c.end(), macro::step_bytes(w.records().macros[4], i));
    }
    // The steps were written straight into the record, not through an action. Confirming makes
    // them the saved baseline, and refresh() makes the table show them.
    w.records().confirm(group4);
    f.steps()->refresh();
    const bytes original = copy(w.records().macros[4]);
    const QString row0 = action_text(f, 0);

    // Three actions: insert at row 0, delete rows 2 and 3, blank row 1.
    select_rows(f, {0});
    f.insert_action()->trigger();
    const bytes inserted = copy(w.records().macros[4]);
    select_rows(f, {2, 3});
    f.delete_action()->trigger();
    const bytes deleted = copy(w.records().macros[4]);
    select_rows(f, {1});
    f.blank_action()->trigger();
    const bytes blanked = copy(w.records().macros[4]);
    ASSERT_NE(inserted, original);
    ASSERT_NE(deleted, inserted);
    ASSERT_NE(blanked, deleted);

    undo(w);
    EXPECT_EQ(copy(w.records().macros[4]), deleted);
    undo(w);
    EXPECT_EQ(copy(w.records().macros[4]), inserted);
    undo(w);
    EXPECT_EQ(copy(w.records().macros[4]), original);
    EXPECT_EQ(action_text(f, 0), row0);
    // The function-layer page's action is not this page's to take back.
    undo(w);
    EXPECT_EQ(copy(w.records().flayers[0]), layer_edited);
    redo_shift_z(w);
    EXPECT_EQ(copy(w.records().macros[4]), inserted);
    EXPECT_NE(action_text(f, 0), row0);
    // Two redos replay the delete and then the blank.
    redo_y(w);
    redo_y(w);
    EXPECT_EQ(copy(w.records().macros[4]), blanked);

    // Saved, then undone: unsaved again, nothing sent.
    QTest::mouseClick(f.save_button(), Qt::LeftButton);
    // The save is done once the keyboard's group 4 equals the blanked steps and the window is
    // idle.
    ASSERT_TRUE(wait_until([&] { return kb_->record(cmd::read_macro, 4) == blanked && !w.is_busy(); }));
    w.records().confirm(group4);
    const size_t sent = kb_->messages().size();
    // Undoing the saved state goes back to `deleted` and marks the group unsaved again without
    // sending.
    undo(w);
    EXPECT_EQ(copy(w.records().macros[4]), deleted);
    EXPECT_TRUE(w.records().differs(group4));
    settle(w);
    EXPECT_EQ(kb_->messages().size(), sent);

    // A group loaded from a file is one action too.
    macro_group from_file{};
    // The file group is all zeros except step 0, which holds key code 0x2C, so it differs from
    // every state above.
    from_file.fill(0x00);
    const func_code c{fk_key, 0x2C, 0, 0};
    std::copy(c.begin(), c.end(), macro::step_bytes(from_file, 0));
    const std::string path = folder_.path() + "/g.macro";
    ASSERT_EQ(save_macro_file(path, from_file), layer_file_result::ok);
    // The open-file dialog will answer with this path.
    dialogs_.file_to_open = QString::fromStdString(path);
    QTest::mouseClick(f.load_file_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return copy(w.records().macros[4]) == copy(from_file); }));
    // Undoing the load goes back to the state just before it. That is `deleted`, because the blank
    // had already been undone.
    undo(w);
    EXPECT_EQ(copy(w.records().macros[4]), deleted);
}

// ---------------------------------------------------------------- ambient lights

Tled_bkl_ws_edit_frame& open_ambient(Tmain_form& w) {
    // Opens the ambient-light page through its action and checks that it became the shown page.
    w.action("led_ws_lig")->trigger();
    EXPECT_EQ(w.current_card(), c_bkl_ws_edit);
    return *dynamic_cast<Tled_bkl_ws_edit_frame*>(w.page(c_bkl_ws_edit));
}

// Sends a press at the first x, a move to each later x with the button held, and a release at the
// last x. The events go straight to the bar, so all of it is handled before drag returns. xs must
// not be empty.
void drag(QWidget* bar, std::initializer_list<int> xs) {
    const int y = bar->height() / 2;
    auto send = [bar, y](QEvent::Type t, int x, Qt::MouseButtons held) {
        const QPointF at(x, y);
        QMouseEvent e(t, at, bar->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    };
    auto it = xs.begin();
    send(QEvent::MouseButtonPress, *it, Qt::LeftButton);
    int last = *it;
    for (++it; it != xs.end(); ++it) {
        send(QEvent::MouseMove, *it, Qt::LeftButton);
        last = *it;
    }
    send(QEvent::MouseButtonRelease, last, Qt::NoButton);
}

TEST_F(undo_window, AmbientSpeedDragIsOneStepAndASavedGroupUndoneIsUnsaved) {
    Tmain_form& w = open_board();
    Tled_bkl_ws_edit_frame& page = open_ambient(w);
    const record_ref lighting = record_ref::of(record_kind::lighting);
    // The group shown on the page. `group` gives a pointer to its bytes inside the lighting
    // record.
    const unsigned g = page.current_group();
    auto group = [&] { return ambient::group(w.records().lighting.data(), g); };
    const bytes original = copy(w.records().lighting);
    value_bar* speed = page.speed_bar();
    // The bar must be active to accept the drag.
    ASSERT_TRUE(speed->active());
    const QString speed_text = speed->text();
    const int speed_fill = speed->fill();

    const int width = speed->width();
    // Drags from a quarter of the bar's width to three quarters. For a 200-pixel bar that is x 50,
    // 66, 100, 150, which is several moves in one drag.
    drag(speed, {width / 4, width / 3, width / 2, width * 3 / 4});
    const uint8_t dragged = group()[ambient::off_speed];
    // The group's offset in the record is its pointer minus the record's start. Adding off_speed
    // gives where the original speed sits in the snapshot.
    ASSERT_NE(dragged, original[size_t(group() - w.records().lighting.data()) + ambient::off_speed]);
    // A second, separate action: choose effect 4.
    page.effect_button(4)->click();
    ASSERT_EQ(group()[ambient::off_effect], 4);
    const bytes after_both = copy(w.records().lighting);

    // The first undo takes back only the effect; the dragged speed stays.
    undo(w);
    EXPECT_EQ(group()[ambient::off_effect], original[size_t(group() - w.records().lighting.data()) + ambient::off_effect]);
    // Effect button 4 may stay checked only if 4 was already the original effect.
    EXPECT_FALSE(page.effect_button(4)->isChecked() && original[size_t(group() - w.records().lighting.data()) +
                                                                ambient::off_effect] != 4);
    EXPECT_EQ(group()[ambient::off_speed], dragged);
    // The whole drag in one step: the speed it started from, on the bar too.
    undo(w);
    EXPECT_EQ(copy(w.records().lighting), original);
    EXPECT_EQ(speed->text(), speed_text);
    EXPECT_EQ(speed->fill(), speed_fill);
    // One redo brings back the whole drag at once, and the bar shows it.
    redo_y(w);
    EXPECT_EQ(group()[ambient::off_speed], dragged);
    EXPECT_NE(speed->text(), speed_text);
    redo_y(w);
    EXPECT_EQ(copy(w.records().lighting), after_both);
    EXPECT_TRUE(page.effect_button(4)->isChecked());

    QTest::mouseClick(page.save_button(), Qt::LeftButton);
    // The save is seen as at least one group-write message to the keyboard, with the window idle
    // afterwards.
    ASSERT_TRUE(wait_until([&] { return !kb_->messages_of(cmd::write_ambient_group).empty() && !w.is_busy(); }));
    w.records().confirm(lighting);
    const size_t sent = kb_->messages().size();
    // Undo after the save marks the lighting record unsaved, updates the effect buttons, and sends
    // nothing.
    undo(w);
    EXPECT_TRUE(w.records().differs(lighting));
    EXPECT_FALSE(page.effect_button(4)->isChecked() && original[size_t(group() - w.records().lighting.data()) +
                                                                ambient::off_effect] != 4);
    settle(w);
    EXPECT_EQ(kb_->messages().size(), sent);
}

} // namespace
} // namespace qvk::testing
