// The real main window, offscreen: pages and their guards, the busy state,
// detection of the virtual keyboard, tray rules, languages and settings.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QThread>
#include <QWheelEvent>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/busy_indicator.h"
#include <QLocale>
#include <sys/wait.h>

#include "app/command_line.h"
#include "layers/tlayer_page.h"
#include "link/link_kind.h"
#include "temp_dir.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

// Object names of the menu actions whose pages need a working keyboard link. The guard tests
// expect each of them to stay shut without one.
const QStringList keyboard_pages = {"fl_0", "fl_7", "tl_3", "music_spectrum", "led_bkl_lig", "led_custom_bkl",
                                    "led_ws_lig", "led_indicator_edit", "indicator_action_edit",
                                    "led_user_led_edit", "macro_edit"};

// Triggers an action and tells whether its page came up. A page that reads
// from the keyboard is given time to get its answer.
bool opens(Tmain_form& w, const QString& action) {
    w.action("drive_config")->trigger(); // start every try from another page
    const int before = w.current_card();
    w.action(action)->trigger();
    // A page opened only if the shown card changed. Starting from drive_config makes any change
    // visible, except when the action is drive_config itself.
    const bool opened = w.current_card() != before;
    // Pages that read from the keyboard on opening leave the window busy; waiting here keeps the
    // next try from being blocked by that.
    if (opened) wait_until([&] { return !w.is_busy(); });
    return opened;
}

using WindowStart = window_test;

TEST_F(WindowStart, ShowsDeviceListWithDisconnectedTitleAndIdleMenu) {
    Tmain_form& w = open_window();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->([!Disconnected])"));
    EXPECT_EQ(w.current_card(), c_device_list);
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("键盘列表"));
    // Device search runs every 1000 ms from the start. After an unplug, the same timer is expected
    // at 500 ms.
    EXPECT_EQ(w.detect_timer()->interval(), 1000);
    EXPECT_TRUE(w.detect_timer()->isActive());
    // No Skin.ini: first skin, auto-connect off, close ends the program.
    EXPECT_EQ(w.skin_combo()->currentIndex(), 0);
    EXPECT_FALSE(w.auto_connect_box()->isChecked());
    EXPECT_FALSE(w.minimise_on_close());
    // The layer actions share a caption pattern, and each carries its layer number as data.
    EXPECT_EQ(w.action("fl_3")->text(), QString::fromUtf8("功能层3"));
    EXPECT_EQ(w.action("fl_3")->data().toInt(), 3);
}

TEST_F(WindowStart, TitleBarKeepsItsPlacesWhenResized) {
    Tmain_form& w = open_window();
    w.show();
    for (int width : {1024, 1241, 1600}) {
        w.resize(width, 700);
        QCoreApplication::processEvents();
        const QWidget* P = w.title_panel();
        const QRect C = w.skin_combo()->geometry();
        // The combo's right edge sits as far from the panel's right side as its top is from the
        // panel's top. For example, with a 40-pixel panel and a 24-pixel combo, the gap is (40 −
        // 24) / 2 = 8.
        EXPECT_EQ(C.right() + 1, P->width() - (P->height() - C.height()) / 2) << width;
        EXPECT_EQ(C.top(), P->height() / 2 - C.height() / 2) << width;
        const QRect label = w.page_label()->geometry();
        // The label takes the width left after 32 pixels, the combo and 64 more, and is centred on
        // the panel.
        EXPECT_EQ(label.width(), P->width() - 32 - C.width() - 64) << width;
        EXPECT_EQ(label.left(), P->width() / 2 - label.width() / 2) << width;
        const QRect battery = w.battery_image()->geometry();
        EXPECT_EQ(battery.size(), QSize(64, C.height())) << width;
        // The battery image is 64 pixels wide and as tall as the combo, with an 8-pixel gap to the
        // combo's left.
        EXPECT_EQ(battery.left(), C.left() - 64 - 8) << width;
        EXPECT_EQ(battery.top(), C.top()) << width;
    }
}

