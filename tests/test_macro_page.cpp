// The macro editor page of the real main window, offscreen, against the
// virtual keyboard: reading, editing through the picker and the text
// dialog, saving, the list menu on selected rows, .macro files, replies for
// other groups, and the page's texts.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTest>

#include "bad_files.h"
#include "functions/func_description.h"
#include "functions/func_sel.h"
#include "link/link_kind.h"
#include "macros/macro_file.h"
#include "macros/macro_page.h"
#include "macros/macro_step_model.h"
#include "macros/macro_str_edit.h"
#include "marked_texts.h"
#include "modal_answer.h"
#include "picker_answer.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;
using steps = std::vector<func_code>;

// Builds the raw bytes of one macro group: a zero-filled record_size::macro_group buffer with step
// i copied to bytes 4*i to 4*i+3. For example, step 5 starts at byte 20. Steps past the list's end
// stay zero, so a short list leaves the rest of the group empty.
bytes group_bytes(const steps& s) {
    bytes b(record_size::macro_group, 0);
    // Only the first 512 steps are copied, which is how many rows the page's list holds in these
    // tests (rows 0 to 511). Any further steps in s are ignored.
    for (size_t i = 0; i < s.size() && i < 512; ++i) std::copy(s[i].begin(), s[i].end(), b.begin() + long(4 * i));
    return b;
}

// A plain key step: kind fk_key, the usage in the second byte, and the last two bytes zero.
constexpr func_code key(uint8_t usage) { return {fk_key, usage, 0, 0}; }
// shift_down and shift_up differ only in the third byte (1 for shift_down, 0 for shift_up). The
// text dialog is expected to wrap each run of shifted characters in this pair.
constexpr func_code shift_down{fk_key_edge, 0xE1, 1, 0};
constexpr func_code shift_up{fk_key_edge, 0xE1, 0, 0};

// `count` different key steps from step 0 on, the rest empty.
steps keys_from_a(size_t count) {
    steps s;
    // Usages count up from 0x04, so every step differs from its neighbours. For example,
    // keys_from_a(3) is usages 0x04, 0x05 and 0x06, which is why row 2 of such a group shows
    // key(0x06).
    for (size_t i = 0; i < count; ++i) s.push_back(key(uint8_t(0x04 + i)));
    return s;
}

// A group with all 512 rows filled and no two alike, used wherever a test needs a full group in
// which any shift, loss or blanking shows up in the bytes.
steps full_steps() {
    steps s;
    // The step number is split over bytes 1 and 2, low byte first. For example, step 300 becomes
    // {fk_delay, 0x2C, 0x01, 0}, the same byte order the delay of 1000 ms uses later.
    for (size_t i = 0; i < 512; ++i) s.push_back({fk_delay, uint8_t(i), uint8_t(i >> 8), 0});
    return s;
}

// Gives nullptr when the macro card has not been built or has been torn down. The picker test
// waits for exactly that after the link ends.
macro_page* page_of(Tmain_form& w) { return dynamic_cast<macro_page*>(w.page(c_macro_edit)); }

