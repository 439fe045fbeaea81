// The ambient page's system-volume display against a private sound server:
// the volume set on the default output with pactl reaches the virtual
// keyboard as command 74, except the first change after connecting; and a
// server that stops answering never stops the window.

#include <QCheckBox>
#include <QTimer>
#include <fstream>

#include "lighting/ambient_page.h"
#include "link/command_catalogue.h"
#include "link/link_kind.h"
#include "loop_watch.h"
#include "sound_server.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using namespace std::chrono_literals;

class ambient_volume : public window_test {
protected:
    // Connects the window to a virtual keyboard; the ambient page comes
    // with the read after connecting.
    Tled_bkl_ws_edit_frame* connect_page(std::shared_ptr<sim::virtual_keyboard>& kb) {
        kb = add_keyboard(kind_usb);
        Tmain_form& w = open_window();
        detect_and_probe();
        EXPECT_FALSE(w.connect_device(0));
        EXPECT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
        return dynamic_cast<Tled_bkl_ws_edit_frame*>(w.page(c_bkl_ws_edit));
    }
};

TEST_F(ambient_volume, PactlVolumeReachesTheKeyboardButNotTheFirstChangeAfterConnecting) {
    sound_server server;
    ASSERT_TRUE(server.running()) << server.failure();
    ASSERT_TRUE(server.pactl({"set-sink-volume", "test", "30%"}));

    std::ofstream(folder_.path() + "/Skin.ini") << "[DispSysVolume]\r\nEnable=1\r\n";
    auto kb = add_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    auto* page = dynamic_cast<Tled_bkl_ws_edit_frame*>(w.page(c_bkl_ws_edit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->volume_box()->isChecked());
    ASSERT_TRUE(wait_until([&] { return page->volume_timer()->isActive(); }));

    // The volume found at connecting (30 %) is the first change: not sent.
    wait_until([] { return false; }, 700ms);
    EXPECT_TRUE(kb->messages_of(cmd::system_volume).empty());

    ASSERT_TRUE(server.pactl({"set-sink-volume", "test", "45%"}));
    ASSERT_TRUE(wait_until([&] { return !kb->messages_of(cmd::system_volume).empty(); }));
    ASSERT_TRUE(server.pactl({"set-sink-volume", "test", "29%"}));
    ASSERT_TRUE(wait_until([&] { return kb->messages_of(cmd::system_volume).size() >= 2; }));
    wait_until([] { return false; }, 500ms);
    const std::vector<sim::host_message> sent = kb->messages_of(cmd::system_volume);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].sub, 45u);
    EXPECT_EQ(sent[1].sub, 29u);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(ambient_volume, NoSoundServerUnticksTheBoxWithAMessage) {
    // Sound clients pointed at a runtime folder where no server listens.
    use_empty_runtime_folder(folder_.path());
    std::ofstream(folder_.path() + "/Skin.ini") << "[DispSysVolume]\r\nEnable=1\r\n";
    add_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    auto* page = dynamic_cast<Tled_bkl_ws_edit_frame*>(w.page(c_bkl_ws_edit));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(wait_until([&] { return !dialogs_.messages.isEmpty(); }));
    EXPECT_FALSE(page->volume_box()->isChecked());
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0].toStdString(), "未找到声音服务器（PulseAudio 或 PipeWire）或它的默认输出设备，无法显示系统音量。声音服务器运行后，请重新勾选。");
}

// The server stops answering while the reader connects: the window goes on
// (the box ticked, no message yet) until the connection gives up, and only
// then is the box unticked with the message.
TEST_F(ambient_volume, AServerThatStopsAnsweringLeavesTheWindowTurningWhileTheReaderConnects) {
    sound_server server;
    ASSERT_TRUE(server.running()) << server.failure();
    std::ofstream(folder_.path() + "/Skin.ini") << "[DispSysVolume]\r\nEnable=1\r\n";
    server.pause();
    loop_watch waiting([&] {
        auto* page = window_ ? dynamic_cast<Tled_bkl_ws_edit_frame*>(window_->page(c_bkl_ws_edit)) : nullptr;
        return page && page->volume_box()->isChecked() && dialogs_.messages.isEmpty();
    });
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tled_bkl_ws_edit_frame* page = connect_page(kb);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(wait_until([&] { return !dialogs_.messages.isEmpty(); }, 10s));
    EXPECT_GE(waiting.ticks(), 3) << "the window waited on the server";
    EXPECT_EQ(dialogs_.messages[0].toStdString(), "未找到声音服务器（PulseAudio 或 PipeWire）或它的默认输出设备，无法显示系统音量。声音服务器运行后，请重新勾选。");
    EXPECT_FALSE(page->volume_box()->isChecked());
    EXPECT_FALSE(page->volume_timer()->isActive());
}

// A poll made while the server does not answer stays outstanding, the
// window going on meanwhile; its answer, once the server answers again,
// reaches the keyboard.
TEST_F(ambient_volume, APollThatTheServerAnswersLateIsSentWhenTheAnswerComes) {
    sound_server server;
    ASSERT_TRUE(server.running()) << server.failure();
    ASSERT_TRUE(server.pactl({"set-sink-volume", "test", "30%"}));
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tled_bkl_ws_edit_frame* page = connect_page(kb);
    ASSERT_NE(page, nullptr);
    page->volume_box()->click();
    ASSERT_TRUE(wait_until([&] { return page->volume_timer()->isActive(); }));
    page->volume_timer()->stop(); // the test polls
    page->Timer1Timer();
    ASSERT_TRUE(wait_until([&] { return kb->messages_of(cmd::system_volume).size() == 1; }));

    ASSERT_TRUE(server.pactl({"set-sink-volume", "test", "45%"}));
    server.pause();
    page->Timer1Timer();
    // Only a window that kept turning can let the server answer again.
    loop_watch later;
    later.on_tick = [&] {
        if (later.ticks() == 3) server.resume();
    };
    ASSERT_TRUE(wait_until([&] { return kb->messages_of(cmd::system_volume).size() == 2; }, 10s))
        << "the poll made while the server was stopped was never answered";
    EXPECT_EQ(kb->messages_of(cmd::system_volume)[1].sub, 45u);
}

} // namespace
} // namespace qvk::testing
