// Saves checked by reading the record back, the note and the message that
// report them, the unsaved marks and Ctrl+S, against the virtual keyboard.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "layers/flayer_mgr.h"
#include "macros/macro_page.h"
#include "lighting/led_state.h"
#include "link/link_kind.h"
#include "window_fixture.h"

namespace qvk::testing {

namespace {

using bytes = std::vector<uint8_t>;

// A write of part of a record: the bytes at [offset, offset + length) of
// the record's copy go out with command/sub; read_command brings it back.
struct write_case {
    const char* name;
    record_ref record;
    uint8_t command;
    uint8_t sub;
    uint8_t read_command;
    size_t offset;
    size_t length;
    const char* record_name;
};

const write_case read_back_cases[] = {
    {"flayer", record_ref::flayer(2), cmd::write_flayer, 2, cmd::read_flayer, 0, record_size::flayer, "功能层2"},
    {"tlayer", record_ref::tlayer(0), cmd::write_tlayer, 0, cmd::read_tlayer, 0, record_size::tlayer, "触发层0"},
    {"macro", record_ref::macro(7), cmd::write_macro, 7, cmd::read_macro, 0, record_size::macro_group, "宏 第7组"},
    {"indicator_actions", record_ref::of(record_kind::indicator_actions), cmd::write_indicator_actions, 0,
     cmd::read_indicator_actions, 0, record_size::indicator_actions, "指示灯动作"},
    {"scan", record_ref::of(record_kind::scan_params), cmd::write_scan_params, 0, cmd::read_scan_params, 0,
     record_size::scan_params, "按键扫描参数"},
    {"trigger_mode", record_ref::of(record_kind::trigger_mode), cmd::write_trigger_mode, 0, cmd::read_trigger_mode,
     0, record_size::trigger_mode, "触发模式"},
    {"mac_table", record_ref::of(record_kind::ble_params), cmd::write_mac_table, 0, cmd::read_ble_params, 0,
     record_size::mac_table, "蓝牙设置"},
    {"ambient_group", record_ref::of(record_kind::lighting), cmd::write_ambient_group, 3, cmd::read_lighting,
     led::off_ambient_groups + 3 * led::ambient_group_size, led::ambient_group_size, "灯光设置"},
    {"beads", record_ref::of(record_kind::lighting), cmd::write_beads, 0, cmd::read_lighting, led::off_beads,
     led::beads_size, "灯光设置"},
    {"indicator_lights", record_ref::of(record_kind::lighting), cmd::write_indicator_lights, 0, cmd::read_lighting,
     led::off_indicators, led::indicators_size, "灯光设置"},
};

class Saves : public window_test {
protected:
    Tmain_form& open_board() {
        Tmain_form& w = open_and_read(kb_);
        return w;
    }
    // Reads a numbered record the initial read did not bring.
    void read_record(Tmain_form& w, record_ref r, uint8_t read_command) {
        if (w.records().sources.received(r)) return;
        // The function-layer page keeps only the layer it shows.
        if (r.kind == record_kind::flayer)
            w.action(QStringLiteral("fl_%1").arg(r.index))->trigger();
        else
            ASSERT_EQ(w.send_command(read_command, uint8_t(r.index), 0, 0, 0, true), 0);
        ASSERT_TRUE(wait_until([&] { return w.records().sources.received(r) && !w.is_busy(); }));
    }
    // Changes one byte of the part the case writes, and sends the part.
    bytes edit_and_send(Tmain_form& w, const write_case& c) {
        read_record(w, c.record, c.read_command);
        kb_->clear_messages();
        std::span<uint8_t> copy = w.records().copy_of(c.record);
        copy[c.offset + 1] ^= 0x5A;
        EXPECT_TRUE(w.records().differs(c.record));
        const bytes sent(copy.begin(), copy.end());
        EXPECT_EQ(w.send_block(c.command, c.sub, copy.data() + c.offset, uint32_t(c.length), 0, true), 0);
        return sent;
    }
    // Releases the mouse over the window as a user's click ends.
    static void user_click(Tmain_form& w) { QTest::mouseClick(w.page_label(), Qt::LeftButton); }
    QString not_saved(const char* name) const {
        return QString::fromUtf8("%1 未保存：键盘中保存的是其他内容").arg(QString::fromUtf8(name));
    }