// Fixture for the macro page. kb_ is set only when the window is opened against the virtual
// keyboard through open_board; tests with a manual keyboard leave it null.
class MacroPage : public window_test {
protected:
    // Opens the window and waits for the initial read against kb_, so the page starts with the
    // keyboard's groups already in memory.
    Tmain_form& open_board() {
        Tmain_form& w = open_and_read(kb_);
        return w;
    }
    // Opens the page and shows group g; against the virtual keyboard, once
    // the page has read it.
    Tmacro_edit_frame& open_page(Tmain_form& w, unsigned g) {
        // Switches the main window to the macro card through its menu action; the card must change
        // at once, before any read finishes.
        w.action(QStringLiteral("macro_edit"))->trigger();
        EXPECT_EQ(w.current_card(), c_macro_edit);
        macro_page* p = page_of(w);
        EXPECT_NE(p, nullptr);
        // Choosing a group in the selector is what makes the page ask the keyboard for it. In the
        // end-to-end test it is the second read, after the read of group 0 on opening.
        p->frame()->group_select()->setCurrentIndex(int(g));
        // With a manual keyboard nothing answers on its own, so waiting here would only time out;
        // the caller sends replies itself.
        if (kb_) {
            EXPECT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(g)) && !w.is_busy(); }));
        }
        return *p->frame();
    }
    // Clicking Read sends one more read of the shown group. The wait ends only when the reply is
    // stored and the window is no longer busy, so the next action is not blocked by the busy
    // guard.
    void read(Tmain_form& w, Tmacro_edit_frame& f, unsigned g) {
        QTest::mouseClick(f.read_button(), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(g)) && !w.is_busy(); }));
    }
    // Selects whole rows in the order given, after dropping any earlier selection. The menu cases
    // rely on this: "300 then 20" proves insertion follows the lowest row, not the last one
    // clicked.
    static void select_rows(Tmacro_edit_frame& f, std::initializer_list<int> rows) {
        f.step_list()->clearSelection();
        for (int r : rows)
            f.step_list()->selectionModel()->select(f.steps()->index(r, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Reads the text the model gives for the action column of a row. Tests compare it with
    // func_code_to_desc_str for the step held in memory, so it checks what the list shows rather
    // than the bytes.
    static QString action_text(Tmacro_edit_frame& f, int row) {
        return f.steps()->data(f.steps()->index(row, macro_step_model::col_action), Qt::DisplayRole).toString();
    }

    // Null in tests opened through open_read with a manual keyboard. open_page checks it before
    // waiting for a read.
    std::shared_ptr<sim::virtual_keyboard> kb_;
};

// A real double click: a press and a release, then the double-click event
// and its release.
void double_click_row(Tmacro_edit_frame& f, int row) {
    // Aims at the centre of the row's action cell, so the click lands on that row whatever the
    // column widths are.
    const QRect r = f.step_list()->visualRect(f.steps()->index(row, macro_step_model::col_action));
    QTest::mouseClick(f.step_list()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(f.step_list()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Builds an answer for the function picker: it turns to a picker page, runs an optional hook, then
// clicks the named target. An unknown name fails the test with that name in the message.
std::function<void(Tfunc_sel&)> click_in_picker(func_sel_page page, const char* button,
                                                std::function<void(Tfunc_sel&)> before = {}) {
    return [=](Tfunc_sel& p) {
        p.pages()->setCurrentIndex(page);
        // Lets the page switch take effect before the hook runs and before the target is looked
        // up; otherwise the named widget may not yet be found.
        QCoreApplication::processEvents();
        if (before) before(p);
        const picker_target t = picker_target_named(p, QString::fromLatin1(button));
        ASSERT_NE(t.w, nullptr) << button;
        click_target(t);
    };
}

// Builds an answer for the text dialog that puts text in the editor and presses OK. If the text is
// refused, the dialog stays open, and the test's wait for answer.done() then times out.
std::function<void(Tmacro_str_edit&)> type_text(const QString& text) {
    return [=](Tmacro_str_edit& d) {
        d.editer()->setPlainText(text);
        QTest::mouseClick(d.ok_button(), Qt::LeftButton);
    };
}

// ---------------------------------------------------------------- end to end

TEST_F(MacroPage, GroupReadEditedThroughPickerAndTextIsSavedIntoTheKeyboard) {
    Tmain_form& w = open_board();
    std::vector<bytes> before(record_size::macro_group_count);
    for (unsigned g = 0; g < record_size::macro_group_count; ++g) {
        // Every group different, so that a write to the wrong one shows.
        bytes b = group_bytes(keys_from_a(g % 20));
        // Group 7 would otherwise hold only seven steps. With twenty, rows 10 to 19 exist and must
        // move down when text is inserted at row 10.
        if (g == 7) b = group_bytes(keys_from_a(20));
        ASSERT_TRUE(kb_->set_record(cmd::read_macro, g, b));
        before[g] = b;
    }
    // Drops the messages from the initial read, so the counts below cover only what the page
    // itself sends.
    kb_->clear_messages();

    // Opening reads the group shown (0), choosing group 7 reads that one,
    // and the read button reads it again.
    Tmacro_edit_frame& f = open_page(w, 7);
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("宏编辑器"));
    read(w, f, 7);
    const auto reads = kb_->messages_of(cmd::read_macro);
    // Three reads: group 0 when the page opens, group 7 when it is chosen, and group 7 again from
    // the Read button.
    ASSERT_EQ(reads.size(), 3u);
    EXPECT_EQ(reads[0].sub, 0u);
    EXPECT_EQ(reads[1].sub, 7u);
    EXPECT_EQ(reads[2].sub, 7u);
    // What the keyboard sent for group 7 is now the tool's copy in memory, byte for byte.
    EXPECT_TRUE(same_bytes(w.records().macros[7], before[7]));
    EXPECT_EQ(action_text(f, 0).toStdString(), func_code_to_desc_str(w.texts(), key(0x04), true));
    // Group 7 has twenty steps (rows 0 to 19), so row 20 is empty and shows no text.
    EXPECT_EQ(action_text(f, 20), QString());

    // Step 2 becomes Space through the key page, step 5 a delay of 1000 ms.
    {
        // Double-clicking a row opens the picker. The answer picks a key on the key page, and that
        // step replaces row 2 in memory.
        modal_answer<Tfunc_sel> answer(click_in_picker(page_keys, "key_2c"));
        double_click_row(f, 2);
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    {
        // The delay is set in the picker's macro page. macro_mode must be on, because the picker
        // was opened from the macro list.
        modal_answer<Tfunc_sel> answer(click_in_picker(page_macros, "btn_delay", [](Tfunc_sel& p) {
            ASSERT_TRUE(p.macro_mode());
            p.findChild<QLineEdit*>(QStringLiteral("edit_delay"))->setText(QStringLiteral("1000"));
        }));
        double_click_row(f, 5);
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    // 1000 ms is 0x03E8, stored low byte first as 0xE8 then 0x03 in bytes 1 and 2.
    EXPECT_EQ(action_text(f, 5).toStdString(), func_code_to_desc_str(w.texts(), {fk_delay, 0xE8, 3, 0}, true));

    // "Hello World!" typed in at step 10.
    select_rows(f, {10});
    {
        modal_answer<Tmacro_str_edit> answer(type_text(QStringLiteral("Hello World!")));
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(kb_->messages_of(cmd::write_macro).size(), 0u); // nothing leaves before Save

    // The expected group: the first ten key steps with the two edits, then the typed text, then
    // the old steps 10 to 19 pushed down behind it.
    steps want = keys_from_a(10);
    want[2] = key(0x2C);
    want[5] = {fk_delay, 0xE8, 0x03, 0};
    // "Hello World!" is 12 characters. Three shifted runs each add a press and a release step, so
    // it takes 12 + 6 = 18 steps, and the old step 10 moves to row 28.
    const steps hello = {shift_down, key(0x0B), shift_up,  key(0x08),  key(0x0F), key(0x0F),
                         key(0x12),  key(0x2C), shift_down, key(0x1A), shift_up,  key(0x12),
                         key(0x15),  key(0x0F), key(0x07),  shift_down, key(0x1E), shift_up};
    want.insert(want.end(), hello.begin(), hello.end());
    const steps rest = keys_from_a(20);
    // Only the old steps 10 to 19 follow the text; steps 0 to 9 stay in front.
    want.insert(want.end(), rest.begin() + 10, rest.end());
    const bytes edited = group_bytes(want);
    // The edits so far change only the tool's copy in memory. The keyboard still holds before[7],
    // as no write has been sent yet.
    EXPECT_TRUE(same_bytes(w.records().macros[7], edited));

    QTest::mouseClick(f.save_button(), Qt::LeftButton);
    // Waits on the keyboard's own record rather than on a message, so the save is known to have
    // reached the stored group.
    ASSERT_TRUE(wait_until([&] { return kb_->record(cmd::read_macro, 7) == edited && !w.is_busy(); }));
    const auto writes = kb_->messages_of(cmd::write_macro);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].sub, 7u);
    // The single write carries the whole edited group for group 7, not only the changed rows.
    EXPECT_EQ(writes[0].data, edited);
    for (unsigned g = 0; g < record_size::macro_group_count; ++g) {
        if (g == 7) continue;
        EXPECT_EQ(kb_->record(cmd::read_macro, g), before[g]) << "group " << g;
    }
    // The save was checked by reading group 7 back.
    const auto all_reads = kb_->messages_of(cmd::read_macro);
    // After the write the page reads group 7 again. This fourth read is what clears the difference
    // between memory and keyboard checked next.
    ASSERT_EQ(all_reads.size(), 4u);
    EXPECT_EQ(all_reads[3].sub, 7u);
    // differs() compares the tool's copy with what was last read. It is false once the read-back
    // matches the edited group.
    EXPECT_FALSE(w.records().differs(record_ref::macro(7)));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// ---------------------------------------------------------------- replies

TEST_F(MacroPage, ReplyForAnotherGroupUpdatesMemoryOnlyAndGroupsBeyond99AreDropped) {
    // A manual keyboard answers only when told to, so the test decides which replies arrive and in
    // what order.
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    Tmacro_edit_frame& f = open_page(w, 3);
    const bytes seven = group_bytes(keys_from_a(3));
    // A reply for group 7 arrives while group 3 is shown.
    kb->reply_record(cmd::read_macro, 7, seven);
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(7)); }));
    EXPECT_TRUE(same_bytes(w.records().macros[7], seven));
    // Group 3 was selected but never answered, so nothing for it has been received, and its rows
    // stay blank.
    EXPECT_FALSE(w.records().sources.received(record_ref::macro(3)));
    EXPECT_EQ(action_text(f, 0), QString());

    // Group 100 names no group: nothing is stored anywhere.
    const auto all_before = w.records().macros;
    // A reply naming group 100 with a full group of data.
    kb->reply_record(cmd::read_macro, 100, group_bytes(full_steps()));
    kb->reply_record(cmd::read_macro, 3, seven); // a marker that the one before was handled
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(3)); }));
    // No group other than 3 (which the marker reply filled) may hold anything from the reply for
    // group 100.
    for (unsigned g = 0; g < record_size::macro_group_count; ++g) {
        if (g == 3) continue;
        EXPECT_EQ(w.records().macros[g], all_before[g]) << g;
    }
    // The marker reply carried seven's data, so row 0 of the shown group 3 now shows its first
    // step, key(0x04).
    EXPECT_EQ(action_text(f, 0).toStdString(), func_code_to_desc_str(w.texts(), key(0x04), true));

    // The selector shows what memory holds, empty rows for a group never read.
    f.group_select()->setCurrentIndex(7);
    // Switching to group 7 shows the data stored from the earlier reply without any new read. Row
    // 2 is the third step of keys_from_a(3).
    EXPECT_EQ(action_text(f, 2).toStdString(), func_code_to_desc_str(w.texts(), key(0x06), true));
    f.group_select()->setCurrentIndex(8);
    EXPECT_EQ(action_text(f, 0), QString());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// ---------------------------------------------------------------- list menu