TEST_F(WindowStart, MenuImageFoldsTheMenu) {
    Tmain_form& w = open_window();
    // The menu starts open, and each toggle flips it.
    ASSERT_TRUE(w.menu_open());
    w.toggle_menu();
    EXPECT_FALSE(w.menu_open());
    w.toggle_menu();
    EXPECT_TRUE(w.menu_open());
}

using PageGuards = window_test;

TEST_F(PageGuards, NothingOpensWithoutALinkButTheListAndDriverSettings) {
    Tmain_form& w = open_window();
    // Without any link, no keyboard page, device configuration or device manager opens.
    for (const QString& a : keyboard_pages) EXPECT_FALSE(opens(w, a)) << a.toStdString();
    EXPECT_FALSE(opens(w, "device_config"));
    EXPECT_FALSE(opens(w, "device_manager"));
    EXPECT_TRUE(opens(w, "device_list"));
    w.action("device_list")->trigger();
    // opens() gives false for drive_config when it is already showing, because the card does not
    // change. The card check covers that case.
    EXPECT_TRUE(opens(w, "drive_config") || w.current_card() == c_driver_cfg);
    // A guard that turns a page down shows no dialog.
    EXPECT_TRUE(dialogs_.messages.isEmpty()); // a failed guard says nothing
}

TEST_F(PageGuards, FollowTheLinkKind) {
    struct row {
        uint32_t kind;
        bool keyboard_pages, device_config, device_manager;
    };
    // Boot kinds open no keyboard page. The RF boot kind also refuses device configuration, while
    // the device manager opens for every kind.
    const row rows[] = {
        {kind_usb, true, true, true},          {kind_usb_boot, false, true, true},
        {kind_ble, true, true, true},          {kind_rf_boot, false, false, true},
        {kind_rf_receiver, true, true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        // Each kind gets a fresh window, transport and bus, so no link or device carries over from
        // the row before.
        window_.reset();
        transport_ = std::make_shared<sim::virtual_transport>();
        bus_ = std::make_shared<device_bus>();
        bus_->add(transport_);
        Tmain_form& w = open_connected(r.kind);
        ASSERT_NE(w.active_link(), nullptr);
        // The lighting pages open once the lighting record has arrived.
        if (r.keyboard_pages) {
            ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
        }
        for (const QString& a : keyboard_pages) EXPECT_EQ(opens(w, a), r.keyboard_pages) << a.toStdString();
        EXPECT_EQ(opens(w, "device_config"), r.device_config);
        EXPECT_EQ(opens(w, "device_manager"), r.device_manager);
    }
}

TEST_F(PageGuards, BusyBlocksEveryDevicePage) {
    Tmain_form& w = open_connected(kind_usb);
    w.set_busy(2, 1); // a command waits for its reply
    for (const QString& a : keyboard_pages) EXPECT_FALSE(opens(w, a)) << a.toStdString();
    EXPECT_FALSE(opens(w, "device_config"));
    EXPECT_FALSE(opens(w, "device_manager"));
    // set_busy(1, 0) clears the wait for a reply. The task flag alone must then still keep the
    // pages shut.
    w.set_busy(1, 0);
    w.set_task_busy(true); // detection or initial read
    EXPECT_FALSE(opens(w, "fl_0"));
    EXPECT_FALSE(opens(w, "device_manager"));
}

TEST_F(PageGuards, DeadLinkOpensNoKeyboardPage) {
    auto kb = add_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    // The tests treat a false return as a made connection; the link is used right after.
    ASSERT_FALSE(w.connect_device(0));
    // Clears the busy state left from connecting, so the only thing that can shut the pages below
    // is the dead link.
    w.set_task_busy(false);
    kb->unplug();
    // The threads end before the window hears of it.
    for (int i = 0; i < 500 && w.active_link()->is_running(); ++i) QThread::msleep(2);
    ASSERT_FALSE(w.active_link()->is_running());
    EXPECT_FALSE(opens(w, "fl_1"));
    EXPECT_FALSE(opens(w, "device_manager"));
    // Device configuration checks only that a link exists, so it still opens while that link's
    // threads have stopped.
    EXPECT_TRUE(opens(w, "device_config")); // needs a link, not a running one
}

TEST_F(PageGuards, LayerActionsShowTheirCaptionOnTheTitleBar) {
    Tmain_form& w = open_connected(kind_usb);
    w.action("fl_3")->trigger();
    EXPECT_EQ(w.current_card(), c_flayer_edit);
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("功能层3"));
    // Layer 3 is read when its page opens. Until that read ends, the busy guard would keep tl_5
    // from opening.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); })); // layer 3 is read
    w.action("tl_5")->trigger();
    EXPECT_EQ(w.current_card(), c_tlayer_edit);
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("触发层5"));
}