    std::shared_ptr<sim::virtual_keyboard> kb_;
};

} // namespace

// Every write the keyboard can read back: the record is asked for after the
// send, the mark goes only once it came back equal, and the note shows.
TEST_F(Saves, WriteReadBackEqualIsConfirmedWithANote) {
    Tmain_form& w = open_board();
    for (const write_case& c : read_back_cases) {
        SCOPED_TRACE(c.name);
        w.saved_note()->hide();
        const bytes sent = edit_and_send(w, c);
        EXPECT_TRUE(w.is_busy());
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        const auto reads = kb_->messages_of(c.read_command);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].sub, c.read_command == cmd::read_lighting ? 0u : unsigned(c.sub));
        const bytes held = kb_->record(c.read_command, c.read_command == cmd::read_lighting ? 0 : c.sub);
        EXPECT_TRUE(std::equal(held.begin() + std::ptrdiff_t(c.offset),
                               held.begin() + std::ptrdiff_t(c.offset + c.length), sent.begin() + std::ptrdiff_t(c.offset)));
        EXPECT_FALSE(w.records().differs(c.record));
        EXPECT_FALSE(w.saved_note()->isHidden());
        EXPECT_EQ(w.saved_note()->text(), QString::fromUtf8("已保存到键盘"));
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(QLatin1Char('\n')).toStdString();
}

// A keyboard that stored something else, or that never sends the record
// back: the save is reported as not saved, naming the record, the mark
// stays, and the busy state ends.
TEST_F(Saves, WriteNotHeldByTheKeyboardIsReportedAndStaysMarked) {
    Tmain_form& w = open_board();
    w.set_save_check_timeout(300);
    for (const bool silent : {false, true}) {
        for (const write_case& c : read_back_cases) {
            SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : " altered"));
            dialogs_.messages.clear();
            w.saved_note()->hide();
            if (silent)
                kb_->never_answer(c.read_command);
            else
                kb_->firmware().alter_next_store(c.command);
            edit_and_send(w, c);
            ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
            kb_->clear_faults();
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_EQ(dialogs_.messages[0], not_saved(c.record_name));
            EXPECT_TRUE(w.records().differs(c.record));
            EXPECT_TRUE(w.saved_note()->isHidden());
            // Put back what the keyboard holds for the next case.
            w.records().revert(c.record);
        }
    }
}

// The record read back goes to the check, not into the tool's copy: an
// edit made while the check runs stays, and stays marked.
TEST_F(Saves, EditWhileTheCheckRunsIsKept) {
    Tmain_form& w = open_board();
    const write_case& c = read_back_cases[0];
    const bytes sent = edit_and_send(w, c);
    w.records().flayers[2][100] ^= 0xFF;
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_EQ(w.records().flayers[2][100], uint8_t(sent[100] ^ 0xFF));
    EXPECT_TRUE(w.records().differs(c.record));
    EXPECT_EQ(w.records().holds.get(c.record)[100], sent[100]);
    EXPECT_FALSE(w.saved_note()->isHidden());
}

// Writes the keyboard cannot read back count as saved once sent, and values
// the keyboard reports itself are what it holds: neither leaves a mark.
TEST_F(Saves, ValuesSentOrReportedAloneLeaveNoMark) {
    Tmain_form& w = open_board();
    const record_ref lighting = record_ref::of(record_kind::lighting);
    kb_->clear_messages();
    w.records().lighting[led::off_red] = uint8_t(w.records().lighting[led::off_red] == 40 ? 41 : 40);
    ASSERT_TRUE(w.records().differs(lighting));
    ASSERT_EQ(w.send_command(cmd::bkl_red, w.records().lighting[led::off_red], 0, 0, 0, true), 0);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_FALSE(w.records().differs(lighting));
    EXPECT_TRUE(kb_->messages_of(cmd::read_lighting).empty());

    const uint8_t effect = uint8_t(w.records().lighting[led::off_effect] == 0 ? 1 : 0);
    kb_->notify_backlight(cmd::bkl_effect, effect);
    ASSERT_TRUE(wait_until([&] { return w.records().lighting[led::off_effect] == effect; }));
    EXPECT_FALSE(w.records().differs(lighting));
    user_click(w);
    QTest::qWait(20);
    EXPECT_FALSE(w.windowTitle().startsWith(QLatin1Char('*')));
}