TEST_F(MacroPage, MenuItemsWorkOnTheSelectedRowsOfTheShownGroup) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 4);
    QStringList order;
    for (const QAction* a : f.step_menu()->actions()) order << a->objectName();
    // The menu lists its actions in this order, while the case table below numbers them 1 (blank),
    // 3 (delete) and 2 (insert), matching the choice made when an item is triggered.
    EXPECT_EQ(order, (QStringList{"N1", "N3", "N2", "N4"}));
    EXPECT_EQ(f.step_list()->contextMenuPolicy(), Qt::CustomContextMenu);
    struct menu_case {
        const char* what;
        bool full;
        std::initializer_list<int> rows;
        int item; // 1 N1, 3 N3, 2 N2
        bool answer_yes;
        bool asked;
        std::function<steps(steps)> want;
    };
    // Removes the given rows from the last listed to the first, so earlier indexes stay valid when
    // the list is in rising order. Each removal appends an empty step, keeping 512 rows.
    auto erase = [](steps s, std::initializer_list<int> rows) {
        for (auto it = std::rbegin(rows); it != std::rend(rows); ++it) {
            s.erase(s.begin() + *it);
            s.push_back({});
        }
        return s;
    };
    // Inserts an empty step at row and drops the last one, so the group keeps 512 rows. On a full
    // group, the dropped step is the one lost.
    auto insert_at = [](steps s, int row) {
        s.insert(s.begin() + row, func_code{});
        s.pop_back();
        return s;
    };
    const menu_case cases[] = {
        {"blank rows 0, 5 and 511", true, {0, 5, 511}, 1, true, false,
         [](steps s) {
             // Blanking clears only the first byte of each chosen step; its other three bytes stay
             // as they were.
             for (int r : {0, 5, 511}) s[size_t(r)][0] = 0;
             return s;
         }},
        {"delete rows 5 and 10", true, {5, 10}, 3, true, false, [&](steps s) { return erase(s, {5, 10}); }},
        {"delete the first and the last row", true, {0, 511}, 3, true, false,
         [&](steps s) { return erase(s, {0, 511}); }},
        {"delete on an empty group", false, {0, 255, 511}, 3, true, false, [](steps s) { return s; }},
        {"insert at row 0 of a full group, answered yes", true, {0}, 2, true, true,
         [&](steps s) { return insert_at(s, 0); }},
        {"insert at row 0 of a full group, answered no", true, {0}, 2, false, true, [](steps s) { return s; }},
        {"insert with rows 300 and 20 chosen goes to row 20", true, {300, 20}, 2, true, true,
         [&](steps s) { return insert_at(s, 20); }},
        {"insert at the last row of a full group", true, {511}, 2, true, true,
         [&](steps s) { return insert_at(s, 511); }},
        {"insert at a middle row of an empty group", false, {255}, 2, false, false,
         [&](steps s) { return insert_at(s, 255); }},
        {"insert with nothing selected", true, {}, 2, true, false, [](steps s) { return s; }},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.what);
        const steps start = c.full ? full_steps() : steps(512, func_code{});
        const bytes b = group_bytes(start);
        // The group is written straight into the tool's memory, not through the keyboard, so each
        // case starts from exactly start.
        std::copy(b.begin(), b.end(), w.records().macros[4].begin());
        // Group 5 beside it must never change.
        w.records().macros[5].fill(0xEE);
        select_rows(f, c.rows);
        dialogs_.messages.clear();
        dialogs_.answer_yes = c.answer_yes;
        // Triggering the action runs the same code as choosing the item from the context menu, on
        // the current selection.
        QAction* item = c.item == 1 ? f.blank_action() : c.item == 3 ? f.delete_action() : f.insert_action();
        item->trigger();
        // Compares the whole group. A change to any row other than those the case expects fails
        // here.
        EXPECT_TRUE(same_bytes(w.records().macros[4], group_bytes(c.want(start))));
        // A question comes only for an insert into a full group, where a non-empty last step would
        // be pushed out. Inserting into an empty group, or with nothing selected, asks nothing.
        EXPECT_EQ(dialogs_.messages.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(dialogs_.last_caption, QString::fromUtf8("警告"));
            // The question names how many non-empty steps would be lost, which is one for a single
            // empty step inserted into a full group.
            EXPECT_TRUE(dialogs_.messages.value(0).contains(QLatin1String("1")));
        }
        EXPECT_TRUE(std::all_of(w.records().macros[5].begin(), w.records().macros[5].end(),
                                [](uint8_t v) { return v == 0xEE; }));
        // The list shows the group as it now is.
        for (int r : {0, 5, 20, 511})
            EXPECT_EQ(action_text(f, r).toStdString(),
                      func_code_to_desc_str(w.texts(), macro::step_code(w.records().macros[4], size_t(r)), true))
                << "row " << r;
    }
    // Menu edits change only memory; none of the cases sends a write to the keyboard.
    EXPECT_TRUE(kb_->messages_of(cmd::write_macro).empty());
}

