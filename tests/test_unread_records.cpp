// A record the tool has not received from the connected keyboard is never
// written back to it: the window refuses every such write, a broken lighting
// reply keeps the lighting pages locked until the lighting is read again,
// and the layer and macro pages keep Save off for a record that did not
// arrive until it is read, loaded from a file or cleared.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "maint/device_settings_page.h"
#include "layers/flayer_mgr.h"
#include "layers/layer_file.h"
#include "layers/layer_strip.h"
#include "layers/tlayer_mgr.h"
#include "layers/tlayer_page.h"
#include "layers/tlayer_record.h"
#include "lighting/custom_backlight_page.h"
#include "link/link_kind.h"
#include "macros/macro_file.h"
#include "macros/macro_page.h"
#include "macros/macro_step_model.h"
#include "macros/macro_str_edit.h"
#include "ui/unread_notice.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// Each refused write must produce this exact text once in the dialog log; the tests compare it
// verbatim, so the window's wording and this constant change together.
const QString refused_text = QString::fromUtf8(
    "这项数据尚未从当前连接的键盘读取，写入会覆盖键盘内保存的数据，因此没有发送。请先从键盘读取。");
// The tests wait for the caption of the most recent dialog to equal this one, which marks the
// question that follows a broken lighting read.
const QString lighting_caption = QString::fromUtf8("读取失败");
// This is the message expected exactly once after a chunked reply reaches the window with a chunk
// missing.
const QString broken_text = QString::fromUtf8("键盘发来的数据不完整，已丢弃，请重新读取。");

// Whether the keyboard received any report of `command`.
bool received_command(const sim::virtual_keyboard& kb, uint8_t command) {
    // Each received report carries one leading byte before the packet, so the command is read from
    // the packet that starts at index 1.
    for (const auto& r : kb.received())
        if (packet::command_of(&r[1]) == command) return true;
    // No report of that command arrived. The tests use this to prove that a refused write never
    // left the window.
    return false;
}

// The predicate is always false, so this returns only after the full 30 ms. It gives queued work a
// fixed time before a test checks that something did not happen.
void settle() { wait_until([] { return false; }, std::chrono::milliseconds(30)); }

// A reply whose second chunk is lost.
void reply_broken(manual_keyboard& kb, uint8_t command, uint32_t sub, size_t size) {
    // The record is a patterned block of `size` bytes with seed 1. It must span at least two
    // chunks, because the chunk at position 1 is removed.
    auto chunks = manual_keyboard::record_chunks(command, sub, patterned(size, 1));
    // Removing the second chunk leaves a gap after the first. The reassembly on the window's side
    // can then never complete, although the first and later chunks still arrive.
    chunks.erase(chunks.begin() + 1);
    // The remaining chunks go out in their original order, so the break is a gap and not a
    // reordering.
    for (const auto& c : chunks) kb.send_packet(c);
}

// ---------------------------------------------------------------- the window's check

using WriteCheck = window_test;