TEST(BusyState, ModesFollowTheTaskFlag) {
    temp_dir folder;
    Tmain_form::options o;
    o.exe_dir = folder.path();
    Tmain_form w(std::move(o));
    struct step {
        const char* what;
        std::function<void()> act;
        bool busy;
        uint8_t awaiting;
    };
    // The modes as this table sets them: 2 sends, with the second argument saying whether a reply
    // is awaited; 1 means a reply arrived; 0 means the queue ran empty and stops only when no
    // reply is awaited; an unknown mode like 7 is ignored. While the task flag is set, the window
    // stays busy whatever the mode calls do.
    const step steps[] = {
        {"send awaiting a reply", [&] { w.set_busy(2, 1); }, true, 1},
        {"queue ran empty keeps waiting", [&] { w.set_busy(0, 0); }, true, 1},
        {"reply arrived", [&] { w.set_busy(1, 0); }, false, 0},
        {"write without reply", [&] { w.set_busy(2, 0); }, true, 0},
        {"queue ran empty stops", [&] { w.set_busy(0, 0); }, false, 0},
        {"unknown mode does nothing", [&] { w.set_busy(7, 0); }, false, 0},
        {"task starts", [&] { w.set_task_busy(true); }, true, 0},
        {"reply during a task changes nothing", [&] { w.set_busy(1, 0); }, true, 0},
        {"task ends", [&] { w.set_task_busy(false); }, false, 0},
    };
    for (const step& s : steps) {
        s.act();
        EXPECT_EQ(w.is_busy(), s.busy) << s.what;
        EXPECT_EQ(w.activity_indicator()->animating(), s.busy) << s.what;
        EXPECT_EQ(w.awaiting_reply(), s.awaiting) << s.what;
    }
    // The task flag can be read back on its own, apart from is_busy.
    w.set_task_busy(true);
    EXPECT_TRUE(w.is_task_busy());
}

using ReadAfterConnecting = window_test;

// Building a page takes longer than many reports: pages the read's replies
// bring wait until it is over, and are then told what they missed.
TEST_F(ReadAfterConnecting, PagesWaitForTheReadAndCatchUpAfterIt) {
    // A manual keyboard answers nothing by itself, so the test steps through the initial read one
    // request at a time.
    auto kb = add_manual_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    const std::vector<uint8_t> state(10, 0);
    // Waits until the keyboard has seen request 1 + step, then answers it with the record for its
    // command and sub number, built from ten zero state bytes.
    const auto answer = [&](unsigned step) {
        packet::packet64 p;
        ASSERT_TRUE(kb->wait_request(1 + step, p)) << "step " << step;
        const uint8_t c = packet::command_of(p.data());
        kb->reply_record(c, p[packet::off_sub], initial_read_record(c, p[packet::off_sub], state));
    };
    // Up to the layer state: the pages that state and the scan settings
    // bring are not built while the device list is shown.
    for (unsigned step = 0; step <= 4; ++step) answer(step);
    packet::packet64 next;
    // Step 5's request has been sent but not answered, so the read stops in the middle, after the
    // layer state has arrived.
    ASSERT_TRUE(kb->wait_request(6, next));
    // While the read runs with the device list on screen, the pages that the arrived replies call
    // for are held back instead of being built.
    ASSERT_TRUE(wait_until([&] { return w.pages_waiting(); }));
    EXPECT_EQ(w.page(c_flayer_edit), nullptr);
    EXPECT_EQ(w.page(c_tlayer_edit), nullptr);
    EXPECT_EQ(w.page(c_device_config), nullptr);

    // Answers the rest, up to initial_read_step_count.
    for (unsigned step = 5; step < initial_read_step_count; ++step) answer(step);
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.pages_waiting(); }));
    // They are built once the read is over and show the layer state that
    // arrived before them; a layer page not on screen builds its editor
    // when it is opened.
    EXPECT_NE(w.page(c_device_config), nullptr);
    EXPECT_NE(w.page(c_bkl_ws_edit), nullptr);
    ASSERT_NE(flayer_page_of(w), nullptr);
    EXPECT_NE(flayer_strip(w), nullptr);
    // The function layer page builds its strip at once but leaves its editor until the page is
    // opened.
    EXPECT_EQ(flayer_editor(w), nullptr);
    auto* tl = dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit));
    ASSERT_NE(tl, nullptr);
    EXPECT_NE(tl->strip(), nullptr);
    EXPECT_EQ(tl->editor(), nullptr);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    w.action("fl_0")->trigger();
    EXPECT_NE(flayer_editor(w), nullptr);
}