TEST_F(MacroPage, TextPushingStepsOffAsksFirstAndCancelOrRefusalInsertsNothing) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 0);
    // A full group, so text inserted anywhere must push steps off the end.
    const bytes full = group_bytes(full_steps());
    std::copy(full.begin(), full.end(), w.records().macros[0].begin());
    // From row 500, rows 500 to 511 are left, so at most 12 steps fit. The dialog's counter is
    // checked for that number.
    select_rows(f, {500});

    // Refused twice (a character no key types, then too long), then
    // cancelled: the dialog stays open after a refusal with the text kept.
    {
        modal_answer<Tmacro_str_edit> answer([&](Tmacro_str_edit& d) {
            // The counter shows the room left at the selected row before anything is typed.
            EXPECT_TRUE(d.counter_label()->text().contains(QLatin1String("12")));
            d.editer()->setPlainText(QString::fromUtf8("ab\u00e9"));
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.editer()->toPlainText(), QString::fromUtf8("ab\u00e9"));
            // "thirteen char" has 13 characters and no shifted ones, so it needs 13 steps: one
            // more than the 12 that fit.
            d.editer()->setPlainText(QStringLiteral("thirteen char"));
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            QTest::mouseClick(d.cancel_button(), Qt::LeftButton);
        });
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    // One message for each refusal, in order. Cancelling adds none.
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_TRUE(dialogs_.messages[0].startsWith(QString::fromUtf8("输入的文本含有无法转换的字符")));
    EXPECT_EQ(dialogs_.messages[1], QString::fromUtf8("文本所需的步数过多，请保证步数在限定的范围内。"));
    EXPECT_TRUE(same_bytes(w.records().macros[0], full));

    // Twelve steps fit exactly but push twelve steps off: asked, answered no.
    dialogs_.messages.clear();
    dialogs_.answer_yes = false;
    {
        // "hello world1" has 12 characters and no shifted ones, so it takes exactly the 12 free
        // rows. That still pushes the 12 old steps from row 500 on out of the group, so the page
        // asks first.
        modal_answer<Tmacro_str_edit> answer(type_text(QStringLiteral("hello world1")));
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    ASSERT_EQ(dialogs_.messages.size(), 1);
    // The question gives the number of non-empty steps that would be lost: here all 12 from row
    // 500 on.
    EXPECT_TRUE(dialogs_.messages[0].contains(QLatin1String("12")));
    EXPECT_TRUE(same_bytes(w.records().macros[0], full));

    // Answered yes: the steps go in, the last twelve are gone.
    dialogs_.answer_yes = true;
    {
        modal_answer<Tmacro_str_edit> answer(type_text(QStringLiteral("hello world1")));
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    steps want = full_steps();
    const steps typed = {key(0x0B), key(0x08), key(0x0F), key(0x0F), key(0x12), key(0x2C),
                         key(0x1A), key(0x12), key(0x15), key(0x0F), key(0x07), key(0x1E)};
    // Inserting at row 500 moves the old rows 500 to 511 past row 511, where they are dropped. The
    // typed steps therefore end up exactly where those rows were.
    std::copy(typed.begin(), typed.end(), want.begin() + 500);
    EXPECT_TRUE(same_bytes(w.records().macros[0], group_bytes(want)));

    // An empty text inserts nothing and asks nothing.
    dialogs_.messages.clear();
    {
        // An empty text is accepted by OK, but inserting it gives zero steps, so there is no
        // question and no change.
        modal_answer<Tmacro_str_edit> answer(type_text(QString()));
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_TRUE(same_bytes(w.records().macros[0], group_bytes(want)));
}

// The dialog counts key steps, and its texts say so: "Hello World" takes
// fifteen steps (two Shift runs), three more than fit at step 500.
TEST_F(MacroPage, TextDialogSpeaksOfTheStepsItCounts) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 0);
    // Row 500 again, so 12 steps fit where "Hello World" needs 15.
    select_rows(f, {500});
    QString note, counter;
    {
        modal_answer<Tmacro_str_edit> answer([&](Tmacro_str_edit& d) {
            note = d.note_label()->text();
            d.editer()->setPlainText(QStringLiteral("Hello World"));
            counter = d.counter_label()->text();
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            EXPECT_TRUE(d.isVisible());
            d.reject();
        });
        f.insert_text_action()->trigger();
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    EXPECT_EQ(note, QString::fromUtf8("注意：只能转换美式键盘可以输入的字符（字母、数字、标点符号、空格、Tab和换行），"
                                      "其他字符无法转换。"));
    // The counter fills its template with 12 free rows and 15 needed steps (11 characters plus 2
    // for each of the two shifted runs), and 12 − 15 = −3 left.
    EXPECT_EQ(counter, QString::fromUtf8("此处最多可插入12步，包括回车。当前文本需要15步（每段连续的大写字母或需按Shift的"
                                         "符号另加两步用于Shift），还可以再插入-3步。"));
    // Pressing OK with too many steps gives only the too-many-steps message. The dialog stays open
    // until reject() closes it.
    EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8("文本所需的步数过多，请保证步数在限定的范围内。")});
}