// The manual keyboard answers nothing on its own, so every record stays unreceived until the test
// replies with it explicitly.
TEST_F(WriteCheck, EveryWriteOfARecordNotReceivedIsRefusedUntilTheRecordArrives) {
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    // Across these tests, a false result from connect_device means the connection was made.
    ASSERT_FALSE(w.connect_device(0));
    // The keyboard answers nothing of the read after connecting: nothing of
    // it is known.
    w.set_task_busy(false);
    settle();

    // Writes that carry no stored record go.
    const bytes name(record_size::device_name, 'a');
    // A return of 0 means the write was sent. The device name and the rhythm step are not stored
    // records, so no received-record check applies to them.
    EXPECT_EQ(w.send_block(cmd::write_name, 0, name.data(), uint32_t(name.size()), 0, true), 0);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_EQ(w.send_command(cmd::rhythm_step, 1, 0, 0, 0, true), 0);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // No dialog at all: neither write triggered the refusal.
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    // One case pairs a write with the read whose reply permits it. For example, the MAC table and
    // the three Bluetooth short commands are all unlocked by the 149-byte Bluetooth parameter
    // reply, and every backlight write is unlocked by the 1281-byte lighting reply.
    struct write_case {
        const char* what;
        uint8_t command;
        uint8_t sub;
        uint32_t length; // 0: a short command
        uint8_t read_command;
        uint8_t read_sub;
        size_t read_size;
    };
    // Block lengths match the record sizes the virtual keyboard accepts. Short commands carry
    // their value in `sub`, for example slot 2 or effect 3.
    const write_case cases[] = {
        {"key-scan parameters", cmd::write_scan_params, 0, 9, cmd::read_scan_params, 0, 9},
        {"MAC table", cmd::write_mac_table, 0, 136, cmd::read_ble_params, 0, 149},
        {"Bluetooth slot", cmd::set_ble_slot, 2, 0, cmd::read_ble_params, 0, 149},
        {"Bluetooth sleep", cmd::set_ble_sleep, 1, 0, cmd::read_ble_params, 0, 149},
        {"Bluetooth power", cmd::set_ble_power, 4, 0, cmd::read_ble_params, 0, 149},
        {"function layer 3", cmd::write_flayer, 3, 1536, cmd::read_flayer, 3, 1536},
        {"trigger layer 5", cmd::write_tlayer, 5, 1520, cmd::read_tlayer, 5, 1520},
        {"indicator actions", cmd::write_indicator_actions, 0, 27, cmd::read_indicator_actions, 0, 27},
        {"backlight current", cmd::bkl_driver_current, 80, 0, cmd::read_lighting, 0, 1281},
        {"backlight red", cmd::bkl_red, 50, 0, cmd::read_lighting, 0, 1281},
        {"backlight green", cmd::bkl_green, 50, 0, cmd::read_lighting, 0, 1281},
        {"backlight blue", cmd::bkl_blue, 50, 0, cmd::read_lighting, 0, 1281},
        {"backlight effect", cmd::bkl_effect, 3, 0, cmd::read_lighting, 0, 1281},
        {"backlight speed", cmd::bkl_speed, 0, 0, cmd::read_lighting, 0, 1281},
        {"backlight parameter", cmd::bkl_parameter, 0, 0, cmd::read_lighting, 0, 1281},
        {"centre correction", cmd::bkl_centre_correction, 0, 0, cmd::read_lighting, 0, 1281},
        {"master switch on", cmd::bkl_master_switch, 1, 0, cmd::read_lighting, 0, 1281},
        {"custom group", cmd::custom_bkl_settings, 0, 13, cmd::read_lighting, 0, 1281},
        {"ambient group 1", cmd::write_ambient_group, 1, 81, cmd::read_lighting, 0, 1281},
        {"indicator lights", cmd::write_indicator_lights, 0, 24, cmd::read_lighting, 0, 1281},
        {"beads", cmd::write_beads, 0, 128, cmd::read_lighting, 0, 1281},
        {"rhythm gains", cmd::rhythm_gains, 0, 0, cmd::read_lighting, 0, 1281},
        {"custom picture 4", cmd::write_custom_data, 4, 624, cmd::read_custom_picture, 4, 624},
        {"macro group 9", cmd::write_macro, 9, 2048, cmd::read_macro, 9, 2048},
        {"trigger mode", cmd::write_trigger_mode, 0, 32, cmd::read_trigger_mode, 0, 32},
        // Last: its arrival brings the layer pages, which keep only the
        // layer they show.
        {"layer state", cmd::write_layer_state, 0, 10, cmd::read_layer_state, 0, 10},
    };
    // A length of zero selects a short command with the case's sub. Any other length sends a block
    // of that many 0x5A bytes.
    auto send = [&](const write_case& c) {
        const bytes data(c.length, 0x5A);
        return c.length == 0 ? w.send_command(c.command, c.sub, 0, 0, 0, true)
                             : w.send_block(c.command, c.sub, data.data(), c.length, 0, true);
    };
    // Only reports sent from here on count, so the later check sees nothing left over from the
    // name and rhythm writes.
    kb->clear_received();
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs_.messages.clear();
        // A return of 1 means the window refused. It must do so with exactly one refusal dialog
        // and without entering the busy state, so the next case starts idle.
        EXPECT_EQ(send(c), 1);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0], refused_text);
        EXPECT_FALSE(w.is_busy());
    }
    // The pause lets anything that was queued despite the refusal reach the keyboard before the
    // absence check below.
    settle();
    for (const write_case& c : cases) EXPECT_FALSE(received_command(*kb, c.command)) << c.what;

    // Once the keyboard has sent a record, the same write goes. (This
    // keyboard answers no read-back, so a checked save ends in its own
    // "not saved" message soon; only the refusal matters here.)
    w.set_save_check_timeout(50);
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.what);
        kb->clear_received();
        // Replying with the read record marks it as received from this keyboard. The wait checks
        // permission for the exact command and sub about to be written, for example write_flayer
        // with sub 3 after read_flayer with sub 3.
        kb->reply_record(c.read_command, c.read_sub, patterned(c.read_size, 3));
        ASSERT_TRUE(wait_until([&] { return w.records().sources.may_write(c.command, c.sub) && !w.is_busy(); }));
        dialogs_.messages.clear();
        // The same write that was refused above is now accepted with 0.
        EXPECT_EQ(send(c), 0);
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        // The report may still be on its way to the keyboard.
        EXPECT_TRUE(wait_until([&] { return received_command(*kb, c.command); }));
        // A "not saved" message from the unanswered read-back may appear here. Only the refusal
        // text must be absent.
        EXPECT_FALSE(dialogs_.messages.contains(refused_text));
    }

    // A new connection knows nothing of the keyboard again.
    w.disconnect_device();
    // These are the same commands and subs that were writable a moment ago.
    for (const write_case& c : cases) EXPECT_FALSE(w.records().sources.may_write(c.command, c.sub)) << c.what;
}