using Detection = window_test;

TEST_F(Detection, FindsAndProbesTheKeyboardThenStops) {
    add_keyboard(kind_usb, "Q", 0x0105);
    Tmain_form& w = open_window();
    // Allows up to five seconds for search and probe, longer than the default wait.
    ASSERT_TRUE(wait_until([&] { return w.device_name(0) == "Q"; }, std::chrono::seconds(5)));
    EXPECT_EQ(w.device_version(0), 0x0105);
    EXPECT_EQ(w.detector()->kind_of(0), kind_usb);
    // With a keyboard found, the search timer stops.
    EXPECT_FALSE(w.detect_timer()->isActive()); // found: no more searching
    EXPECT_TRUE(wait_until([&] { return w.probe_link() == nullptr; }));
    // Every device has told its name: the list is idle, so it can be
    // refreshed.
    EXPECT_FALSE(w.is_task_busy());
}

TEST_F(Detection, KeepsSearchingEverySecondWhileNothingIsThere) {
    Tmain_form& w = open_window();
    // Calls the timer's slot directly, as one tick with nothing attached.
    w.timer_detect_hid_deviceTimer();
    EXPECT_TRUE(w.detect_timer()->isActive());
    EXPECT_EQ(w.detect_timer()->interval(), 1000);
    // Searching for nothing is no work to wait for: the indicator stays
    // still instead of turning for good.
    EXPECT_FALSE(w.is_busy());
    EXPECT_FALSE(w.activity_indicator()->animating());
}

TEST_F(Detection, AutoConnectsTheOnlyKeyboard) {
    // Enable=1 in the AutoConnKB section turns on auto-connect. With only one keyboard found, it
    // is connected without a choice.
    folder_.write("Skin.ini", "[AutoConnKB]\r\nEnable=1\r\n");
    add_keyboard(kind_usb, "Solo");
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_NE(w.active_link(), nullptr);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->(Solo[USB])"));
}

TEST_F(Detection, UnplugDuringConnectionReturnsToTheListAndSearchesAgain) {
    auto kb = add_keyboard(kind_ble, "B");
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->(B[BLE5])"));
    w.action("drive_config")->trigger();
    kb->unplug();
    ASSERT_TRUE(wait_until([&] { return w.active_link() == nullptr; }));
    EXPECT_EQ(w.detector()->kind_of(0), kind_none);
    EXPECT_EQ(w.current_card(), c_device_list);
    // After an unplug, the search restarts at 500 ms, half the 1000 ms used at start.
    EXPECT_EQ(w.detect_timer()->interval(), 500);
    EXPECT_TRUE(w.detect_timer()->isActive());
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->([!Disconnected])"));
}

TEST_F(Detection, ClosingWithALiveLinkEndsItsThreads) {
    auto kb = add_keyboard(kind_usb);
    Tmain_form& w = open_window();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    // Connecting opens one handle on the keyboard, and closing must give it back.
    EXPECT_EQ(kb->open_handles(), 1u);
    w.close();
    EXPECT_TRUE(w.closing());
    EXPECT_EQ(w.active_link(), nullptr);
    EXPECT_EQ(kb->open_handles(), 0u);
    // A report arriving now is not handled.
    kb->send_packet(packet::make_short_command(40, 0, 0, 0));
    QCoreApplication::processEvents();
}

