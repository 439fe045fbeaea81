// What a user meets before any keyboard is connected: the empty list that
// says what to do and offers the demo keyboard, a keyboard this user may not
// open with the commands that give access, pages that say they need a
// keyboard, and a battery picture that claims no reading.

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/busy_indicator.h"
#include "app/device_list.h"
#include "app/ui_batt_disp.h"
#include "link/link_kind.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using notice = device_list_view::notice_kind;

// Keyboards behind a hidraw node this user may not open until told
// otherwise, as the system shows them: listed with the node's owner and
// mode, refused when opened.
class locked_transport final : public hid_transport {
public:
    std::shared_ptr<sim::virtual_transport> inner = std::make_shared<sim::virtual_transport>();
    std::atomic<bool> locked{true};

    std::vector<hid_interface_info> enumerate() override {
        auto list = inner->enumerate();
        if (locked)
            for (auto& i : list) i.access = {true, "root", "root", 0600};
        return list;
    }
    bool owns(const std::string& path) const override { return inner->owns(path); }
    std::unique_ptr<hid_device_handle> open(const std::string& path) override {
        return locked ? nullptr : inner->open(path);
    }
};

bool has_green(const QLabel* picture) {
    const QImage img = picture->pixmap().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) == QColor(0x06B025)) return true;
    return false;
}

using FirstRun = window_test;