// ---------------------------------------------------------------- lighting

const char* const lighting_actions[] = {"led_bkl_lig",        "led_custom_bkl",    "led_ws_lig",
                                        "led_indicator_edit", "led_user_led_edit", "music_spectrum"};

using UnreadLighting = window_test;

// The manual keyboard drives the initial read step by step, so exactly one record can be broken
// while the others arrive whole.
TEST_F(UnreadLighting, BrokenReplyLocksTheLightingPagesUntilTheLightingIsReadAgain) {
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    // Declining the re-read offer, so the lighting stays unreceived for the first half of the
    // test.
    dialogs_.answer_yes = false;
    ASSERT_FALSE(w.connect_device(0));
    // An all-zero layer state is passed to initial_read_record when it builds each of the other
    // replies.
    const bytes state(record_size::layer_state, 0);
    // The n-th request must be the n-th expected step, so a change in the order of the initial
    // read fails here with the step number.
    for (unsigned step = 0; step < initial_read_step_count; ++step) {
        packet::packet64 p;
        ASSERT_TRUE(kb->wait_request(step + 1, p)) << "step " << step;
        const uint8_t c = packet::command_of(p.data());
        ASSERT_EQ(c, initial_read_steps[step].command);
        // Only the lighting reply loses its second chunk. Every other step gets its full record
        // for the command and sub that were requested.
        if (c == cmd::read_lighting)
            reply_broken(*kb, c, 0, record_size::lighting);
        else
            kb->reply_record(c, p[packet::off_sub], initial_read_record(c, p[packet::off_sub], state));
    }
    // The other records still arrive, the read ends, and the user is asked
    // whether to read the lighting again.
    packet::packet64 p;
    // The battery request comes after the listed steps, and the read is finished only once it has
    // been answered.
    ASSERT_TRUE(kb->wait_request(initial_read_step_count + 1, p));
    ASSERT_EQ(packet::command_of(p.data()), cmd::read_battery);
    // A 9-byte battery reply, each byte 50, which is enough to let the read complete.
    kb->reply_record(cmd::read_battery, 0, bytes(9, 50));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    ASSERT_TRUE(wait_until([&] { return dialogs_.last_caption == lighting_caption; }));
    // The indicator actions carry their pattern with seed 70, so records that arrived whole were
    // stored even though the lighting broke.
    EXPECT_TRUE(same_bytes(w.records().indicator_actions, patterned(record_size::indicator_actions, 70)));
    EXPECT_FALSE(w.records().sources.received(record_ref::of(record_kind::lighting)));
    // The page for that card was never created, because the lighting data it would show is
    // missing.
    EXPECT_EQ(w.page(c_bkl_ws_edit), nullptr);

    // Every lighting page stays shut and offers the read again; answered No,
    // nothing is sent.
    const size_t requests = kb->requests().size();
    // Each of the six lighting actions must leave every lighting card closed and show exactly one
    // dialog, which is the re-read offer.
    for (const char* a : lighting_actions) {
        SCOPED_TRACE(a);
        dialogs_.messages.clear();
        w.action(QString::fromLatin1(a))->trigger();
        EXPECT_NE(w.current_card(), c_bkl_lig_edit);
        EXPECT_NE(w.current_card(), c_bkl_custom_edit);
        EXPECT_NE(w.current_card(), c_bkl_ws_edit);
        EXPECT_NE(w.current_card(), c_bkl_indicator_edit);
        EXPECT_NE(w.current_card(), c_bkl_user_led_edit);
        EXPECT_NE(w.current_card(), c_music_spectrum);
        EXPECT_EQ(dialogs_.messages.size(), 1);
    }
    settle();
    // The request count is unchanged after every No.
    EXPECT_EQ(kb->requests().size(), requests);
    // A page of another record still opens.
    w.action(QStringLiteral("indicator_action_edit"))->trigger();
    // The indicator-action card opens because its record arrived during the initial read.
    EXPECT_EQ(w.current_card(), c_indicator_edit);

    // Yes reads the lighting again; once it has arrived the pages open.
    dialogs_.answer_yes = true;
    // Answering Yes sends the lighting read at once. The next request after the remembered count
    // must be read_lighting.
    w.action(QStringLiteral("led_ws_lig"))->trigger();
    ASSERT_TRUE(kb->wait_request(requests + 1, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_lighting);
    // Triggering the page again while the read is still unanswered must not open it, because the
    // record has not yet arrived.
    w.action(QStringLiteral("led_ws_lig"))->trigger();
    EXPECT_NE(w.current_card(), c_bkl_ws_edit);
    const bytes lighting = patterned(record_size::lighting, 90);
    // The full lighting record, with seed 90, is stored byte for byte, and the page opens only
    // once the window is idle again.
    kb->reply_record(cmd::read_lighting, 0, lighting);
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::of(record_kind::lighting)); }));
    EXPECT_TRUE(same_bytes(w.records().lighting, lighting));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    w.action(QStringLiteral("led_ws_lig"))->trigger();
    EXPECT_EQ(w.current_card(), c_bkl_ws_edit);
}