using Tray = window_test;

TEST_F(Tray, HideSwitchStartsBehindTheTrayIcon) {
    // Started with hide set: the window goes straight to the tray, and the tray icon's tooltip
    // repeats the window title.
    Tmain_form& w = open_window(true, 1);
    EXPECT_TRUE(w.in_tray());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.tray_icon()->isVisible());
    EXPECT_EQ(w.tray_icon()->toolTip(), w.windowTitle());
    w.restore_from_tray();
    EXPECT_FALSE(w.in_tray());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.tray_icon()->isVisible());
}

TEST_F(Tray, WithoutANotificationAreaTheWindowIsNeverLeftHidden) {
    // With the second argument 0, a hidden start ends minimised instead of in the tray.
    Tmain_form& w = open_window(true, 0);
    EXPECT_FALSE(w.in_tray());
    EXPECT_TRUE(w.isMinimized());
    // Even with close-to-tray checked, closing neither hides the window in the tray nor ends the
    // program in this setup.
    w.close_to_tray_box()->click();
    w.showNormal();
    w.close();
    EXPECT_FALSE(w.closing());
    EXPECT_TRUE(w.isMinimized());
}

TEST_F(Tray, CloseButtonHidesWhenMinimiseOnCloseIsSet) {
    // Minimize=1 in the CloseCfg section sets minimise on close, and the checkbox starts checked.
    folder_.write("Skin.ini", "[CloseCfg]\r\nMinimize=1\r\n");
    Tmain_form& w = open_window(false, 1);
    w.show();
    EXPECT_TRUE(w.minimise_on_close());
    EXPECT_TRUE(w.close_to_tray_box()->isChecked());
    w.close();
    EXPECT_FALSE(w.closing());
    EXPECT_TRUE(w.in_tray());
    // Quitting from the tray ends the program even while minimise on close is set.
    w.quit_from_tray(); // "退出" always ends the program
    EXPECT_TRUE(w.closing());
}