TEST_F(MacroPage, PickerClosedWithoutAChoiceWritesNothingAndAChoiceAfterTheLinkWentSendsNothing) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 2);
    const bytes start = group_bytes(keys_from_a(4));
    std::copy(start.begin(), start.end(), w.records().macros[2].begin());
    {
        // Closing the picker without a choice must leave the step as it was.
        modal_answer<Tfunc_sel> answer([](Tfunc_sel& p) { p.reject(); });
        double_click_row(f, 1);
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    EXPECT_TRUE(same_bytes(w.records().macros[2], start));

    // The connection ends while the picker is open; its choice stays in the
    // tool's copy of the group and nothing is sent.
    kb_->clear_messages();
    {
        modal_answer<Tfunc_sel> answer([&](Tfunc_sel& p) {
            // The link ends and the pages are torn down while the picker is still open. The pick
            // made next has no page or link left to send through.
            w.disconnect_device();
            w.teardown_pages();
            click_in_picker(page_keys, "key_2c")(p);
        });
        double_click_row(f, 1);
        ASSERT_TRUE(wait_until([&] { return answer.done(); }));
    }
    // After the teardown the macro page is gone from the window.
    ASSERT_TRUE(wait_until([&] { return page_of(w) == nullptr; }));
    bytes chosen = start;
    // The picked key lands in step 1 (bytes 4 to 7) of the tool's copy of group 2.
    std::copy_n(bytes{0x02, 0x2C, 0x00, 0x00}.begin(), 4, chosen.begin() + 4);
    EXPECT_TRUE(same_bytes(w.records().macros[2], chosen));
    // Nothing was sent, since the link had already ended when the choice was made.
    EXPECT_TRUE(kb_->messages_of(cmd::write_macro).empty());
}