// This runs against the virtual keyboard rather than the manual one. The fault breaks the next
// lighting reply, and with Yes already set the window reads it again without further steps.
TEST_F(UnreadLighting, LostChunkOfTheVirtualKeyboardIsReadAgainOnYes) {
    auto kb = add_keyboard(kind_usb);
    // Chunk 5 of the next lighting reply is dropped, so the first read of the initial sequence
    // arrives broken.
    kb->drop_chunk(cmd::read_lighting, 5);
    Tmain_form& w = open_window();
    detect_and_probe();
    dialogs_.answer_yes = true;
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::of(record_kind::lighting)); }));
    EXPECT_EQ(dialogs_.last_caption, lighting_caption);
    // Two lighting reads reached the keyboard: the one that broke and the automatic re-read, which
    // arrives whole.
    EXPECT_EQ(kb->messages_of(cmd::read_lighting).size(), 2u);
    // The stored record equals the keyboard's own, so nothing of the broken reply survived.
    EXPECT_TRUE(same_bytes(w.records().lighting, kb->record(cmd::read_lighting)));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    w.action(QStringLiteral("led_bkl_lig"))->trigger();
    EXPECT_EQ(w.current_card(), c_bkl_lig_edit);
}

// ---------------------------------------------------------------- layers

// What a layer page offers the test: its strip events and controls.
struct layer_kind {
    // The action name and card, the layer's read and write commands and its size, the file format
    // used by the load remedy, and the three strip events the test sends.
    const char* action;
    int card;
    uint8_t read, write;
    size_t size;
    layer_file_format format;
    int save_event, load_event, clear_event;
};
// Both actions open layer 3. The test asserts sub 3 on the read that opening the page sends.
const layer_kind function_layer{"fl_3", c_flayer_edit, cmd::read_flayer, cmd::write_flayer, record_size::flayer,
                                flayer_file_format, ev_flayer_save, ev_flayer_load, ev_flayer_clear};