// An edit marks its layer's tile, the page title and the window title after
// the user's next input; the save clears all three.
TEST_F(Saves, MarksFollowTheEditAndGoWithTheSave) {
    Tmain_form& w = open_board();
    w.action(QStringLiteral("fl_0"))->trigger();
    ASSERT_TRUE(wait_until([&] { return flayer_strip(w) && !w.is_busy(); }));
    const QString title = w.current_page_label();
    EXPECT_FALSE(flayer_strip(w)->tile(0)->unsaved());
    w.records().flayers[0][8] ^= 0x11;
    user_click(w);
    ASSERT_TRUE(wait_until([&] { return flayer_strip(w)->tile(0)->unsaved(); }));
    EXPECT_FALSE(flayer_strip(w)->tile(1)->unsaved());
    EXPECT_EQ(w.page_label()->text(), title + QStringLiteral(" *"));
    EXPECT_EQ(w.current_page_label(), title);
    EXPECT_TRUE(w.windowTitle().startsWith(QLatin1Char('*')));

    QTest::mouseClick(flayer_strip(w)->save_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !flayer_strip(w)->tile(0)->unsaved(); }));
    ASSERT_TRUE(wait_until([&] { return !w.windowTitle().startsWith(QLatin1Char('*')); }));
    EXPECT_EQ(w.page_label()->text(), title);
    EXPECT_FALSE(w.saved_note()->isHidden());
}

// Each macro group that differs carries a star in the group box until saved.
TEST_F(Saves, MacroGroupsThatDifferAreMarkedInTheGroupBox) {
    Tmain_form& w = open_board();
    w.action(QStringLiteral("macro_edit"))->trigger();
    auto* page = dynamic_cast<macro_page*>(w.page(c_macro_edit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    read_record(w, record_ref::macro(3), cmd::read_macro);
    read_record(w, record_ref::macro(4), cmd::read_macro);
    QComboBox* box = page->frame()->group_select();
    box->setCurrentIndex(3);
    w.records().macros[3][5] ^= 0x01;
    user_click(w);
    ASSERT_TRUE(wait_until([&] { return box->itemText(3) == QStringLiteral("3 *"); }));
    EXPECT_EQ(box->itemText(4), QStringLiteral("4"));
    EXPECT_TRUE(w.page_label()->text().endsWith(QStringLiteral(" *")));
    QTest::mouseClick(page->frame()->save_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && box->itemText(3) == QStringLiteral("3"); }));
    EXPECT_EQ(page->selected_group(), 3u);
    EXPECT_FALSE(w.page_label()->text().endsWith(QStringLiteral(" *")));
}

// Ctrl+S on the function-layer page saves every edited function layer, one
// verified save after another, and nothing else.
TEST_F(Saves, CtrlSSavesThePagesUnsavedLayers) {
    Tmain_form& w = open_board();
    w.action(QStringLiteral("fl_1"))->trigger();
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::flayer(1)) && !w.is_busy(); }));
    w.action(QStringLiteral("fl_3"))->trigger();
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::flayer(3)) && !w.is_busy(); }));
    read_record(w, record_ref::macro(0), cmd::read_macro);
    w.records().flayers[1][20] ^= 0x22;
    w.records().flayers[3][40] ^= 0x33;
    w.records().macros[0][0] ^= 0x44;
    kb_->clear_messages();
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(wait_until([&] {
        return !w.is_busy() && !w.records().differs(record_ref::flayer(1)) &&
               !w.records().differs(record_ref::flayer(3));
    }));
    const auto writes = kb_->messages_of(cmd::write_flayer);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].sub, 1u);
    EXPECT_EQ(writes[1].sub, 3u);
    EXPECT_TRUE(same_bytes(w.records().flayers[3], kb_->record(cmd::read_flayer, 3)));
    EXPECT_EQ(kb_->messages_of(cmd::read_flayer).size(), 2u);
    EXPECT_TRUE(kb_->messages_of(cmd::write_macro).empty());
    EXPECT_TRUE(w.records().differs(record_ref::macro(0)));
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

} // namespace qvk::testing