// ---------------------------------------------------------------- files

TEST_F(MacroPage, GroupSavedToAFileLoadsIntoAnotherAndBadFilesChangeNothing) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 1);
    const bytes one = group_bytes(keys_from_a(6));
    std::copy(one.begin(), one.end(), w.records().macros[1].begin());
    // The stubbed save dialog returns this path.
    dialogs_.file_to_save = QString::fromStdString(folder_.file("one.macro"));
    QTest::mouseClick(f.save_file_button(), Qt::LeftButton);
    // The file is a 4-byte header followed by the group's bytes unchanged.
    bytes file = {0x54, 0x27, 0x69, 0x23};
    file.insert(file.end(), one.begin(), one.end());
    const std::string on_disk = folder_.read("one.macro");
    EXPECT_EQ(bytes(on_disk.begin(), on_disk.end()), file);

    // Loads go into the shown group, so group 9 is chosen and filled with a full group. A partial
    // or wrong load would then change bytes.
    f.group_select()->setCurrentIndex(9);
    const bytes nine = group_bytes(full_steps());
    std::copy(nine.begin(), nine.end(), w.records().macros[9].begin());
    struct bad_file {
        std::string content; // empty: no file at all
        QString message;
    };
    // A file with a different header and a full-size body. The page must refuse it even though its
    // size matches.
    std::string layer_magic = std::string("\x52\x27\x69\x23", 4) + std::string(2048, '\x02');
    const std::string macro_magic("\x54\x27\x69\x23", 4);
    // In order: a macro header one byte short, another file kind's header, a file of the right
    // size with no header, and a path with no file. Each is expected to give the message beside
    // it.
    const bad_file bad[] = {
        {macro_magic + std::string(2047, '\x01'), QString::fromUtf8("文件大小错误！")},
        {layer_magic, QString::fromUtf8("不是宏文件 (.macro)")},
        {std::string(2051, '\x01'), QString::fromUtf8("不是宏文件 (.macro)")},
        {{}, QString::fromUtf8("file：%1open fail！")},
    };
    int n = 0;
    for (const bad_file& b : bad) {
        const std::string path =
            b.content.empty() ? folder_.file("missing.macro") : folder_.write("bad" + std::to_string(n++), b.content);
        dialogs_.messages.clear();
        dialogs_.file_to_open = QString::fromStdString(path);
        QTest::mouseClick(f.load_file_button(), Qt::LeftButton);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        // The open-failure text has a %1 where the path goes; the other messages are compared as
        // they stand.
        EXPECT_EQ(dialogs_.messages[0], b.message.contains(QLatin1String("%1")) ? b.message.arg(dialogs_.file_to_open)
                                                                                 : b.message);
        EXPECT_TRUE(same_bytes(w.records().macros[9], nine));
    }

    dialogs_.messages.clear();
    dialogs_.file_to_open = QString::fromStdString(folder_.file("one.macro"));
    QTest::mouseClick(f.load_file_button(), Qt::LeftButton);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    // Loading a valid file replaces the shown group with the saved one, even though it came from
    // group 1.
    EXPECT_TRUE(same_bytes(w.records().macros[9], one));
    // The saved group had six steps, so row 5 is its sixth key (0x04 + 5 = 0x09) and row 6 is
    // empty.
    EXPECT_EQ(action_text(f, 5).toStdString(), func_code_to_desc_str(w.texts(), key(0x09), true));
    EXPECT_EQ(action_text(f, 6), QString());
    // Saving and loading files touch only the disk and the tool's memory, never the keyboard.
    EXPECT_TRUE(kb_->messages_of(cmd::write_macro).empty());
}