TEST_F(FirstRun, EmptyListSaysWhatToDoAndItsDemoButtonConnectsTheDemoKeyboard) {
    Tmain_form& w = open_window();
    w.show();
    // No reading yet: neither a green battery nor "0%".
    EXPECT_TRUE(w.battery()->empty());
    EXPECT_EQ(w.battery()->shown_text(), QString());
    EXPECT_FALSE(has_green(w.battery_image()));

    w.timer_detect_hid_deviceTimer();
    device_list_view& list = w.device_list();
    ASSERT_EQ(list.shown_notice(), notice::no_keyboard);
    EXPECT_TRUE(list.notice()->isVisible());
    EXPECT_EQ(list.notice_title()->text(), QString::fromUtf8("未找到键盘"));
    EXPECT_TRUE(list.notice_body()->text().contains(QString::fromUtf8("蓝牙")));
    EXPECT_FALSE(list.notice_commands()->isVisible());
    EXPECT_TRUE(list.connect_hint()->isVisible());
    EXPECT_TRUE(list.connect_hint()->text().contains(QString::fromUtf8("双击")));
    // Searching on for nothing keeps the indicator still.
    EXPECT_TRUE(w.detect_timer()->isActive());
    EXPECT_FALSE(w.activity_indicator()->animating());

    QTest::mouseClick(list.demo_button(), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w.active_link() && w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    EXPECT_EQ(w.device_name(w.current_index()), QStringLiteral("QVK Demo Keyboard"));
    EXPECT_EQ(list.shown_notice(), notice::none);
    EXPECT_FALSE(list.notice()->isVisible());
    EXPECT_TRUE(list.shown_connected(w.current_index()));
    // The keyboard's reading replaces the empty picture.
    ASSERT_TRUE(wait_until([&] { return !w.battery()->empty(); }));
    EXPECT_EQ(w.battery()->shown_text(), QStringLiteral("%1%").arg(w.battery()->level()));
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    // Disconnected again, the picture claims nothing.
    w.disconnect_device();
    EXPECT_TRUE(w.battery()->empty());
    EXPECT_FALSE(has_green(w.battery_image()));
}

TEST_F(FirstRun, KeyboardWithoutAccessIsExplainedAndConnectsOnceAccessIsGranted) {
    auto locked = std::make_shared<locked_transport>();
    auto kb = std::make_shared<sim::virtual_keyboard>(kind_usb, "Locked", 0x0102, 40);
    kb->set_report_interval(std::chrono::microseconds(0));
    locked->inner->add(kb);
    bus_->add(locked);
    Tmain_form& w = open_window();
    w.show();
    w.timer_detect_hid_deviceTimer();
    device_list_view& list = w.device_list();
    ASSERT_EQ(list.shown_notice(), notice::access_denied);
    EXPECT_EQ(w.probe_link(), nullptr); // nothing tried to open it
    const QString details = list.notice_details()->text();
    EXPECT_TRUE(details.contains(QStringLiteral("[USB]"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QString::fromStdString(kb->open_path()))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("root"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("0600 (rw-------)"))) << details.toStdString();
    const QString commands = list.notice_commands()->text();
    EXPECT_TRUE(list.notice_commands()->isVisible());
    EXPECT_TRUE(commands.contains(QStringLiteral("sudo udevadm control --reload-rules"))) << commands.toStdString();
    EXPECT_TRUE(commands.contains(QStringLiteral("sudo udevadm trigger --subsystem-match=hidraw")));
    EXPECT_FALSE(commands.contains(QStringLiteral("0666")));
    EXPECT_FALSE(commands.contains(QStringLiteral("chmod")));
    EXPECT_TRUE(w.detect_timer()->isActive());
    EXPECT_TRUE(dialogs_.messages.isEmpty());

    // Access granted: a later tick lists the keyboard itself.
    locked->locked = false;
    ASSERT_TRUE(wait_until([&] { return list.shown_kind(0) == kind_usb; }, std::chrono::seconds(4)));
    EXPECT_EQ(list.label(0)->text(), QStringLiteral("Locked[USB]"));
    EXPECT_EQ(list.shown_notice(), notice::none);
    EXPECT_FALSE(list.notice()->isVisible());
    EXPECT_FALSE(w.connect_device(0));
}

// One keyboard opens, another may not be opened: the first is listed and the
// second is explained below it.
TEST_F(FirstRun, AKeyboardWithoutAccessIsExplainedBesideOneThatOpens) {
    auto locked = std::make_shared<locked_transport>();
    auto denied = std::make_shared<sim::virtual_keyboard>(kind_usb, "Locked", 0x0102, 41);
    locked->inner->add(denied);
    bus_->add(locked);
    add_keyboard(kind_usb, "Open");
    Tmain_form& w = open_window();
    w.show();
    w.timer_detect_hid_deviceTimer();
    device_list_view& list = w.device_list();
    ASSERT_TRUE(wait_until([&] { return list.shown_kind(0) == kind_usb; }));
    EXPECT_EQ(list.label(0)->text(), QStringLiteral("Open[USB]"));
    ASSERT_EQ(list.shown_notice(), notice::access_denied);
    EXPECT_TRUE(list.notice_details()->text().contains(QString::fromStdString(denied->open_path())));
    // Below the listed keyboard, not over it.
    EXPECT_GT(list.notice()->geometry().top(), list.label(0)->geometry().bottom());
}

TEST_F(FirstRun, NoticesFollowTheLanguage) {
    folder_.write("Language/A.ini", "[Language]\r\n0=Keyboards\r\n");
    folder_.write("Language/B.ini", "[Language]\r\n9600=No keyboard found\r\n9602=Add the demo keyboard\r\n"
                                    "9604=Double-click to connect\r\n");
    Tmain_form& w = open_window();
    w.timer_detect_hid_deviceTimer();
    ASSERT_EQ(w.device_list().shown_notice(), notice::no_keyboard);
    w.language_combo()->setCurrentIndex(1);
    EXPECT_EQ(w.device_list().notice_title()->text(), QStringLiteral("No keyboard found"));
    EXPECT_EQ(w.device_list().demo_button()->text(), QStringLiteral("Add the demo keyboard"));
    EXPECT_EQ(w.device_list().connect_hint()->text(), QStringLiteral("Double-click to connect"));
}

// A page that needs a keyboard stays closed and says why; pages that need
// none open as before.
TEST_F(FirstRun, PagesThatNeedAKeyboardSaySoWhenChosenWithoutOne) {
    Tmain_form& w = open_window();
    w.show();
    struct choice {
        const char* action;
        int card; // shown afterwards
    };
    const choice choices[] = {{"fl_3", c_device_list},          {"tl_0", c_device_list},
                              {"led_bkl_lig", c_device_list},   {"music_spectrum", c_device_list},
                              {"macro_edit", c_device_list},    {"device_config", c_device_list},
                              {"device_manager", c_device_list}, {"drive_config", c_driver_cfg},
                              {"device_list", c_device_list}};
    for (const choice& c : choices) {
        w.action(QStringLiteral("device_list"))->trigger();
        w.page_note()->hide();
        w.action(QString::fromLatin1(c.action))->trigger();
        EXPECT_EQ(w.current_card(), c.card) << c.action;
        const bool refused = c.card == c_device_list && std::string(c.action) != "device_list";
        EXPECT_EQ(w.page_note()->isVisible(), refused) << c.action;
        if (refused) {
            EXPECT_EQ(w.page_note()->text(), QString::fromUtf8("此页面需要已连接的键盘：请先在键盘列表中双击一个键盘。"))
                << c.action;
        }
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(FirstRun, KeyboardPagesOverABootloaderSayTheyNeedKeyboardMode) {
    add_keyboard(kind_usb_boot, "Boot");
    Tmain_form& w = open_window();
    w.show();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    w.action(QStringLiteral("fl_0"))->trigger();
    EXPECT_EQ(w.current_card(), c_device_list);
    ASSERT_TRUE(w.page_note()->isVisible());
    EXPECT_TRUE(w.page_note()->text().contains(QString::fromUtf8("引导程序")));
}

} // namespace
} // namespace qvk::testing