TEST_F(Tray, MinimisingAlsoHidesBehindTheTrayIcon) {
    Tmain_form& w = open_window(false, 1);
    w.show();
    w.showMinimized();
    ASSERT_TRUE(wait_until([&] { return w.in_tray(); }));
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(w.tray_icon()->isVisible());
    w.restore_from_tray();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

TEST_F(Tray, CloseEndsTheProgramWhenMinimiseOnCloseIsClear) {
    Tmain_form& w = open_window(false, 1);
    w.show();
    w.close();
    EXPECT_TRUE(w.closing());
    EXPECT_FALSE(w.in_tray());
}

TEST(CommandLine, OnlyAnExactFirstHideArgumentHidesAndUnknownOptionsAreRefused) {
    using action = command_line::action;
    struct row {
        std::vector<const char*> args;
        action what;
        bool hide, demo;
    };
    // Rows cover: -hide is accepted only in the exact lower case and as the first argument; -HIDE
    // is refused; Qt's own -platform option passes through; --help is chosen even with an unknown
    // option after it; a bare file name is refused.
    const row rows[] = {
        {{"qvk", "-hide"}, action::run, true, false},
        {{"qvk", "-HIDE"}, action::refuse, false, false},
        {{"qvk", "--demo", "-hide"}, action::run, false, true},
        {{"qvk", "-hide", "--demo"}, action::run, true, true},
        {{"qvk"}, action::run, false, false},
        {{"qvk", "-platform", "offscreen", "--demo"}, action::run, false, true},
        {{"qvk", "--demo", "--help", "--bogus"}, action::help, false, true},
        {{"qvk", "--version"}, action::version, false, false},
        {{"qvk", "--bogus"}, action::refuse, false, false},
        {{"qvk", "file.qvk"}, action::refuse, false, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : "(none)");
        // The argument arrays are only read; the cast matches the argc/argv shape.
        const command_line c = parse_command_line(int(r.args.size()), const_cast<char**>(r.args.data()));
        EXPECT_EQ(c.what, r.what);
        EXPECT_EQ(c.hide, r.hide);
        EXPECT_EQ(c.demo, r.demo);
        // A reason is given only when the line is refused.
        EXPECT_EQ(c.reason.empty(), r.what != action::refuse);
    }
}

// The program itself: --help and --version print and exit 0, an unknown
// option says so on standard error with the usage and exits 2; none of them
// needs a display or opens a window.
TEST(CommandLine, TheProgramAnswersHelpVersionAndUnknownOptionsWithoutAWindow) {
    // Standard output and error of each run go to files in this folder.
    temp_dir dir;
    struct row {
        const char* args;
        int status;
        const char* out; // expected in standard output
        const char* err; // expected in standard error
    };
    const row rows[] = {
        {"--help", 0, "--demo", ""},
        {"--version", 0, "qvk-tools 1.1", ""},
        {"--bogus", 2, "", "unknown option '--bogus'"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args);
        const std::string out = dir.file("out"), err = dir.file("err");
        // No display at all: a window would fail to open.
        const std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ") + QVK_TOOL +
                                " " + r.args + " >" + out + " 2>" + err;
        // Runs the built program through the shell, with the display variables removed and the xcb
        // platform forced, so any attempt to open a window would fail.
        const int status = std::system(cmd.c_str());
        // The program must have ended normally for its exit code to be checked.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), r.status);
        const std::string o = dir.read("out"), e = dir.read("err");
        EXPECT_NE(o.find(r.out), std::string::npos) << o;
        EXPECT_NE(e.find(r.err), std::string::npos) << e;
        // An unknown option also prints the usage on standard error.
        if (r.status == 2) {
            EXPECT_NE(e.find("Usage: qvk-tools"), std::string::npos) << e;
        }
    }
}

using Settings = window_test;

TEST_F(Settings, AutoConnectAndCloseBoxesWriteAtOnce) {
    Tmain_form& w = open_window();
    // Each click writes Skin.ini at once, without waiting for the program to end.
    w.auto_connect_box()->click();
    EXPECT_NE(folder_.read("Skin.ini").find("Enable=1"), std::string::npos);
    w.close_to_tray_box()->click();
    EXPECT_NE(folder_.read("Skin.ini").find("Minimize=1"), std::string::npos);
    EXPECT_TRUE(w.minimise_on_close());
    w.auto_connect_box()->click();
    EXPECT_NE(folder_.read("Skin.ini").find("Enable=0"), std::string::npos);
}

// A Skin.ini that cannot be written is passed over at start; the first
// change that cannot be saved says so, naming the file, and later ones
// stay quiet. The changes still take effect for this run.
TEST_F(Settings, ChangesThatCannotBeWrittenAreReportedOnce) {
    struct unwritable {
        const char* what;
        std::function<void(const std::string&)> make; // puts it at the path
    };
    const unwritable cases[] = {
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"FIFO", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); }},
        {"larger than a settings file",
         [](const std::string& p) {
             std::ofstream(p) << "[AutoConnKB]\r\nEnable=0\r\n";
             // Makes the file 16 MiB plus one byte (16 << 20 is 16777216), just over the size a
             // settings file may have.
             std::filesystem::resize_file(p, (16u << 20) + 1);
         }},
    };
    for (const unwritable& c : cases) {
        SCOPED_TRACE(c.what);
        window_.reset();
        const std::string path = folder_.file("Skin.ini");
        // Removes whatever the previous case left at the path, including a folder.
        std::filesystem::remove_all(path);
        c.make(path);
        dialogs_.messages.clear();
        Tmain_form& w = open_window();
        // An unwritable Skin.ini at start is passed over in silence.
        EXPECT_TRUE(dialogs_.messages.isEmpty());
        w.auto_connect_box()->click();
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_TRUE(dialogs_.messages[0].contains(QString::fromStdString(path))) << dialogs_.messages[0].toStdString();
        // Later changes that also cannot be saved add no message.
        w.close_to_tray_box()->click();
        w.skin_combo()->setCurrentIndex(2);
        w.auto_connect_box()->click();
        EXPECT_EQ(dialogs_.messages.size(), 1);
        EXPECT_TRUE(w.minimise_on_close());
        // Skin 2 takes effect though it was not saved, colouring the indicator black as in the
        // skin test below.
        EXPECT_EQ(w.activity_indicator()->colour(), QColor(Qt::black));
    }
}