// ---------------------------------------------------------------- texts

TEST_F(MacroPage, LoadingWhatIsNoMacroFileEndsInItsMessageWithoutWaitingOrChangingTheGroup) {
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 4);
    const bytes four = group_bytes(keys_from_a(9));
    std::copy(four.begin(), four.end(), w.records().macros[4].begin());
    // bad_files makes a set of unusable files for this file size. Each one must produce exactly
    // one message and leave group 4 as it was.
    for (const bad_file& b : bad_files(folder_, "group", macro_file_format.file_size())) {
        SCOPED_TRACE(b.what);
        const QString path = QString::fromStdString(b.path);
        dialogs_.messages.clear();
        dialogs_.file_to_open = path;
        QTest::mouseClick(f.load_file_button(), Qt::LeftButton);
        // Unreadable files get the open-failure message with the path. Files that are too large
        // are reported as not being macro files. Any other kind gets the file-size message.
        EXPECT_EQ(dialogs_.messages, QStringList{b.kind == bad_kind::unreadable
                                                     ? QString::fromUtf8("file：") + path + QString::fromUtf8("open fail！")
                                                 : b.kind == bad_kind::too_large ? QString::fromUtf8("不是宏文件 (.macro)")
                                                                                 : QString::fromUtf8("文件大小错误！")});
        EXPECT_TRUE(same_bytes(w.records().macros[4], four));
    }
}