const layer_kind trigger_layer{"tl_3", c_tlayer_edit, cmd::read_tlayer, cmd::write_tlayer, record_size::tlayer,
                               tlayer_file_format, ev_tlayer_save, ev_tlayer_load, ev_tlayer_clear};

// The function-layer button is reached through the flayer_strip helper. Otherwise the
// trigger-layer page must already exist, since its strip is fetched from it.
QPushButton* save_button_of(Tmain_form& w, const layer_kind& k) {
    if (k.card == c_flayer_edit) return flayer_strip(w)->save_button();
    return dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit))->strip()->save_button();
}
// This returns the bar that says the layer was not read and offers the read again.
unread_notice* notice_of(Tmain_form& w, const layer_kind& k) {
    if (k.card == c_flayer_edit) return flayer_page_of(w)->notice();
    return dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit))->notice();
}
// Events go straight to the page's strip handler with both leading arguments 0. This bypasses the
// buttons, so a save can be attempted while Save is disabled.
void strip_event(Tmain_form& w, const layer_kind& k, int event) {
    if (k.card == c_flayer_edit)
        flayer_page_of(w)->layer_strip_event(0, 0, event);
    else
        dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit))->layer_strip_event(0, 0, event);
}

using UnreadLayer = window_test;

// Six cases: each layer kind with each of the three ways to make the layer the user's again.
TEST_F(UnreadLayer, LayerWhoseReadBrokeIsNotSavedUntilReadLoadedOrCleared) {
    // The three ways are reading from the keyboard, loading a file, and clearing the layer after
    // confirming.
    enum class remedy { read_again, load_file, clear };
    struct layer_case {
        const char* what;
        const layer_kind* kind;
        remedy fix;
    };
    const layer_case cases[] = {
        {"function layer, read again", &function_layer, remedy::read_again},
        {"function layer, file loaded", &function_layer, remedy::load_file},
        {"function layer, cleared", &function_layer, remedy::clear},
        {"trigger layer, read again", &trigger_layer, remedy::read_again},
        {"trigger layer, file loaded", &trigger_layer, remedy::load_file},
        {"trigger layer, cleared", &trigger_layer, remedy::clear},
    };
    for (const layer_case& c : cases) {
        SCOPED_TRACE(c.what);
        const layer_kind& k = *c.kind;
        // The window is destroyed before its transport and bus are replaced, so each case starts
        // with a fresh window and with no record known from an earlier case.
        window_.reset();
        transport_ = std::make_shared<sim::virtual_transport>();
        bus_ = std::make_shared<device_bus>();
        bus_->add(transport_);
        dialogs_.messages.clear();
        std::shared_ptr<manual_keyboard> kb;
        // This yields a window with a manual keyboard. Requests are counted from here, so only the
        // read sent by opening the page is checked.
        Tmain_form& w = open_read(kb);
        const size_t before = kb->requests().size();
        w.action(QString::fromLatin1(k.action))->trigger();
        ASSERT_EQ(w.current_card(), k.card);
        packet::packet64 p;
        ASSERT_TRUE(kb->wait_request(before + 1, p));
        ASSERT_EQ(packet::command_of(p.data()), k.read);
        ASSERT_EQ(p[packet::off_sub], 3);
        // The reply for sub 3 loses its second chunk.
        reply_broken(*kb, k.read, 3, k.size);
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        settle();
        // The user is told the read broke.
        EXPECT_EQ(dialogs_.messages, QStringList{broken_text});
        dialogs_.messages.clear();

        // The page says the layer was not read, Save is off, and a save
        // that still comes through is refused.
        EXPECT_FALSE(save_button_of(w, k)->isEnabled());
        EXPECT_TRUE(notice_of(w, k)->isVisibleTo(w.card(k.card)));
        kb->clear_received();
        // The save event bypasses the disabled button.
        strip_event(w, k, k.save_event);
        settle();
        EXPECT_FALSE(received_command(*kb, k.write));
        EXPECT_EQ(dialogs_.messages.value(0), refused_text);

        // This holds the layer the window must end up storing and writing after the remedy.
        bytes want;
        switch (c.fix) {
        case remedy::read_again: {
            const size_t asked = kb->requests().size();
            // The bar's read-again button sends the same read command. Its whole reply, with seed
            // 33, must re-enable Save once the window is idle.
            QTest::mouseClick(notice_of(w, k)->read_again_button(), Qt::LeftButton);
            ASSERT_TRUE(kb->wait_request(asked + 1, p));
            ASSERT_EQ(packet::command_of(p.data()), k.read);
            want = patterned(k.size, 33);
            kb->reply_record(k.read, 3, want);
            ASSERT_TRUE(wait_until([&] { return !w.is_busy() && save_button_of(w, k)->isEnabled(); }));
            break;
        }
        case remedy::load_file: {
            // The layer with seed 44 is written to a file in the test folder. The open-file dialog
            // is told to return that file, so the load event takes it without a prompt.
            want = patterned(k.size, 44);
            const std::string path = folder_.file("layer.cfg");
            ASSERT_EQ(save_layer_file(path, k.format, want.data()), layer_file_result::ok);
            dialogs_.file_to_open = QString::fromStdString(path);
            strip_event(w, k, k.load_event);
            break;
        }
        case remedy::clear:
            // Clearing asks for confirmation. The expected function layer is all zeros, while the
            // trigger layer's cleared form comes from tlayer::clear_layer applied to a zero
            // buffer.
            dialogs_.answer_yes = true;
            want.assign(k.size, 0);
            if (k.card == c_tlayer_edit) tlayer::clear_layer(want.data());
            strip_event(w, k, k.clear_event);
            break;
        }
        // (Save stays off for a second after the refused save.)
        EXPECT_TRUE(wait_until([&] { return save_button_of(w, k)->isEnabled(); }));
        // Any of the three remedies hides the notice, as well as turning Save back on.
        EXPECT_FALSE(notice_of(w, k)->isVisibleTo(w.card(k.card)));
        kb->clear_received();
        // Clicking the real button, which must now be enabled.
        QTest::mouseClick(save_button_of(w, k), Qt::LeftButton);
        // The save may start on the next pass of the event loop: wait for
        // the layer to arrive, then for the window to be idle.
        const auto layer_sent = [&] {
            return std::any_of(kb->received().begin(), kb->received().end(),
                               [&](const auto& r) { return packet::command_of(&r[1]) == k.write; });
        };
        EXPECT_TRUE(wait_until(layer_sent));
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        // The window's stored layer 3, for either kind, must equal the expected bytes, so the
        // remedy's data is what was saved.
        EXPECT_TRUE(same_bytes(k.card == c_flayer_edit ? bytes(w.records().flayers[3].begin(), w.records().flayers[3].end())
                                                       : bytes(w.records().tlayers[3].begin(), w.records().tlayers[3].end()),
                               want));
        // The window is dropped before the keyboard leaves the transport, so it does not see the
        // keyboard disappear while it is still connected.
        window_.reset();
        transport_->remove(kb);
    }
}

