// The real main window against a keyboard the test answers by hand: the send
// checks and their messages, the busy state around sends and replies, the
// initial read and how replies are routed.

#include <QLabel>
#include <QProgressBar>
#include <QThread>

#include "app/device_list.h"
#include "app/link_event.h"
#include "app/ui_batt_disp.h"
#include "layers/layer_state.h"
#include "link/link_kind.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using InitialRead = window_test;

// The keyboard answers only when the test calls reply_record, so each step's request can be
// checked before the next may leave.
TEST_F(InitialRead, RequestsLeaveInOrderEachOnlyAfterThePreviousReply) {
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    // A connection that goes ahead returns false, as every connect here asserts.
    ASSERT_FALSE(w.connect_device(0));
    // Default function layer 3, active trigger layer 5.
    std::vector<uint8_t> layer_state(record_size::layer_state, 1);
    layer_state[layer_state::off_default_flayer] = 3;
    layer_state[layer_state::off_active_tlayer] = 5;
    // Steps 5 and 6 carry the subs 3 and 5 taken from the layer state answered at step 4; every
    // other step asks with sub 0.
    const uint8_t expected_sub[initial_read_step_count] = {0, 0, 0, 0, 0, 3, 5, 0, 0};

    for (unsigned step = 0; step < initial_read_step_count; ++step) {
        packet::packet64 p;
        // The count is the number of requests received so far, so step n waits for request n + 1.
        ASSERT_TRUE(kb->wait_request(step + 1, p)) << "step " << step;
        EXPECT_EQ(packet::command_of(p.data()), initial_read_steps[step].command) << "step " << step;
        EXPECT_EQ(p[packet::off_sub], expected_sub[step]) << "step " << step;
        // Nothing more leaves until this request is answered.
        wait_until([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_EQ(kb->requests().size(), step + 1) << "step " << step;
        EXPECT_TRUE(w.is_task_busy());
        // The progress bar on the device list card counts the steps started: 1 at step 0, up to
        // the step count.
        EXPECT_TRUE(w.read_progress_bar()->isVisibleTo(w.card(c_device_list)));
        EXPECT_EQ(w.read_progress_bar()->value(), int(step) + 1);
        // The function layer page must not be reachable while the read is under way.
        EXPECT_FALSE(w.action("fl_0")->isEnabled() && w.current_card() == c_flayer_edit);

        const uint8_t c = initial_read_steps[step].command;
        // initial_read_record builds a record from a per-command seed; for the layer state step it
        // answers with the bytes prepared above.
        const std::vector<uint8_t> record = initial_read_record(c, expected_sub[step], layer_state);
        kb->reply_record(c, expected_sub[step], record);
    }
    ASSERT_TRUE(wait_until([&] { return !w.is_task_busy(); }));
    EXPECT_TRUE(w.initial_read_finished());
    EXPECT_FALSE(w.read_progress_bar()->isVisibleTo(w.card(c_device_list)));
    // Once the read ends the bar is hidden and reset to 0.
    EXPECT_EQ(w.read_progress_bar()->value(), 0);

    // The battery state follows, without a sub.
    packet::packet64 p;
    // The battery read goes out only after every read step, as request step count + 1.
    ASSERT_TRUE(kb->wait_request(initial_read_step_count + 1, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_battery);

    keyboard_records& r = w.records();
    // The expected bytes show the seeds used for each record: 10, 20, 30 and so on, 40 + layer for
    // the function layer and 50 + layer for the trigger layer.
    EXPECT_TRUE(same_bytes(r.scan_params, patterned(record_size::scan_params, 10)));
    EXPECT_EQ(r.ble_support, 1);
    EXPECT_TRUE(same_bytes(r.ble_params, patterned(record_size::ble_params, 20)));
    EXPECT_TRUE(same_bytes(r.kb_layout, patterned(record_size::kb_layout, 30)));
    EXPECT_TRUE(same_bytes(r.layer_state, layer_state));
    EXPECT_TRUE(same_bytes(r.flayers[3], patterned(record_size::flayer, 40 + 3)));
    EXPECT_TRUE(r.sources.received(record_ref::flayer(3)));
    // Only the default function layer 3 was read; layer 0 stays unreceived.
    EXPECT_FALSE(r.sources.received(record_ref::flayer(0)));
    EXPECT_TRUE(same_bytes(r.tlayers[5], patterned(record_size::tlayer, 50 + 5)));
    EXPECT_TRUE(r.sources.received(record_ref::tlayer(5)));
    EXPECT_TRUE(same_bytes(r.lighting, patterned(record_size::lighting, 60)));
    EXPECT_TRUE(same_bytes(r.indicator_actions, patterned(record_size::indicator_actions, 70)));
    for (unsigned s = 0; s < initial_read_step_count; ++s) EXPECT_TRUE(w.is_read_done(s));

    // Disconnecting forgets what was read, so the next connection reads again.
    w.disconnect_device();
    // After disconnecting, both the step flags and the received marks are cleared.
    EXPECT_FALSE(w.is_read_done(0));
    EXPECT_FALSE(r.sources.received(record_ref::flayer(3)));
}

TEST_F(InitialRead, BootloaderGetsNoReadAndHearsOnlyMaintenanceStatus) {
    auto kb = add_manual_keyboard(kind_usb_boot);
    Tmain_form& w = open_window();
    detect_and_probe();
    // A bootloader connection starts no read and leaves the tool idle; the 30 ms wait confirms no
    // request leaves.
    ASSERT_FALSE(w.connect_device(0));
    EXPECT_FALSE(w.is_task_busy());
    wait_until([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_TRUE(kb->requests().empty());

    // The layer state reply is sent first; waiting on the later maintenance status gives it the
    // chance to be handled, and the checks below show it was ignored.
    kb->reply_record(cmd::read_layer_state, 0, std::vector<uint8_t>(record_size::layer_state, 7));
    kb->reply_record(cmd::maintenance_status, 0, {31});
    ASSERT_TRUE(wait_until([&] { return w.records().maintenance_status[0] == 31; }));
    EXPECT_EQ(w.records().layer_state[0], 0);
    // Step 4 (the layer state) stays not done, since the reply was not taken.
    EXPECT_FALSE(w.is_read_done(4));
}

TEST_F(InitialRead, ChunkedReplyWithALostMiddleChunkIsDroppedAndALaterCopyAccepted) {
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    // Answering the first three steps makes the fourth request the layout read.
    kb->reply_record(cmd::read_scan_params, 0, patterned(record_size::scan_params, 0));
    kb->reply_record(cmd::read_ble_support, 0, {0});
    kb->reply_record(cmd::read_ble_params, 0, patterned(record_size::ble_params, 0));
    packet::packet64 p;
    ASSERT_TRUE(kb->wait_request(4, p));
    ASSERT_EQ(packet::command_of(p.data()), cmd::read_layout);

    auto broken = manual_keyboard::record_chunks(cmd::read_layout, 0, patterned(record_size::kb_layout, 1));
    // More than three chunks keep a first and a last around the erased middle one.
    ASSERT_GT(broken.size(), 3u);
    broken.erase(broken.begin() + long(broken.size() / 2));
    for (const auto& c : broken) kb->send_packet(c);
    wait_until([] { return false; }, std::chrono::milliseconds(50));
    // The gapped reply stores nothing, marks no step done and sends no next request.
    EXPECT_FALSE(w.is_read_done(3));
    EXPECT_EQ(kb->requests().size(), 4u);
    EXPECT_EQ(w.records().kb_layout[0], 0);

    // With seed 9, byte k of the full copy is 9 + k, so the last byte checks that the whole record
    // arrived in order.
    kb->reply_record(cmd::read_layout, 0, patterned(record_size::kb_layout, 9));
    // Accepting the copy moves the read on to request 5, the layer state.
    ASSERT_TRUE(kb->wait_request(5, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_layer_state);
    EXPECT_TRUE(w.is_read_done(3));
    EXPECT_EQ(w.records().kb_layout[0], 9);
    EXPECT_EQ(w.records().kb_layout[record_size::kb_layout - 1], uint8_t(9 + record_size::kb_layout - 1));
}

TEST_F(InitialRead, AKeyboardThatNeverAnswersKeepsTheToolBusyUntilDisconnected) {
    auto kb = add_manual_keyboard(kind_rf_receiver);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    // Only the first request leaves; nothing ends the busy state within the wait.
    wait_until([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(kb->requests().size(), 1u);
    EXPECT_TRUE(w.is_task_busy());
    w.disconnect_device();
    EXPECT_FALSE(w.is_task_busy());
}

TEST_F(InitialRead, ReplyStillQueuedWhenTheWindowClosesIsNotHandled) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    // The reply is queued but its message is not processed before the window closes.
    kb->reply_record(cmd::layer_state_changed, 0, std::vector<uint8_t>(record_size::layer_state, 6));
    // The reply is in the link's queue; its message has not been handled.
    for (int i = 0; i < 2000 && w.active_link()->pending_replies() == 0; ++i) QThread::msleep(1);
    ASSERT_EQ(w.active_link()->pending_replies(), 1u);
    w.close();
    QCoreApplication::processEvents();
    // The queued reply must not reach the records after close.
    EXPECT_EQ(w.records().layer_state[0], 0);
}

using Sending = window_test;

TEST_F(Sending, RefusesWithTheMessageThatSaysWhy) {
    struct refusal {
        const char* situation;
        std::function<void(Tmain_form&, manual_keyboard&)> prepare;
        uint32_t command;
        const char* message; // null: no message
    };
    // Command 232 is refused with no message, while the others show the message for their
    // situation.
    const refusal cases[] = {
        {"command out of range", [](Tmain_form&, manual_keyboard&) {}, 232, nullptr},
        {"no device connected", [](Tmain_form& w, manual_keyboard&) { w.disconnect_device(); }, 49,
         "尚未与设备连接，请在设备列表页面选择一个设备用于连接！"},
        {"busy", [](Tmain_form& w, manual_keyboard&) { w.set_busy(2, 1); }, 49, "当前通信繁忙，请稍后再试。"},
        {"threads ended",
         [](Tmain_form& w, manual_keyboard& kb) {
             // After unplugging, the loop waits up to about 2 s for the link to stop running,
             // without handling its message.
             kb.unplug();
             // The link notices on its next read; its message is not handled yet.
             for (int i = 0; i < 2000 && w.active_link()->is_running(); ++i) QThread::msleep(1);
         },
         49, "与设备的连接出现错误，数据收发线程未启动！您应该在设备列表页面重新选择一个设备用于连接。"},
        {"send queue full",
         [](Tmain_form& w, manual_keyboard&) {
             // Queued without waking the writer, until nothing fits.
             while (w.active_link()->queue_command(cmd::read_battery, 0, 0, 0, false) == 0) {
             }
         },
         49, "数据传输出现错误！请重试或者在设备列表页面重新选择一个设备用于连接。"},
    };
    // Each case gets a fresh window and keyboard, so busy state or a full queue from one case does
    // not carry into the next.
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.situation);
        window_.reset();
        dialogs_.messages.clear();
        std::shared_ptr<manual_keyboard> kb;
        Tmain_form& w = open_read(kb);
        // Clearing the packets received so far lets the final check see only what this case sent.
        kb->clear_received();
        c.prepare(w, *kb);
        const bool was_busy = w.is_busy();
        // A refused call returns 1, and each refused call shows its message once, hence two
        // messages below.
        EXPECT_EQ(w.send_command(c.command, 0, 0, 0, 0, true), 1);
        const uint8_t data[10] = {};
        // The block uses write_layer_state unless the case is the out-of-range command, so the
        // last check can look for a leaked write.
        EXPECT_EQ(w.send_block(c.command == 232 ? 232 : cmd::write_layer_state, 0, data, sizeof data, 0, true), 1);
        if (c.message) {
            ASSERT_EQ(dialogs_.messages.size(), 2);
            EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8(c.message));
            EXPECT_EQ(dialogs_.messages[1], QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(dialogs_.messages.isEmpty());
        }
        // A refused send leaves the busy state as it was.
        EXPECT_EQ(w.is_busy(), was_busy);
        // The window is destroyed before received() is checked, so the check covers everything its
        // link sent.
        window_.reset();
        // Received packets carry one byte before the packet data, so the command is read from
        // index 1.
        for (const auto& r : kb->received()) EXPECT_NE(packet::command_of(&r[1]), cmd::write_layer_state);
        // Removing the keyboard leaves the transport empty for the next case's keyboard.
        transport_->remove(kb);
    }
}

TEST_F(Sending, BlockWithoutDataIsRefusedSilently) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    const uint8_t data[4] = {};
    // Both a zero length and null data are refused with 1, without a message and without the busy
    // state.
    EXPECT_EQ(w.send_block(cmd::write_layer_state, 0, data, 0, 0, true), 1);
    EXPECT_EQ(w.send_block(cmd::write_layer_state, 0, nullptr, 4, 0, true), 1);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    EXPECT_FALSE(w.is_busy());
}

TEST_F(Sending, WriteEndsTheBusyStateWhenSentAndAReadWhenAnswered) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    kb->clear_received();

    // A write without a reply: the indicator stops once the queue is empty.
    const std::vector<uint8_t> state = {2, 1, 1, 0, 0, 0, 0, 0, 0, 4};
    // A queued send returns 0 and turns the busy state on until the queue is empty.
    ASSERT_EQ(w.send_block(cmd::write_layer_state, 0, state.data(), uint32_t(state.size()), 0, true), 0);
    EXPECT_TRUE(w.is_busy());
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // Ten bytes fit in one packet; the data starts at off_block_data after the leading byte.
    ASSERT_EQ(kb->received().size(), 1u);
    EXPECT_TRUE(std::equal(state.begin(), state.end(), kb->received()[0].begin() + 1 + packet::off_block_data));

    // Blocks queued without the kick leave the indicator alone until the last
    // (both write layer 0, the one the read after connecting brought).
    const std::vector<uint8_t> layer = patterned(record_size::flayer, 3);
    // Without the kick the block is only queued: nothing is sent and the busy state stays off.
    ASSERT_EQ(w.send_block(cmd::write_flayer, 0, layer.data(), uint32_t(layer.size()), 0, false), 0);
    EXPECT_FALSE(w.is_busy());
    ASSERT_EQ(w.send_block(cmd::write_flayer, 0, layer.data(), uint32_t(layer.size()), 0, true), 0);
    EXPECT_TRUE(w.is_busy());
    // The save is checked: once sent, layer 0 is read back, and the
    // indicator runs until it has arrived.
    packet::packet64 p;
    // Request 62 counts every packet since the clear: 1 layer state write, 30 packets for each of
    // the two layer writes, then the read-back.
    ASSERT_TRUE(kb->wait_request(62, p));
    EXPECT_EQ(packet::command_of(p.data()), cmd::read_flayer);
    EXPECT_EQ(kb->received().size(), 1u + 2 * 30 + 1);
    EXPECT_TRUE(w.is_busy());
    kb->reply_record(cmd::read_flayer, 0, layer);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // The held copy is the one the keyboard sent back, not the one written.
    const auto held = w.records().holds.get(record_ref::flayer(0));
    EXPECT_TRUE(std::equal(held.begin(), held.end(), layer.begin(), layer.end())); // what the keyboard confirmed

    // A read that awaits its reply keeps the indicator running after sending.
    const uint8_t layer_shown = uint8_t(cur_flayer(w));
    ASSERT_EQ(w.send_command(cmd::read_flayer, layer_shown, 0, 0, 1, true), 0);
    ASSERT_TRUE(kb->wait_request(63, p));
    wait_until([] { return false; }, std::chrono::milliseconds(30));
    // 30 ms after sending, the read is still busy while its reply is awaited.
    EXPECT_TRUE(w.is_busy());
    kb->reply_record(cmd::read_flayer, layer_shown, patterned(record_size::flayer, 77));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    EXPECT_TRUE(w.records().sources.received(record_ref::flayer(layer_shown)));
    // Seed 77 makes the stored first byte 77.
    EXPECT_EQ(w.records().flayers[layer_shown][0], 77);
}

TEST_F(Sending, KeyboardGoneDuringAWriteReturnsToTheList) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    w.action("drive_config")->trigger();
    // The keyboard is unplugged before the write, so the send finds the link failing.
    kb->unplug();
    const uint8_t state[10] = {};
    w.send_block(cmd::write_layer_state, 0, state, sizeof state, 0, true);
    // The link is dropped, the busy state ends and the window returns to the device list instead
    // of the driver page.
    ASSERT_TRUE(wait_until([&] { return w.active_link() == nullptr; }));
    EXPECT_FALSE(w.is_busy());
    EXPECT_EQ(w.current_card(), c_device_list);
}

TEST_F(Sending, NoticesFromTheKeyboardAreKept) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    kb->reply_record(cmd::layer_state_changed, 0, {4, 1, 0, 1, 0, 0, 0, 0, 0, 2});
    kb->reply_record(cmd::bkl_effect, 0, {9});
    kb->reply_record(cmd::rhythm_state, 0, {1});
    // The last notice is waited for; the others were sent before it and are checked after.
    ASSERT_TRUE(wait_until([&] { return w.records().rhythm_state[0] == 1; }));
    EXPECT_EQ(w.records().layer_state[0], 4);
    EXPECT_EQ(w.records().layer_state[9], 2);
    EXPECT_EQ(w.records().bkl_effect[0], 9);
    // Notices arrive unasked, so they never turn on the busy state.
    EXPECT_FALSE(w.is_busy());
}

using VirtualKeyboardRead = window_test;

TEST_F(VirtualKeyboardRead, ConnectingFillsEveryRecordFromTheKeyboard) {
    // AutoConnKB set makes detection connect on its own, so no connect_device call is needed.
    folder_.write("Skin.ini", "[AutoConnKB]\r\nEnable=1\r\n");
    auto kb = add_keyboard(kind_usb, "Full Board", 0x0105);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_NE(w.active_link(), nullptr);
    // Waits for the read, the sends and any page reads after it to finish.
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    const uint8_t expected_battery = kb->record(cmd::read_battery)[0];
    ASSERT_TRUE(wait_until([&] { return w.battery()->level() == expected_battery; }));

    const keyboard_records& r = w.records();
    EXPECT_TRUE(same_bytes(r.scan_params, kb->record(cmd::read_scan_params)));
    EXPECT_EQ(r.ble_support, kb->record(cmd::read_ble_support)[0]);
    EXPECT_TRUE(same_bytes(r.ble_params, kb->record(cmd::read_ble_params)));
    EXPECT_TRUE(same_bytes(r.kb_layout, kb->record(cmd::read_layout)));
    EXPECT_TRUE(same_bytes(r.layer_state, kb->record(cmd::read_layer_state)));
    // The layers checked are those named by the keyboard's own layer state record.
    const uint8_t fl = r.layer_state[layer_state::off_default_flayer];
    const uint8_t tl = r.layer_state[layer_state::off_active_tlayer];
    EXPECT_TRUE(same_bytes(r.flayers[fl], kb->record(cmd::read_flayer, fl)));
    EXPECT_TRUE(same_bytes(r.tlayers[tl], kb->record(cmd::read_tlayer, tl)));
    EXPECT_TRUE(same_bytes(r.lighting, kb->record(cmd::read_lighting)));
    EXPECT_TRUE(same_bytes(r.indicator_actions, kb->record(cmd::read_indicator_actions)));
    // The title carries the keyboard's name and its link kind.
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->(Full Board[USB])"));
    // Pages open now.
    w.action("fl_0")->trigger();
    EXPECT_EQ(w.current_card(), c_flayer_edit);
}

TEST_F(VirtualKeyboardRead, LostChunkLeavesTheReadWaitingUntilDisconnected) {
    auto kb = add_keyboard(kind_ble, "B");
    // The virtual keyboard leaves out one chunk of its layout reply, so step 3 never completes.
    kb->drop_chunk(cmd::read_layout, 7);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    // Steps up to 2 finish; the next 150 ms show step 3 stuck while the tool stays busy.
    ASSERT_TRUE(wait_until([&] { return w.is_read_done(2); }));
    wait_until([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(w.is_read_done(3));
    EXPECT_TRUE(w.is_task_busy());
    // The user gives up: disconnecting ends the busy state; connecting again
    // reads everything.
    w.device_picture_double_click(0);
    EXPECT_FALSE(w.is_task_busy());
    w.device_picture_double_click(0);
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished(); }));
}