TEST_F(MacroPage, EveryTextOfThePageHasItsIdAndBuiltInDefault) {
    // Id 1603 is listed twice because the group label shows it both as its text and as its
    // tooltip. The list follows the order in which shown() collects the texts.
    static const text_default page_texts[] = {
        {1603, "当前编辑的组："},
        {1603, "当前编辑的组："},
        {1604, "从键盘读取"},
        {1605, "保存到键盘"},
        {1606, "另存为文件"},
        {1607, "从文件加载"},
        {1608, "删除所选，并保持空白"},
        {1609, "删除所选，其后的前移填补空白"},
        {1610, "插入一步宏"},
        {1611, "在当前位置插入要模拟输出的字符串"},
        {1600, "文件大小错误！"},
        {9652, "不是宏文件 (.macro)"},
        {1612, "警告"},
        {1613, "插入后，本组末尾的%u个非空步将被挤出本组并丢失。确定要插入吗？"},
        {1653, "注意：只能转换美式键盘可以输入的字符（字母、数字、标点符号、空格、Tab和换行），其他字符无法转换。"},
        {1652, "此处最多可插入%u步，包括回车。当前文本需要%u步（每段连续的大写字母或需按Shift的符号另加两步用于Shift），还可以再插入%d步。"},
        {1650, "输入的文本含有无法转换的字符，请清理后再继续。只能转换美式键盘可以输入的字符（字母、数字、标点符号、空格、Tab和换行）。"},
        {1651, "文本所需的步数过多，请保证步数在限定的范围内。"},
    };
    // A.ini has no entries, so choosing it leaves every text at its built-in default. B.ini gives
    // each id its marker.
    folder_.write("Language/A.ini", "[Language]\r\n");
    // Language B replaces each listed id with a text that starts with marker(id), so every shown
    // text can be traced to its id.
    folder_.write("Language/B.ini", marking_language(page_texts));
    // A macro header with one byte too few: loading it gives the file-size message.
    const std::string short_file = folder_.write("short.macro", std::string("\x54\x27\x69\x23", 4) + std::string(2047, '\x01'));
    // No header and not a macro file: loading it gives the not-a-macro-file message.
    const std::string foreign_file = folder_.write("foreign.macro", std::string(2052, '\x01'));
    Tmain_form& w = open_board();
    Tmacro_edit_frame& f = open_page(w, 0);
    const bytes full = group_bytes(full_steps());
    std::copy(full.begin(), full.end(), w.records().macros[0].begin());
    // Every insert question is answered no, so the full group stays as it is through both rounds.
    // The final check depends on that.
    dialogs_.answer_yes = false;

    auto shown = [&] {
        std::vector<std::string> t;
        // The label's text and its tooltip are both built from id 1603.
        t.push_back(f.group_label()->text().toStdString());
        t.push_back(f.group_label()->toolTip().toStdString());
        for (QPushButton* b : {f.read_button(), f.save_button(), f.save_file_button(), f.load_file_button()})
            t.push_back(b->text().toStdString());
        for (QAction* a : {f.blank_action(), f.delete_action(), f.insert_action(), f.insert_text_action()})
            t.push_back(a->text().toStdString());
        // Each load fails without changing the group, and its single message is recorded.
        for (const std::string& file : {short_file, foreign_file}) {
            dialogs_.messages.clear();
            dialogs_.file_to_open = QString::fromStdString(file);
            QTest::mouseClick(f.load_file_button(), Qt::LeftButton);
            t.push_back(dialogs_.messages.value(0).toStdString());
        }
        // Inserting at row 0 of a full group asks first. The question's caption and text are what
        // is recorded; the no answer leaves the group unchanged.
        select_rows(f, {0});
        dialogs_.messages.clear();
        f.insert_action()->trigger();
        t.push_back(dialogs_.last_caption.toStdString());
        t.push_back(dialogs_.messages.value(0).toStdString());
        dialogs_.messages.clear();
        modal_answer<Tmacro_str_edit> answer([&](Tmacro_str_edit& d) {
            t.push_back(d.note_label()->text().toStdString());
            t.push_back(d.counter_label()->text().toStdString());
            // A character the dialog cannot turn into keys, which gives the first refusal message.
            d.editer()->setPlainText(QString::fromUtf8("\u00e9"));
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            // 600 characters need 600 steps, more than the 512 rows available from row 0, which
            // gives the too-many-steps message.
            d.editer()->setPlainText(QString(600, QLatin1Char('a')));
            QTest::mouseClick(d.ok_button(), Qt::LeftButton);
            t.push_back(dialogs_.messages.value(0).toStdString());
            t.push_back(dialogs_.messages.value(1).toStdString());
            d.reject();
        });
        f.insert_text_action()->trigger();
        EXPECT_TRUE(wait_until([&] { return answer.done(); }));
        return t;
    };
    // The first language has no entries, so this round shows the built-in defaults.
    const std::vector<std::string> built_in = shown();
    // Choosing B retranslates the open page at once, so the second round reads its marked texts.
    w.language_combo()->setCurrentIndex(1);
    const std::vector<std::string> marked = shown();
    ASSERT_EQ(built_in.size(), std::size(page_texts));
    ASSERT_EQ(marked.size(), std::size(page_texts));
    for (size_t i = 0; i < std::size(page_texts); ++i) {
        const text_default& t = page_texts[i];
        SCOPED_TRACE(t.id);
        // Templates are shown filled in; their first characters are fixed.
        const std::string def = t.def;
        // For a template, only the part before its first '%' is compared, since the rest is filled
        // in. For example, the counter text is compared up to "此处最多可插入". Texts without '%' are
        // compared whole, because find returns npos and the minimum is then the full length.
        const size_t fixed = std::min(def.find('%'), def.size());
        EXPECT_EQ(built_in[i].substr(0, fixed), def.substr(0, fixed));
        // Marked texts only need to start with the id's marker; anything after it is not checked.
        EXPECT_EQ(marked[i].substr(0, marker(t.id).size()), marker(t.id));
    }
    // After both rounds of loads, refusals and declined inserts, group 0 is still the full group.
    EXPECT_TRUE(same_bytes(w.records().macros[0], full));
}

} // namespace
} // namespace qvk::testing