// ---------------------------------------------------------------- macros

macro_page* macro_page_of(Tmain_form& w) { return dynamic_cast<macro_page*>(w.page(c_macro_edit)); }

// This counts rows whose action column shows text, which is taken as the number of steps in the
// shown group.
int non_empty_rows(const Tmacro_edit_frame& f) {
    int n = 0;
    for (int r = 0; r < f.steps()->rowCount(); ++r)
        if (!f.steps()->data(f.steps()->index(r, macro_step_model::col_action), Qt::DisplayRole).toString().isEmpty()) ++n;
    return n;
}

using UnreadMacro = window_test;

// The virtual keyboard answers every read, so this checks only which groups are requested and
// when.
TEST_F(UnreadMacro, PageReadsTheShownGroupWhenOpenedAndWhenAnotherIsChosen) {
    auto kb = add_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    // Opening the page requests group 0. The wait checks that exactly that group was received and
    // that the window is idle.
    w.action(QStringLiteral("macro_edit"))->trigger();
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(0)) && !w.is_busy(); }));
    Tmacro_edit_frame& f = *macro_page_of(w)->frame();
    // The virtual keyboard holds 28 steps in group 0.
    EXPECT_EQ(non_empty_rows(f), 28);
    // The stored group equals the keyboard's group 0.
    EXPECT_TRUE(same_bytes(w.records().macros[0], kb->record(cmd::read_macro, 0)));
    EXPECT_TRUE(f.save_button()->isEnabled());
    EXPECT_FALSE(macro_page_of(w)->notice()->isVisibleTo(&f));

    // Choosing group 5 in the selector requests it immediately.
    f.group_select()->setCurrentIndex(5);
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::macro(5)) && !w.is_busy(); }));
    const auto reads = kb->messages_of(cmd::read_macro);
    // Exactly two macro reads, sub 0 then sub 5, show that neither the initial read nor the page
    // read any other group.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].sub, 0u);
    EXPECT_EQ(reads[1].sub, 5u);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(UnreadMacro, GroupWhoseReadBrokeIsNotSavedUntilReadOrLoaded) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    // A group left from an earlier keyboard is not this keyboard's.
    w.records().macros[0].fill(0x11);
    // Only the request sent by opening the page is checked.
    const size_t before = kb->requests().size();
    w.action(QStringLiteral("macro_edit"))->trigger();
    packet::packet64 p;
    ASSERT_TRUE(kb->wait_request(before + 1, p));
    ASSERT_EQ(packet::command_of(p.data()), cmd::read_macro);
    // Group 0 is requested on opening even though bytes for it are already held.
    EXPECT_EQ(p[packet::off_sub], 0);
    macro_page& page = *macro_page_of(w);
    Tmacro_edit_frame& f = *page.frame();
    // Save is off while the read is pending, so the stale 0x11 bytes cannot be written back in the
    // meantime.
    EXPECT_FALSE(f.save_button()->isEnabled());
    reply_broken(*kb, cmd::read_macro, 0, record_size::macro_group);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    settle();
    EXPECT_EQ(dialogs_.messages, QStringList{broken_text});
    dialogs_.messages.clear();

    // Not read: no steps shown, Save off, the bar offers the read again.
    EXPECT_EQ(non_empty_rows(f), 0);
    EXPECT_FALSE(f.save_button()->isEnabled());
    EXPECT_TRUE(page.notice()->isVisibleTo(&f));
    kb->clear_received();
    // save_group is called directly, past the disabled button. It is refused with no write report.
    page.save_group();
    settle();
    EXPECT_FALSE(received_command(*kb, cmd::write_macro));
    EXPECT_EQ(dialogs_.messages.value(0), refused_text);

    // Read again from the bar.
    const size_t asked = kb->requests().size();
    // Clicking the bar requests the group again. The full reply, with seed 8, re-enables Save and
    // is stored unchanged.
    QTest::mouseClick(page.notice()->read_again_button(), Qt::LeftButton);
    ASSERT_TRUE(kb->wait_request(asked + 1, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_macro);
    const bytes group0 = patterned(record_size::macro_group, 8);
    kb->reply_record(cmd::read_macro, 0, group0);
    ASSERT_TRUE(wait_until([&] { return f.save_button()->isEnabled(); }));
    EXPECT_FALSE(page.notice()->isVisibleTo(&f));
    EXPECT_TRUE(same_bytes(w.records().macros[0], group0));

    // Another group whose read broke becomes the user's by loading a file.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    const size_t asked2 = kb->requests().size();
    f.group_select()->setCurrentIndex(6);
    ASSERT_TRUE(kb->wait_request(asked2 + 1, p));
    EXPECT_EQ(p[packet::off_sub], 6);
    reply_broken(*kb, cmd::read_macro, 6, record_size::macro_group);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    settle();
    EXPECT_FALSE(f.save_button()->isEnabled());
    // The file group holds one step, fk_key with 0x04, followed by zeros. That is why exactly one
    // row shows after loading.
    macro_group from_file{};
    from_file.fill(0);
    from_file[0] = fk_key;
    from_file[1] = 0x04;
    const std::string path = folder_.file("g.macro");
    ASSERT_EQ(save_macro_file(path, from_file), layer_file_result::ok);
    dialogs_.file_to_open = QString::fromStdString(path);
    page.load_group_file();
    // Loading takes effect without waiting for the event loop: Save is enabled as soon as the call
    // returns.
    EXPECT_TRUE(f.save_button()->isEnabled());
    EXPECT_EQ(non_empty_rows(f), 1);
    kb->clear_received();
    QTest::mouseClick(f.save_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // The loaded group is written to the keyboard.
    EXPECT_TRUE(received_command(*kb, cmd::write_macro));

    // Text typed into a group whose read broke replaces the whole group, and
    // only after the user agreed to it.
    const size_t asked3 = kb->requests().size();
    f.group_select()->setCurrentIndex(7);
    ASSERT_TRUE(kb->wait_request(asked3 + 1, p));
    reply_broken(*kb, cmd::read_macro, 7, record_size::macro_group);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    settle();
    w.records().macros[7].fill(0x11); // left from another keyboard
    // The text dialog is answered by typing "ab" and pressing OK. Its result is returned as the
    // dialog's outcome.
    dialogs_.answer_modal = [](QDialog& d) {
        auto& text = static_cast<Tmacro_str_edit&>(d);
        text.editer()->setPlainText(QStringLiteral("ab"));
        QTest::mouseClick(text.ok_button(), Qt::LeftButton);
        return d.result();
    };
    // Declined first, then accepted. Each time exactly one question is shown, and the group
    // becomes known and savable only on Yes.
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "replace" : "keep");
        dialogs_.messages.clear();
        dialogs_.answer_yes = yes;
        // The text is inserted at row 3, so with 4-byte steps it lands at byte 12.
        f.step_list()->selectRow(3);
        page.insert_text();
        settle();
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(w.records().sources.known(record_ref::macro(7)), yes);
        EXPECT_EQ(f.save_button()->isEnabled(), yes);
    }
    // Expected: zeros with two steps at byte 12 (row 3 × 4). The first step is fk_key 0x04 and the
    // second fk_key 0x05. No 0x11 byte is left, so the whole group was replaced.
    bytes typed(record_size::macro_group, 0);
    const bytes ab = {fk_key, 0x04, 0, 0, fk_key, 0x05, 0, 0};
    std::copy(ab.begin(), ab.end(), typed.begin() + 3 * 4);
    EXPECT_TRUE(same_bytes(w.records().macros[7], typed));
}

} // namespace
} // namespace qvk::testing