TEST_F(Settings, SkinChoiceIsSavedAndColoursTheIndicator) {
    folder_.write("Skin.ini", "[SkinCfg]\r\nSkinID=3\r\n");
    Tmain_form& w = open_window();
    EXPECT_EQ(w.skin_combo()->currentIndex(), 3);
    // Skin 3 colours the indicator white and skin 2 black. The choice is written back to Skin.ini
    // under SkinID.
    EXPECT_EQ(w.activity_indicator()->colour(), QColor(Qt::white));
    w.skin_combo()->setCurrentIndex(2);
    EXPECT_EQ(w.activity_indicator()->colour(), QColor(Qt::black));
    EXPECT_NE(folder_.read("Skin.ini").find("SkinID=2"), std::string::npos);
}

TEST_F(Settings, SkinOutsideTheListFallsBackToTheFirst) {
    // An index past the end of the skin list falls back to the first skin.
    folder_.write("Skin.ini", "[SkinCfg]\r\nSkinID=400\r\n");
    Tmain_form& w = open_window();
    EXPECT_EQ(w.skin_combo()->currentIndex(), 0);
}

TEST_F(Settings, SkinChangeWhileBusyIsSavedButNotApplied) {
    Tmain_form& w = open_window();
    // While a task runs, a skin change is written to Skin.ini but applied later, and a message
    // says the window is busy.
    w.set_task_busy(true);
    w.skin_combo()->setCurrentIndex(5);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].startsWith(QString::fromUtf8("检测到当前繁忙")));
    EXPECT_NE(folder_.read("Skin.ini").find("SkinID=5"), std::string::npos);
}

TEST_F(Settings, SkinChangeWhileConnectedReconnects) {
    Tmain_form& w = open_connected(kind_usb, "K");
    // Changing the skin while connected drops the link and reconnects the same keyboard, so the
    // link is null at once and back soon after.
    w.skin_combo()->setCurrentIndex(4);
    EXPECT_EQ(w.active_link(), nullptr);
    ASSERT_TRUE(wait_until([&] { return w.active_link() != nullptr; }));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("QVK Dual Mode Keyboard Tools V1.1--->(K[USB])"));
}

using Languages = window_test;

TEST(FirstStart, LanguageFollowsTheSystemLocaleUntilTheUserChooses) {
    const std::vector<std::string> both = {"Chinese", "English"};
    const std::vector<std::string> chinese_only = {"Chinese"};
    const std::vector<std::string> others = {"Deutsch", "Français"};
    struct row {
        const char* locale;
        const std::vector<std::string>& names;
        int index;
    };
    // Chinese locales pick Chinese and others pick English when both exist. With Chinese only, any
    // locale picks it. With neither, a Chinese locale gets −1 while another locale gets 0.
    const row rows[] = {
        {"zh_CN", both, 0},  {"zh_TW", both, 0},       {"en_GB", both, 1},   {"de_DE", both, 1},
        {"C", both, 1},      {"en_US", chinese_only, 0}, {"zh_CN", others, -1}, {"fr_FR", others, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.locale);
        EXPECT_EQ(first_start_language(r.locale, r.names), r.index);
    }
}

TEST_F(Languages, WithoutAChoiceTheSystemLanguageIsShownAndNothingIsWritten) {
    folder_.write("Language/Chinese.ini", "[Language]\r\n0=键盘列表\r\n");
    folder_.write("Language/English.ini", "[Language]\r\n0=Keyboard list\r\n");
    Tmain_form& w = open_window();
    // Works out what the window should choose from the machine's own locale, so the test holds on
    // any system.
    const int expected = first_start_language(QLocale::system().name().toStdString(), {"Chinese", "English"});
    EXPECT_EQ(w.language_combo()->currentIndex(), expected);
    // Following the system locale writes no Language key; only a choice by the user does.
    EXPECT_EQ(folder_.read("Skin.ini").find("Language"), std::string::npos);
    w.language_combo()->setCurrentIndex(0);
    EXPECT_NE(folder_.read("Skin.ini").find("Language=0"), std::string::npos);
}