TEST_F(VirtualKeyboardRead, RestartIntoTheBootloaderIsFoundAgainAsABootloader) {
    auto kb = add_keyboard(kind_usb, "K");
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    ASSERT_EQ(w.send_command(cmd::start_bootloader, 0, 0, 0, 0, true), 0);
    ASSERT_TRUE(wait_until([&] { return w.active_link() == nullptr; }));
    // The keyboard reappears as a bootloader, shown within 4 s under the same name with its
    // bootloader label.
    ASSERT_TRUE(wait_until([&] { return w.device_list().shown_kind(0) == kind_usb_boot; }, std::chrono::seconds(4)));
    EXPECT_EQ(w.device_list().label(0)->text(), "K[USB BL]");
}

using PageReads = window_test;

TEST_F(PageReads, BrokenOrStrayRepliesEndTheAwaitedReadWithoutStoring) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    struct read_case {
        uint8_t command;
        uint32_t sub;
        size_t size;
        bool broken;
        bool stored;
    };
    // Each case gives command, sub, record size, whether a chunk is lost and whether the bytes
    // should be stored; macro 100, layer 9 and picture 32 are expected to store nothing.
    const read_case cases[] = {
        {cmd::read_macro, 5, record_size::macro_group, true, false},
        {cmd::read_macro, 5, record_size::macro_group, false, true},
        {cmd::read_macro, 100, record_size::macro_group, false, false},
        {cmd::read_flayer, 9, record_size::flayer, false, false},
        {cmd::read_tlayer, 2, record_size::tlayer, true, false},
        {cmd::read_custom_picture, 31, record_size::custom_picture, false, true},
        {cmd::read_custom_picture, 32, record_size::custom_picture, false, false},
    };
    // A new seed per case keeps each case's bytes apart from those stored by earlier cases.
    uint8_t seed = 100;
    for (const read_case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.command) << " sub " << c.sub << (c.broken ? " broken" : ""));
        ++seed;
        ASSERT_EQ(w.send_command(c.command, uint8_t(c.sub), 0, 0, 1, true), 0);
        auto chunks = manual_keyboard::record_chunks(c.command, c.sub, patterned(c.size, seed));
        // Erasing the second chunk breaks the reply after its first packet.
        if (c.broken) chunks.erase(chunks.begin() + 1);
        for (const auto& p : chunks) kb->send_packet(p);
        // The awaited read ends even when nothing is stored.
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        // The rest of a broken reply still comes in; each chunk is dropped.
        wait_until([] { return false; }, std::chrono::milliseconds(50));
        const keyboard_records& r = w.records();
        bool stored = false;
        switch (c.command) {
        // The check on sub keeps the lookup from indexing macros at 100.
        case cmd::read_macro: stored = c.sub < 100 && r.macros[c.sub][0] == seed; break;
        // Any layer whose first byte is the seed counts, so a reply stored in a slot other than
        // sub 9 is also caught.
        case cmd::read_flayer: stored = std::any_of(r.flayers.begin(), r.flayers.end(), [&](const auto& l) { return l[0] == seed; }); break;
        // Read layer 2 is broken in this case, so only its received mark is checked.
        case cmd::read_tlayer: stored = r.sources.received(record_ref::tlayer(c.sub)); break;
        case cmd::read_custom_picture:
            // Both the seed in some picture slot and the received mark of the asked sub must hold.
            stored = std::any_of(r.custom_pictures.begin(), r.custom_pictures.end(),
                                 [&](const auto& pic) { return pic[0] == seed; }) &&
                     r.sources.received(record_ref::custom_picture(c.sub));
            break;
        }
        EXPECT_EQ(stored, c.stored);
        // A broken reply is told once (its later chunks break again, unasked).
        const QString broken_text = QString::fromUtf8("键盘发来的数据不完整，已丢弃，请重新读取。");
        // A broken reply gives exactly one message even though its later chunks fail again.
        EXPECT_EQ(dialogs_.messages, c.broken ? QStringList{broken_text} : QStringList{});
        dialogs_.messages.clear();
    }
}

TEST_F(PageReads, FailedWriteShowsTheSendErrorAndEndsTheBusyState) {
    std::shared_ptr<manual_keyboard> kb;
    Tmain_form& w = open_read(kb);
    // The window is made busy first, so the failed send_done has a busy state to end.
    w.set_busy(2, 1);
    // A send_done event with 1 stands for a failed write and is handled directly by processEvents.
    QCoreApplication::postEvent(&w, new link_event(msg::send_done, 1, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.is_busy());
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8("数据发送错误！"));
}

} // namespace
} // namespace qvk::testing