namespace qvk::testing {
namespace {

// The controls that would send a record the keyboard has not answered for
// are off until it arrives: the trigger mode's Apply (read when the settings
// page opens) and a custom picture's "save to the keyboard".
using UnreadControls = window_test;

// Both reads are set never to be answered, so each control is seen while its record is missing,
// and then again after it arrives.
TEST_F(UnreadControls, TriggerModeApplyAndPictureSaveWaitForTheirRecords) {
    auto kb = add_keyboard(kind_usb);
    kb->never_answer(cmd::read_trigger_mode);
    kb->never_answer(cmd::read_custom_picture);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));

    // Opening the settings page requests the trigger mode, which goes unanswered, so Apply must
    // stay off.
    w.action(QStringLiteral("device_config"))->trigger();
    auto* settings = dynamic_cast<device_settings_page*>(w.page(c_device_config));
    ASSERT_NE(settings, nullptr);
    settle();
    EXPECT_FALSE(settings->trigger_mode_apply_button()->isEnabled());
    w.set_busy(1, 0); // the unanswered read is given up
    // Faults are lifted before the trigger mode is requested again, so that read is answered and
    // Apply turns on.
    kb->clear_faults();
    w.send_command(cmd::read_trigger_mode, 0, 0, 0, 0, true);
    ASSERT_TRUE(wait_until([&] { return w.records().sources.received(record_ref::of(record_kind::trigger_mode)); }));
    EXPECT_TRUE(settings->trigger_mode_apply_button()->isEnabled());

    // clear_faults above removed this fault as well, so it is set again before the custom page
    // requests its picture.
    kb->never_answer(cmd::read_custom_picture);
    w.set_busy(1, 0);
    w.action(QStringLiteral("led_custom_bkl"))->trigger();
    auto* custom = dynamic_cast<Tled_custom_editer_frame*>(w.page(c_bkl_custom_edit));
    ASSERT_NE(custom, nullptr);
    settle();
    // The custom page's picture read is unanswered, so saving the picture is disabled.
    EXPECT_FALSE(custom->save_picture_button()->isEnabled());
    w.set_busy(1, 0);
    // The same read is repeated for the picture the page shows, and answered this time. Saving the
    // picture becomes available once the window is idle.
    kb->clear_faults();
    w.send_command(cmd::read_custom_picture, uint8_t(custom->current_picture()), 0, 0, 1, true);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && custom->save_picture_button()->isEnabled(); }));
}

} // namespace
} // namespace qvk::testing