TEST_F(Languages, StoredIndexOutsideTheListSelectsNothingUntilPicked) {
    folder_.write("Language/A.ini", "[Language]\r\n0=Keyboards\r\n");
    // Id 0 is the device-list text and id 95 another; B gives both a value.
    folder_.write("Language/B.ini", "[Language]\r\n0=Device list\r\n95=Quit\r\n");
    folder_.write("Skin.ini", "[SkinCfg]\r\nLanguage=5\r\n");
    Tmain_form& w = open_window();
    EXPECT_EQ(w.language_combo()->count(), 2);
    // A stored index of 5 with only two files selects nothing, and the built-in texts stay.
    EXPECT_EQ(w.language_combo()->currentIndex(), -1);
    EXPECT_EQ(w.action("device_list")->text(), QString::fromUtf8("键盘列表"));
    EXPECT_EQ(w.current_page_label(), QString::fromUtf8("键盘列表"));

    w.language_combo()->setCurrentIndex(1);
    EXPECT_NE(folder_.read("Skin.ini").find("Language=1"), std::string::npos);
    EXPECT_EQ(w.action("device_list")->text(), "Device list");
    EXPECT_EQ(w.current_page_label(), "Device list"); // the showing page follows
    // Ids the chosen file does not list keep their built-in texts.
    EXPECT_EQ(w.action("fl_0")->text(), QString::fromUtf8("功能层0")); // not in the file
}

TEST_F(Languages, StartsInTheStoredLanguage) {
    folder_.write("Language/A.ini", "[Language]\r\n0=Keyboards\r\n91=Auto connect\r\n");
    Tmain_form& w = open_window();
    EXPECT_EQ(w.language_combo()->currentText(), "A");
    EXPECT_EQ(w.action("device_list")->text(), "Keyboards");
    EXPECT_EQ(w.auto_connect_box()->text(), "Auto connect");
}

TEST_F(Languages, PickingTheSelectedLanguageWritesNothing) {
    folder_.write("Language/A.ini", "[Language]\r\n0=Keyboards\r\n");
    Tmain_form& w = open_window();
    ASSERT_EQ(w.language_combo()->currentIndex(), 0);
    const std::string before = folder_.read("Skin.ini");
    // Sends the change signal by hand for the index already shown. The window must see it is no
    // change and leave Skin.ini alone.
    emit w.language_combo()->currentIndexChanged(0);
    EXPECT_EQ(folder_.read("Skin.ini"), before);
}

TEST_F(Languages, NoLanguageFolderKeepsTheBuiltInTexts) {
    Tmain_form& w = open_window();
    // With no Language folder the list is empty, and the built-in texts are shown.
    EXPECT_EQ(w.language_combo()->count(), 0);
    EXPECT_EQ(w.action("drive_config")->text(), QString::fromUtf8("驱动配置"));
}

using Scrolling = window_test;

TEST_F(Scrolling, WheelMovesAPageOneLinePerNotch) {
    Tmain_form& w = open_window();
    auto* box = w.card(c_macro_edit)->findChild<QScrollArea*>();
    ASSERT_NE(box, nullptr);
    // Makes the content far taller than the 300-pixel view so there is room to scroll.
    box->widget()->setMinimumHeight(5000);
    box->resize(400, 300);
    box->show();
    QScrollBar* bar = box->verticalScrollBar();
    // Sets the range directly, so the bar can move without waiting for a layout pass.
    bar->setRange(0, 4700);
    // A notch must move the bar by exactly this single step.
    const int step = bar->singleStep();
    // A delta of −120 is one notch turned toward the user, which scrolls down by one step; +120
    // scrolls back up to 0.
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->viewport(), &down);
    EXPECT_EQ(bar->value(), step);
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->viewport(), &up);
    EXPECT_EQ(bar->value(), 0);
}

} // namespace
} // namespace qvk::testing
