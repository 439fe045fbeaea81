// The device-settings page and the firmware page driven through the real
// main window against the virtual keyboard: every control's report on the
// wire, the name rule, the MAC dialog, the rules by link kind, firmware
// updates from each kind of link, and every refused firmware file.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "maint/dev_cfg_modify_ble_mac_addr.h"
#include "maint/device_settings_page.h"
#include "maint/firmware_page.h"
#include "link/link_kind.h"
#include "maint/firmware_file.h"
#include "bad_files.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Fills n bytes that differ by seed and by position. The i>>8 term changes each 256-byte block,
// because i*13 alone repeats every 256 bytes as a uint8. With seed 3, byte 0 is 3, byte 1 is 16,
// and byte 256 is uint8(3 + 3328 + 1) = 4 rather than 3.
bytes pattern(size_t n, uint8_t seed) {
    bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 13 + (i >> 8));
    return b;
}

// Number of 52-byte reports needed for n bytes, rounded up. 5000 bytes give (5000+51)/52 = 97, and
// 3001 bytes give 58, since 57 reports carry only 2964 bytes. Zero bytes need zero reports.
uint32_t reports_for(size_t n) { return uint32_t((n + 51) / 52); }

// Fixture that keeps one virtual keyboard at a time and reopens the main window against it. Each
// test calls connect first, opens a page through one of the window's actions, drives its buttons,
// and then checks what reached the keyboard and which dialogs were shown.
class MaintPages : public window_test {
protected:
    // A window connected to a virtual keyboard of the kind, idle after its
    // read (a bootloader has none).
    Tmain_form& connect(uint32_t kind, uint16_t version = 0x0102,
                        const std::function<void(sim::virtual_keyboard&)>& prepare = {}) {
        // The old window is dropped before its keyboard leaves the transport, and the dialog
        // answers are reset, so a second connect in the same test starts from the same state as
        // the first.
        window_.reset();
        if (kb_) transport_->remove(kb_);
        dialogs_.messages.clear();
        // Confirmations default to Yes; a test that wants a refusal turns this off itself.
        dialogs_.answer_yes = true;
        // No backup first when an update or the bootloader is asked for.
        dialogs_.save_answer = save_choice::discard;
        // The prepare hook runs after the keyboard is added but before the window opens, so any
        // record it changes is what the window's first read receives.
        kb_ = add_keyboard(kind, "QVK Test", version);
        if (prepare) prepare(*kb_);
        Tmain_form& w = open_window();
        detect_and_probe();
        EXPECT_FALSE(w.connect_device(0));
        // A bootloader has no initial read, so only keyboard kinds also wait for that read to
        // finish.
        EXPECT_TRUE(wait_until([&] {
            return !w.is_busy() && (!is_keyboard_kind(kind) || w.initial_read_finished());
        }));
        // The battery request that ends a keyboard's read has been written.
        if (is_keyboard_kind(kind)) {
            EXPECT_TRUE(wait_until([&] { return received(cmd::read_battery); }));
        }
        EXPECT_TRUE(wait_until([&] { return !w.is_busy(); }));
        // Messages are cleared only once the window is idle again, so every later command check
        // sees only what the test itself caused.
        kb_->clear_messages();
        return w;
    }

    // Opens the firmware page through the window's action. The dynamic_cast yields null if the
    // page at c_kb_mgr is of another type, which the tests catch with ASSERT_TRUE.
    firmware_page* open_firmware(Tmain_form& w) {
        w.action(QStringLiteral("device_manager"))->trigger();
        return dynamic_cast<firmware_page*>(w.page(c_kb_mgr));
    }

    device_settings_page* open_settings(Tmain_form& w) {
        w.action(QStringLiteral("device_config"))->trigger();
        return dynamic_cast<device_settings_page*>(w.page(c_device_config));
    }

    // Writes the bytes into the fixture's folder under the given name and returns the path.
    // Opening WriteOnly replaces an earlier file of that name, which choose relies on since it
    // always uses one name.
    QString write_file(const QString& name, const bytes& data) {
        const QString path = QString::fromStdString(folder_.path()) + QStringLiteral("/") + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        return path;
    }

    // Chooses a file on the page as the user would.
    void choose(firmware_page* page, const bytes& file) {
        // The fixture's file dialog hands back this path, so Button7Click loads the file as if the
        // user had picked it.
        dialogs_.file_to_open = write_file(QStringLiteral("fw.qvk"), file);
        page->Button7Click();
    }

    // Commands the keyboard received since its messages were last cleared, in order. device_info
    // is left out, so the lists compare only the page's own commands.
    std::vector<uint8_t> commands_received() const {
        std::vector<uint8_t> out;
        for (const auto& m : kb_->messages())
            if (m.command != cmd::device_info) out.push_back(m.command);
        return out;
    }

    bool received(uint8_t command) const { return !kb_->messages_of(command).empty(); }

    // Waits until the keyboard, restarted, is listed again in the given kind.
    bool listed_again_as(Tmain_form& w, uint32_t kind) {
        // True once the old link is gone and the detector lists exactly one device, of the given
        // kind, with no probe under way and its name already read. Allows 10 seconds for the
        // restart.
        return wait_until(
            [&] {
                return !w.active_link() && w.detector() && w.detector()->count() == 1 &&
                       w.detector()->kind_of(0) == kind && !w.probe_link() && !w.device_name(0).isEmpty();
            },
            10s);
    }

    // The keyboard of the latest connect; the next connect removes it from the transport and
    // replaces it.
    std::shared_ptr<sim::virtual_keyboard> kb_;
};

// ---------------------------------------------------------------- firmware

TEST_F(MaintPages, FirmwareUpdateFromAUsbKeyboardLink) {
    // The keyboard runs 0x0102 and the file carries 0x0203, so choosing the file raises no
    // older-version question.
    Tmain_form& w = connect(kind_usb, 0x0102);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // Start stays off until a file is loaded. On a USB keyboard only the bootloader button is on;
    // keyboard mode and factory defaults are off.
    EXPECT_FALSE(page->start_button()->isEnabled());
    EXPECT_TRUE(page->bootloader_button()->isEnabled());
    EXPECT_FALSE(page->keyboard_mode_button()->isEnabled());
    EXPECT_FALSE(page->defaults_button()->isEnabled());

    const bytes file = firmware::make_keyboard_file(pattern(5000, 3), 0x0203);
    choose(page, file);
    // A good, newer file raises no dialog.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
    ASSERT_TRUE(page->start_button()->isEnabled());

    // The bar is read as it is set: once the image has arrived the keyboard
    // may already have restarted and taken the page with the link.
    int bar_maximum = -1;
    QProgressBar* bar = page->progress_bar();
    // Records the maximum at every value change instead of reading it once the transfer is over.
    QObject::connect(bar, &QProgressBar::valueChanged, [&bar_maximum, bar] { bar_maximum = bar->maximum(); });
    page->Button8Click();
    // Start turns off as soon as the update begins, before the keyboard has answered anything.
    EXPECT_FALSE(page->start_button()->isEnabled());
    // The image follows status 31 with the bar over its reports.
    ASSERT_TRUE(wait_until([&] { return received(cmd::firmware_image); }));
    // The maximum is the report count of the whole file, header included, not only its payload.
    EXPECT_EQ(bar_maximum, int(reports_for(file.size())));
    ASSERT_TRUE(listed_again_as(w, kind_usb));

    // 71, then the image when status 31 came, then 72 after status 32.
    const auto cmds = commands_received();
    ASSERT_EQ(cmds, (std::vector<uint8_t>{cmd::prepare_firmware, cmd::firmware_image, cmd::start_upgrade}));
    // The keyboard receives the file byte for byte, header included.
    EXPECT_EQ(kb_->messages_of(cmd::firmware_image)[0].data, file);
    // Two dialogs: the start confirmation and the notice that the file was saved, with no
    // older-version question between them.
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8("确认开始更新固件吗？"));
    EXPECT_TRUE(dialogs_.messages[1].startsWith(QString::fromUtf8("固件文件已经保存到键盘")));
    // After the restart the window reads the version the file carried.
    EXPECT_EQ(w.device_version(0), 0x0203);
}

TEST_F(MaintPages, FirmwareUpdateFromTheUsbBootloader) {
    // The keyboard runs 0x0102 and the file carries the older 0x0101.
    Tmain_form& w = connect(kind_usb_boot, 0x0102);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // On the USB bootloader the bootloader button is off, while keyboard mode and factory defaults
    // are on.
    EXPECT_FALSE(page->bootloader_button()->isEnabled());
    EXPECT_TRUE(page->keyboard_mode_button()->isEnabled());
    EXPECT_TRUE(page->defaults_button()->isEnabled());
    // An older file is not questioned on the USB bootloader.
    const bytes file = firmware::make_keyboard_file(pattern(4000, 5), 0x0101);
    choose(page, file);
    ASSERT_TRUE(page->start_button()->isEnabled());
    page->Button8Click();
    // Stored (32) -> 72 -> updated (5) -> 2: the keyboard starts its new firmware.
    ASSERT_TRUE(listed_again_as(w, kind_usb));
    // No prepare command goes out from the bootloader: the image comes first. start_keyboard
    // follows because the third dialog, answered Yes, asked to start the new firmware.
    EXPECT_EQ(commands_received(),
              (std::vector<uint8_t>{cmd::firmware_image, cmd::start_upgrade, cmd::start_keyboard}));
    EXPECT_EQ(kb_->messages_of(cmd::firmware_image)[0].data, file);
    // The version read after the restart is the file's older one.
    EXPECT_EQ(w.device_version(0), 0x0101);
    ASSERT_EQ(dialogs_.messages.size(), 3);
    EXPECT_EQ(dialogs_.messages[2], QString::fromUtf8("固件已经更新完成，是否启动新的固件？"));
}

TEST_F(MaintPages, FirmwareUpdateFromTheReceiverBootloader) {
    Tmain_form& w = connect(kind_rf_boot, 0x0102);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    const bytes payload = pattern(3001, 7);
    // The receiver file wraps the 3001-byte payload; only the payload is sent as the image.
    const bytes file = firmware::make_receiver_file(payload, 0x0300);
    choose(page, file);
    ASSERT_TRUE(page->start_button()->isEnabled());
    // Raw reports are cleared just before Start, so the wire check below sees only this update.
    kb_->clear_received();
    page->Button8Click();
    // Read right after Start. Here the bar spans the payload's reports, 58 for 3001 bytes, rather
    // than the whole file's.
    EXPECT_EQ(page->progress_bar()->maximum(), int(reports_for(payload.size())));
    ASSERT_TRUE(listed_again_as(w, kind_rf_receiver));

    // On the wire: one header report (command 14) and then ceil(L/52)
    // chunks of command 7.
    std::vector<uint8_t> wire;
    // The command byte is read from each raw report after its first byte.
    for (const auto& r : kb_->received()) wire.push_back(packet::command_of(&r[1]));
    // At least 1 + 58 = 59 reports; more follow for the upgrade and the keyboard start.
    ASSERT_GE(wire.size(), 1 + reports_for(payload.size()));
    EXPECT_EQ(wire[0], cmd::rf_firmware_header);
    EXPECT_EQ(size_t(std::count(wire.begin(), wire.end(), cmd::firmware_image)), reports_for(payload.size()));
    EXPECT_EQ(commands_received(), (std::vector<uint8_t>{cmd::rf_firmware_header, cmd::firmware_image,
                                                         cmd::start_upgrade, cmd::start_keyboard}));
    // The image holds only the payload, without the file's header.
    EXPECT_EQ(kb_->messages_of(cmd::firmware_image)[0].data, payload);
    const auto header = kb_->messages_of(cmd::rf_firmware_header)[0].data;
    // The header report's data begins with the file's bytes 32 to 47, sixteen bytes.
    EXPECT_TRUE(std::equal(file.begin() + 32, file.begin() + 48, header.begin()));
}

TEST_F(MaintPages, AnImageLongerThanTheSendQueueArrivesWhole) {
    Tmain_form& w = connect(kind_usb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // A payload of 300000 - 32 bytes. The assert below requires more than 4096 reports, that is a
    // file of more than 4096 * 52 = 212992 bytes.
    const bytes file = firmware::make_keyboard_file(pattern(300000 - 32, 9), 0x0200);
    ASSERT_GT(reports_for(file.size()), 4096u);
    choose(page, file);
    ASSERT_TRUE(page->start_button()->isEnabled());
    int highest = 0;
    // The window stays busy while the image is on its way: nothing else may
    // be sent between its chunks.
    int idle_during_transfer = 0;
    const int last = int(reports_for(file.size()));
    // highest tracks the largest bar value. The idle count leaves out the values 0, last - 1 and
    // last, where the window may be idle before the first chunk or around the final ones.
    QObject::connect(page->progress_bar(), &QProgressBar::valueChanged, [&](int v) {
        highest = std::max(highest, v);
        if (v > 0 && v < last - 1 && !w.is_busy()) ++idle_during_transfer;
    });
    page->Button8Click();
    // Waits until either the upgrade request arrives or the keyboard drops the link to restart,
    // allowing 30 seconds for the long transfer.
    ASSERT_TRUE(wait_until([&] { return received(cmd::start_upgrade) || !w.active_link(); }, 30s));
    const auto images = kb_->messages_of(cmd::firmware_image);
    // The image arrives as one message equal to the file, however many reports carried it.
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].data, file);
    // The bar followed the written reports of the whole image (the last
    // count may come after status 32 has hidden it).
    EXPECT_EQ(idle_during_transfer, 0);
    EXPECT_GE(highest, int(reports_for(file.size())) - 1);
    EXPECT_LE(highest, int(reports_for(file.size())));
}

TEST_F(MaintPages, EveryRefusedFileShowsItsTextTurnsStartOffAndSendsNothing) {
    // A keyboard file and a 2.4 GHz receiver file built from the same 900-byte payload. Both are
    // 0x0200, newer than the 0x0102 each case connects with.
    const bytes good = firmware::make_keyboard_file(pattern(900, 1), 0x0200);
    const bytes good_rf = firmware::make_receiver_file(pattern(900, 1), 0x0200);
    // Returns a copy of f with the byte at position at set to v. f is taken by value, so good
    // stays intact.
    auto with = [](bytes f, size_t at, uint8_t v) {
        f[at] = v;
        return f;
    };
    bytes longer = good;
    longer.push_back(0);
    bytes flipped = good;
    // Flips bit 4 of byte 500. The file keeps its length, and the case expects the
    // checksum-failure text.
    flipped[500] ^= 0x10;
    struct refusal {
        const char* what;
        uint32_t kind;
        bytes file;
        const char* text;
    };
    // Each case gives a link kind and a file that must be refused with exactly one dialog of the
    // given text. Setting byte 14 or 18 to 1 puts 256 or more into the field that starts one byte
    // earlier.
    const refusal cases[] = {
        {"keyboard file on the 2.4 GHz bootloader", kind_rf_boot, good, "未能识别的固件文件！"},
        {"2.4 GHz file on a USB keyboard", kind_usb, good_rf, "未能识别的固件文件！"},
        {"2.4 GHz file on the USB bootloader", kind_usb_boot, good_rf, "未能识别的固件文件！"},
        {"generator version", kind_usb, with(good, 1, 0x02), "固件文件生成器版本不匹配！"},
        {"one byte too long", kind_usb, longer, "固件文件已损坏！"},
        {"flipped payload byte", kind_ble, flipped, "固件文件校验失败！"},
        {"marker", kind_rf_receiver, with(good, 5, 0xFE), "固件文件已损坏！"},
        {"field 13 above 255", kind_usb, with(good, 14, 0x01), "固件文件已损坏！"},
        {"field 17 above 255", kind_usb, with(good, 18, 0x01), "固件文件已损坏！"},
        {"older version, not confirmed", kind_usb, firmware::make_keyboard_file(pattern(900, 1), 0x0101),
         "所选固件的版本，比当前正在运行的固件老!\r\n这可能会导致问题！仍然要更新吗？"},
    };
    for (const refusal& c : cases) {
        // SCOPED_TRACE adds the case name to every failure in this iteration.
        SCOPED_TRACE(c.what);
        // Each case reconnects, so every case starts with a new window and keyboard.
        Tmain_form& w = connect(c.kind, 0x0102);
        firmware_page* page = open_firmware(w);
        ASSERT_TRUE(page);
        // A valid file first: its start button must not outlive the refusal.
        choose(page, c.kind == kind_rf_boot ? good_rf : good);
        ASSERT_TRUE(page->start_button()->isEnabled());
        dialogs_.messages.clear();
        // No answers the older-version question, so that case also ends refused, with the question
        // as its only dialog.
        dialogs_.answer_yes = false;
        choose(page, c.file);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8(c.text));
        EXPECT_FALSE(page->start_button()->isEnabled());
        // Answers are Yes from here on, so any question Start asked would go ahead. An empty
        // command list then shows that Start itself sends nothing.
        dialogs_.answer_yes = true;
        page->Button8Click();
        // The predicate never holds, so this only runs the event loop for 50 ms, letting any stray
        // command reach the keyboard.
        wait_until([] { return false; }, 50ms);
        const auto cmds = commands_received();
        // On failure, prints the first command that arrived.
        EXPECT_TRUE(cmds.empty()) << "first command " << (cmds.empty() ? 0 : int(cmds[0]));
    }
}

TEST_F(MaintPages, AnOlderFileConfirmedIsStillCheckedAfterTheQuestion) {
    // The keyboard runs 0x0102 and the file carries 0x0101, so choosing it asks the older-version
    // question, which the connect default answers Yes.
    Tmain_form& w = connect(kind_usb, 0x0102);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    bytes older = firmware::make_keyboard_file(pattern(300, 2), 0x0101);
    choose(page, older);
    ASSERT_EQ(dialogs_.messages.size(), 1); // the question, answered Yes
    EXPECT_EQ(dialogs_.last_caption, QString::fromUtf8("危险的操作！"));
    EXPECT_TRUE(page->start_button()->isEnabled());
    dialogs_.messages.clear();
    older[18] = 1; // field 17 becomes 256
    choose(page, older);
    // The question comes again first and is answered Yes, and the checks that follow still refuse
    // the file. A confirmed question does not skip the checks.
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[1], QString::fromUtf8("固件文件已损坏！"));
    EXPECT_FALSE(page->start_button()->isEnabled());
}

TEST_F(MaintPages, ChoosingWhatIsNoFirmwareFileEndsInItsMessageAndKeepsNothing) {
    const bytes good = firmware::make_keyboard_file(pattern(900, 1), 0x0200);
    // Texts are indexed by each bad file's kind; each trailing note names the kind it belongs to.
    const char* const want[] = {
        "固件文件读取失败！",         // not a regular file
        "固件文件打开失败！",         // unreadable
        "不是固件文件 (.qvk)",        // empty
        "固件文件已损坏！",           // larger than the link can carry
    };
    Tmain_form& w = connect(kind_usb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // The bad files are made in the fixture folder against the size limit of a USB link, which the
    // oversize file exceeds.
    for (const bad_file& f : bad_files(folder_, "firmware", firmware::file_size_max_for(kind_usb))) {
        SCOPED_TRACE(f.what);
        // A valid file first: the refused one replaces it.
        choose(page, good);
        ASSERT_TRUE(page->file_loaded());
        dialogs_.messages.clear();
        // Points the dialog straight at the bad file, because choose would write a new file
        // instead.
        dialogs_.file_to_open = QString::fromStdString(f.path);
        page->Button7Click();
        // Exactly one dialog, carrying the text for that kind.
        EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8(want[int(f.kind)])});
        EXPECT_FALSE(page->file_loaded());
        EXPECT_FALSE(page->start_button()->isEnabled());
        // Start on a page without a file must send nothing; this is checked once after the loop.
        page->Button8Click();
    }
    wait_until([] { return false; }, 50ms);
    EXPECT_TRUE(commands_received().empty());
}

TEST_F(MaintPages, AMissingFileCannotBeOpened) {
    Tmain_form& w = connect(kind_usb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // No file of that name is ever written, so opening it fails.
    dialogs_.file_to_open = QString::fromStdString(folder_.path()) + QStringLiteral("/none.qvk");
    page->Button7Click();
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8("固件文件打开失败！"));
    EXPECT_FALSE(page->start_button()->isEnabled());
}

TEST_F(MaintPages, AnImageTheKeyboardDoesNotStoreMayBeSentAgain) {
    // The bootloader says nothing after the image, then finds it broken:
    // each time the file is kept and the update may be started again, and
    // the second try goes through.
    Tmain_form& w = connect(kind_usb_boot);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // A short wait for the keyboard's confirmation after the image, so the first attempt times out
    // quickly.
    page->set_confirmation_timeout(200);
    const bytes file = firmware::make_keyboard_file(pattern(3000, 9), 0x0200);
    choose(page, file);
    dialogs_.answer_yes = true;

    // The keyboard stays silent on maintenance status, so no confirmation follows the image.
    kb_->never_answer(cmd::maintenance_status);
    dialogs_.messages.clear();
    page->Button8Click();
    // When the wait runs out, Start turns on again.
    ASSERT_TRUE(wait_until([&] { return page->start_button()->isEnabled(); }));
    EXPECT_EQ(dialogs_.messages.back(),
              QString::fromUtf8("键盘没有确认收到固件，更新没有完成。请检查连接后重新开始更新。"));
    // The file stays loaded and the bar hidden, ready for another try.
    EXPECT_TRUE(page->file_loaded());
    EXPECT_TRUE(page->progress_bar()->isHidden());

    // A data error reported while the image is awaited (long before the
    // wait would end).
    page->set_confirmation_timeout(20000);
    // Faults are cleared and the silence set again for the second try.
    kb_->clear_faults();
    kb_->never_answer(cmd::maintenance_status);
    dialogs_.messages.clear();
    page->Button8Click();
    // Start off while the window is idle means the image has gone out and the page is waiting for
    // confirmation.
    ASSERT_TRUE(wait_until([&] { return !page->start_button()->isEnabled() && !w.is_busy(); }));
    kb_->clear_faults();
    // With the silence lifted, the keyboard reports a data error during the long wait. The page
    // ends the attempt without waiting out the timeout.
    kb_->notify_status(status::data_error);
    ASSERT_TRUE(wait_until([&] { return page->start_button()->isEnabled(); }));
    EXPECT_EQ(dialogs_.messages.back(), QString::fromUtf8("固件更新出现了数据错误！"));
    EXPECT_TRUE(page->file_loaded());

    // Third try, with no faults. Clearing the messages first means exactly one image is counted,
    // and the keyboard comes back as a USB keyboard.
    kb_->clear_messages();
    page->Button8Click();
    ASSERT_TRUE(listed_again_as(w, kind_usb));
    EXPECT_EQ(kb_->messages_of(cmd::firmware_image).size(), 1u);
    EXPECT_EQ(kb_->messages_of(cmd::firmware_image)[0].data, file);
}

TEST_F(MaintPages, ADamagedImageIsReportedAsADataError) {
    Tmain_form& w = connect(kind_usb_boot);
    // Opened only so the page is there to show statuses; the image below goes straight through the
    // window.
    ASSERT_TRUE(open_firmware(w));
    // An image damaged on its way (one payload byte flipped) reaches the
    // bootloader, which checks it and answers status 6.
    bytes bad = firmware::make_keyboard_file(pattern(2000, 4), 0x0200);
    // Flips the lowest bit of byte 100.
    bad[100] ^= 1;
    // The image goes out through the window's send_block, not through the page's file handling; 0
    // is the expected result.
    ASSERT_EQ(w.send_block(cmd::firmware_image, 0, bad.data(), uint32_t(bad.size()), 0, true), 0);
    ASSERT_TRUE(wait_until([&] { return !dialogs_.messages.isEmpty(); }));
    EXPECT_EQ(dialogs_.messages.back(), QString::fromUtf8("固件更新出现了数据错误！"));
    // Nothing was stored: an upgrade request finds no image.
    kb_->clear_messages();
    // The upgrade request comes after the refused image. Still one dialog after the pause means it
    // raised no further message.
    ASSERT_EQ(w.send_command(cmd::start_upgrade, 0, 0, 0, 0, true), 0);
    wait_until([] { return false; }, 50ms);
    EXPECT_EQ(dialogs_.messages.size(), 1);
}

TEST_F(MaintPages, ModeSwitchesAndFactoryDefaults) {
    Tmain_form& w = connect(kind_usb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    page->Button11Click(); // only on the USB bootloader
    page->Button10Click(); // only on a bootloader
    // Runs the event loop for 30 ms so any command from the two buttons would have arrived.
    wait_until([] { return false; }, 30ms);
    EXPECT_TRUE(commands_received().empty());
    // Button9 asks for the bootloader. The only command sent is start_bootloader, and the keyboard
    // comes back as a USB bootloader.
    page->Button9Click();
    ASSERT_TRUE(listed_again_as(w, kind_usb_boot));
    EXPECT_EQ(commands_received(), (std::vector<uint8_t>{cmd::start_bootloader}));

    // A fresh connect, this time to a USB bootloader.
    Tmain_form& b = connect(kind_usb_boot);
    page = open_firmware(b);
    ASSERT_TRUE(page);
    // The keyboard's stored name is changed, so the factory defaults can be seen restoring the
    // name it was created with.
    kb_->firmware().set_name("Renamed");
    page->Button11Click();
    // Status 3 asks to start keyboard mode; yes sends 2.
    ASSERT_TRUE(listed_again_as(b, kind_usb));
    EXPECT_EQ(commands_received(), (std::vector<uint8_t>{cmd::factory_defaults, cmd::start_keyboard}));
    ASSERT_EQ(dialogs_.messages.size(), 2);
    EXPECT_EQ(dialogs_.messages[0],
              QString::fromUtf8("这将恢复所有配置为出厂预置状态，存储区的数据将被覆盖（宏会被清空），请确认！"));
    EXPECT_EQ(dialogs_.messages[1], QString::fromUtf8("已经成功恢复默认值，是否启动键盘模式？"));
    // The name the window reads after the restart is the original, not "Renamed".
    EXPECT_EQ(b.device_name(0), QStringLiteral("QVK Test"));
}

TEST_F(MaintPages, StatusesWithTheirTexts) {
    Tmain_form& w = connect(kind_usb);
    ASSERT_TRUE(open_firmware(w));
    // Statuses 6, 7 and 8 each show their own text in one dialog.
    const std::pair<uint8_t, const char*> notices[] = {
        {6, "固件更新出现了数据错误！"}, {7, "硬件配置擦除完成！"}, {8, "备份区域已被清空！"}};
    for (const auto& [status, text] : notices) {
        dialogs_.messages.clear();
        kb_->notify_status(status);
        ASSERT_TRUE(wait_until([&] { return !dialogs_.messages.isEmpty(); }));
        EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8(text));
    }
    // Status 5 answered No sends nothing; status 4 hides the bar.
    dialogs_.answer_yes = false;
    dialogs_.messages.clear();
    // Status 5 asks a question, answered No here.
    kb_->notify_status(5);
    ASSERT_TRUE(wait_until([&] { return !dialogs_.messages.isEmpty(); }));
    firmware_page* page = dynamic_cast<firmware_page*>(w.page(c_kb_mgr));
    // The bar is shown by hand, so status 4 has something to hide.
    page->progress_bar()->show();
    kb_->notify_status(4);
    ASSERT_TRUE(wait_until([&] { return page->progress_bar()->isHidden(); }));
    // Neither status led to a command.
    EXPECT_TRUE(commands_received().empty());
}

// A device that keeps sending statuses must not stack messages on the window:
// one is open at a time, the newest that came meanwhile follows it, and a
// status repeated with nothing in between is shown once.
TEST_F(MaintPages, AFloodOfStatusesOpensOneMessageAtATime) {
    Tmain_form& w = connect(kind_usb);
    ASSERT_TRUE(open_firmware(w));
    // open counts the dialogs currently shown, and most_open keeps its peak. A second dialog
    // opened while one is shown would raise the peak to 2.
    int open = 0, most_open = 0;
    bool flooded = false;
    dialogs_.on_dialog = [&] { most_open = std::max(most_open, ++open); };
    // Runs while each dialog is shown. The first one floods the page with 61 statuses alternating
    // 8 and 7 and ending on 7, then keeps the dialog open for 500 ms so they all arrive meanwhile.
    dialogs_.while_shown = [&] {
        if (!flooded) {
            flooded = true;
            for (int i = 0; i < 60; ++i) kb_->notify_status(i % 2 ? 7 : 8);
            kb_->notify_status(7);
            QTest::qWait(500);
        }
        --open;
    };
    // Status 6 opens the first dialog, during which the flood comes.
    kb_->notify_status(6);
    // The second dialog is for the newest status of the flood, 7; the others are dropped.
    ASSERT_TRUE(wait_until([&] { return dialogs_.messages.size() >= 2; }));
    // The same status again and again, with nothing else on the link.
    for (int i = 0; i < 20; ++i) kb_->notify_status(7);
    QTest::qWait(300);
    // Never more than one dialog at a time.
    EXPECT_EQ(most_open, 1);
    // Only two dialogs: the 20 repeats of 7 right after a shown 7 are not shown again.
    EXPECT_EQ(dialogs_.messages,
              (QStringList{QString::fromUtf8("固件更新出现了数据错误！"), QString::fromUtf8("硬件配置擦除完成！")}));
    // Another status is shown again.
    kb_->notify_status(8);
    ASSERT_TRUE(wait_until([&] { return dialogs_.messages.size() == 3; }));
    EXPECT_EQ(dialogs_.messages.last(), QString::fromUtf8("备份区域已被清空！"));
}

// ---------------------------------------------------------------- device settings

TEST_F(MaintPages, SettingsShowTheKeyboardsValues) {
    // The hook edits the keyboard's scan and Bluetooth records before the window reads them.
    // 16-bit values are little-endian, so the bytes 0x2C, 0x01 make 0x012C = 300.
    Tmain_form& x = connect(kind_usb, 0x0102, [](sim::virtual_keyboard& kb) {
        auto scan = kb.record(cmd::read_scan_params);
        scan[1] = 200; // debounce 200 is not offered: 16
        scan[2] = 0;
        scan[5] = 0x2C; // hold-key 300
        scan[6] = 0x01;
        scan[7] = 0; // sleep 0: 2
        scan[8] = 0;
        // set_record stores the edited record back into the keyboard.
        kb.set_record(cmd::read_scan_params, 0, scan);
        // Values the Bluetooth boxes do not offer: slot 9, 1 dBm, 60 minutes.
        auto ble = kb.record(cmd::read_ble_params);
        ble[136] = 9;
        ble[145] = 1;
        ble[146] = 1;
        // 3600 seconds, the 60 minutes named above.
        packet::write_u16(&ble[147], 3600);
        kb.set_record(cmd::read_ble_params, 0, ble);
    });
    device_settings_page* page = open_settings(x);
    ASSERT_TRUE(page);
    // 200 is not among the offered debounce values, so the box shows 16.
    EXPECT_EQ(page->debounce_box()->currentText(), QStringLiteral("16"));
    // The box shows the fallback; the record keeps what was read, and
    // reading it is no unsaved edit.
    EXPECT_EQ(packet::read_u16(&x.records().scan_params[1]), 200);
    EXPECT_EQ(page->hold_trigger_box()->currentText(), QStringLiteral("300"));
    EXPECT_EQ(page->sleep_box()->text(), QStringLiteral("2"));
    EXPECT_EQ(page->name_box()->text(), QStringLiteral("QVK Test"));
    // 0, 2 and 5 are what the boxes show for slot 9, power byte 1 and 3600 seconds.
    EXPECT_EQ(page->ble_slot_box()->currentText(), QStringLiteral("0"));
    EXPECT_EQ(page->ble_power_box()->currentText(), QStringLiteral("2"));
    EXPECT_EQ(page->ble_sleep_box()->currentText(), QStringLiteral("5"));
    // The records keep the raw bytes that were read.
    EXPECT_EQ(x.records().ble_params[136], 9);
    EXPECT_EQ(x.records().ble_params[145], 1);
    EXPECT_EQ(packet::read_u16(&x.records().ble_params[147]), 3600);
    EXPECT_TRUE(x.records().unsaved().empty());
    // Eight MAC entries of 17 bytes each. An entry's own address sits at bytes 1 to 6 and the host
    // address at bytes 11 to 16. Both boxes show their bytes from last to first, joined by dashes.
    const auto ble = kb_->record(cmd::read_ble_params);
    for (unsigned k = 0; k < 8; ++k) {
        const uint8_t* e = &ble[k * 17];
        EXPECT_EQ(page->mac_box(k)->text(), QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", e[6], e[5], e[4], e[3],
                                                              e[2], e[1]));
        EXPECT_EQ(page->host_mac_box(k)->text(), QString::asprintf("%02X-%02X-%02X-%02X-%02X-%02X", e[16], e[15],
                                                                   e[14], e[13], e[12], e[11]));
    }
    // Opening the page reads the trigger mode.
    EXPECT_TRUE(wait_until([&] { return received(cmd::read_trigger_mode); }));
}

TEST_F(MaintPages, EachControlSendsItsReport) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // last waits for a command and returns its newest message. If none came, it returns an empty
    // message, so a failed wait is reported instead of indexing an empty list.
    auto last = [&](uint8_t c) {
        EXPECT_TRUE(wait_until([&] { return received(c); }));
        const auto m = kb_->messages_of(c);
        return m.empty() ? sim::host_message{} : m.back();
    };
    // idle waits until the window has finished the previous write before the next control is used.
    auto idle = [&] { EXPECT_TRUE(wait_until([&] { return !w.is_busy(); })); };

    // Item 9 of the debounce box is 10.
    page->debounce_box()->setCurrentIndex(9); // "10"
    page->hold_trigger_box()->setCurrentText(QStringLiteral("300"));
    page->multi_tap_box()->setCurrentText(QStringLiteral("450"));
    page->sleep_box()->setText(QStringLiteral("45"));
    // The debounce button sends every field but the sleep time, which only
    // its own button takes from the box.
    QTest::mouseClick(page->root()->findChild<QPushButton*>(QStringLiteral("dev_cfg_set_keyscan_matrix_cfg")),
                      Qt::LeftButton);
    auto m = last(cmd::write_scan_params);
    ASSERT_GE(m.data.size(), 9u);
    // The scan report holds 16-bit values: debounce at byte 1, multi-tap at 3, hold-key at 5 and
    // sleep time at 7.
    EXPECT_EQ(packet::read_u16(&m.data[1]), 10);
    EXPECT_EQ(packet::read_u16(&m.data[3]), 450);
    EXPECT_EQ(packet::read_u16(&m.data[5]), 300);
    EXPECT_EQ(packet::read_u16(&m.data[7]), 10); // the keyboard's own value
    idle();
    kb_->clear_messages();
    // scan_apply(3) sends the report again, now with the box's sleep time of 45.
    page->scan_apply(3);
    m = last(cmd::write_scan_params);
    EXPECT_EQ(packet::read_u16(&m.data[7]), 45);
    idle();

    // Trigger mode item 1 is sent as data byte 1.
    page->trigger_mode_box()->setCurrentIndex(1);
    page->trigger_mode_apply();
    m = last(cmd::write_trigger_mode);
    EXPECT_EQ(m.data[0], 1);
    idle();

    // Slot item 3 is sent as sub 3.
    page->ble_slot_box()->setCurrentIndex(3);
    page->ble_slot_apply(); // no question over USB
    EXPECT_EQ(last(cmd::set_ble_slot).sub, 3u);
    idle();

    struct sleep_case {
        int item;
        uint32_t sub;
        uint16_t seconds;
    };
    // Each case picks a sleep item and expects a sub and a number of seconds. Item 0 gives sub 0
    // with 300 s, item 30 gives sub 1 with 1800 s, and item 5 gives sub 1 with 300 s.
    for (const sleep_case c : {sleep_case{0, 0, 300}, sleep_case{30, 1, 1800}, sleep_case{5, 1, 300}}) {
        kb_->clear_messages();
        page->ble_sleep_box()->setCurrentIndex(c.item);
        page->ble_sleep_apply();
        m = last(cmd::set_ble_sleep);
        EXPECT_EQ(m.sub, c.sub);
        EXPECT_EQ(m.value16, c.seconds);
        idle();
    }
    // Power items map to sub bytes. Items 0 and 1 send 0xF8 and 0xFC, which are -8 and -4 as
    // signed bytes; item 2 sends 0 and item 9 sends 8.
    const std::pair<int, uint8_t> powers[] = {{0, 0xF8}, {1, 0xFC}, {2, 0}, {9, 8}};
    for (const auto& [item, sub] : powers) {
        kb_->clear_messages();
        page->ble_power_box()->setCurrentIndex(item);
        page->ble_power_apply();
        EXPECT_EQ(last(cmd::set_ble_power).sub, sub);
        idle();
    }
    // No control raised a dialog.
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(MaintPages, RefusedValuesSendNothing) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    kb_->clear_messages();
    // Twelve Han characters, which the length rule counts as 24, so one more counts as 26.
    const std::string han12 = [] {
        std::string s;
        for (int i = 0; i < 12; ++i) s += "键";
        return s;
    }();
    struct name_case {
        std::string name;
        const char* text; // null: sent
    };
    // Each name is refused with one dialog. 25 letters give length 25, thirteen Han characters
    // give length 26, and the empty name gets the too-short text.
    const name_case names[] = {
        {std::string(25, 'n'), "设备名字过长！请缩减在24个字符内，当前长度：25"},
        {han12 + "键", "设备名字过长！请缩减在24个字符内，当前长度：26"},
        {"", "设备名字过短！请设置字符数量在1-24个字符之间！"},
    };
    for (const name_case& c : names) {
        SCOPED_TRACE(c.name);
        dialogs_.messages.clear();
        page->name_box()->setText(QString::fromStdString(c.name));
        page->name_apply();
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8(c.text));
    }
    // Sleep times 0, 61 and 600 fall outside 1 to 60 and are refused.
    for (const char* sleep : {"0", "61", "600"}) {
        dialogs_.messages.clear();
        page->sleep_box()->setText(QString::fromLatin1(sleep));
        page->scan_apply(3);
        ASSERT_EQ(dialogs_.messages.size(), 1);
        EXPECT_EQ(dialogs_.messages[0], QString::fromUtf8("主控休眠时间设置错误！设置范围在1-60秒之间。"));
    }
    // After 30 ms nothing has reached the keyboard, and the stored sleep time is still the
    // keyboard's 10.
    wait_until([] { return false; }, 30ms);
    EXPECT_TRUE(kb_->messages().empty());
    EXPECT_EQ(packet::read_u16(&w.records().scan_params[7]), 10);
}

TEST_F(MaintPages, NamesUpToTwentyFourBytesAreSentAndRenameTheDevice) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    std::string han12;
    for (int i = 0; i < 12; ++i) han12 += "键";
    // 24 ASCII letters and twelve Han characters both fit the rule.
    for (const std::string& name : {std::string(24, 'a'), han12}) {
        SCOPED_TRACE(name);
        // Waits for the window to be idle, so the previous name write has finished before the next
        // one.
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        kb_->clear_messages();
        page->name_box()->setText(QString::fromStdString(name));
        page->name_apply();
        ASSERT_TRUE(wait_until([&] { return received(cmd::write_name); }));
        const auto m = kb_->messages_of(cmd::write_name).back();
        // Byte 24 of the name data is a zero. Byte 23 holds 'a' for the 24 letters and 0xFC for
        // the Han name.
        EXPECT_EQ(m.data[24], 0);
        EXPECT_EQ(m.data[23], name.size() == 24 ? 'a' : 0xFC);
        // The keyboard stores the name, the window lists it, and the title shows it.
        EXPECT_EQ(kb_->name(), name);
        EXPECT_EQ(w.device_name(0), QString::fromStdString(name));
        EXPECT_TRUE(w.windowTitle().contains(QString::fromStdString(name)));
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(MaintPages, TheMacDialogStoresTheAddressAndSubmitSendsTheTable) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // Submit stays off until an address has been edited.
    EXPECT_FALSE(page->mac_submit_button()->isEnabled());
    bool answered = false;
    // The dialog is modal and mac_double_click waits inside it, so the answer is queued on the
    // event loop and runs once the dialog is shown.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Tdev_cfg_modify_mac_addr*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // The title names the entry whose box was double-clicked, 2.
        EXPECT_EQ(d->windowTitle(), QString::fromUtf8("修改链接[2]的MAC地址"));
        const char* typed[6] = {"BC", "9A", "78", "56", "34", "12"}; // ed0 .. ed5
        for (unsigned i = 0; i < 6; ++i) d->byte_edit(i)->setText(QString::fromLatin1(typed[i]));
        answered = true;
        // Button1Click accepts the dialog, so mac_double_click returns.
        d->Button1Click();
    });
    page->mac_double_click(2);
    ASSERT_TRUE(answered);
    // The box shows ed5 first, and ed5's 12 comes back as D2 (0x12 | 0xC0).
    EXPECT_EQ(page->mac_box(2)->text(), QStringLiteral("D2-34-56-78-9A-BC"));
    ASSERT_TRUE(page->mac_submit_button()->isEnabled());
    page->mac_submit();
    ASSERT_TRUE(wait_until([&] { return received(cmd::write_mac_table); }));
    const auto m = kb_->messages_of(cmd::write_mac_table).back();
    // The table is 8 entries of 17 bytes. Entry 2's address starts at byte 2*17 + 1 = 35, stored
    // from ed0 to ed5.
    ASSERT_EQ(m.data.size(), 136u);
    const bytes want = {0xBC, 0x9A, 0x78, 0x56, 0x34, 0xD2};
    EXPECT_TRUE(std::equal(want.begin(), want.end(), m.data.begin() + 2 * 17 + 1));

    // A cleared box stores C0; cancelling stores nothing.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Tdev_cfg_modify_mac_addr*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->byte_edit(0)->clear();
        d->Button1Click();
    });
    page->mac_double_click(2);
    // A cleared ed0 shows as C0 in the last place.
    EXPECT_EQ(page->mac_box(2)->text(), QStringLiteral("D2-34-56-78-9A-C0"));
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Tdev_cfg_modify_mac_addr*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->byte_edit(3)->setText(QStringLiteral("00"));
        d->cancel_button()->click();
    });
    page->mac_double_click(2);
    // The cancelled edit of ed3 is not kept.
    EXPECT_EQ(page->mac_box(2)->text(), QStringLiteral("D2-34-56-78-9A-C0"));
}

// An edited address is an unsaved edit: a skin change that reconnects asks
// first; discarded, the table is the keyboard's again and Submit no longer
// offers to send it.
TEST_F(MaintPages, AnEditedAddressIsNotOfferedAfterTheSkinChangeReconnects) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    // The page's own read on opening has gone: a busy window keeps its skin.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // The box text before the edit, compared after the reconnection.
    const QString before = page->mac_box(2)->text();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Tdev_cfg_modify_mac_addr*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        d->byte_edit(0)->setText(QStringLiteral("11"));
        d->Button1Click();
    });
    page->mac_double_click(2);
    // The edit turns Submit on, so the window now holds an unsaved edit.
    ASSERT_TRUE(page->mac_submit_button()->isEnabled());
    dialogs_.save_answer = save_choice::discard;
    // Changing the skin reconnects. With an unsaved edit the window asks first, and discard lets
    // it go ahead, dropping the link at once.
    w.skin_combo()->setCurrentIndex(3);
    EXPECT_EQ(dialogs_.save_questions.size(), 1);
    ASSERT_EQ(w.active_link(), nullptr);
    // Waits for the new link, its initial read and the pages' own reads to end.
    ASSERT_TRUE(wait_until([&] { return w.active_link() && w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    ASSERT_EQ(w.page(c_device_config), page); // the page outlives the reconnection
    // The table shows the keyboard's address again and Submit is off.
    EXPECT_EQ(page->mac_box(2)->text(), before);
    EXPECT_FALSE(page->mac_submit_button()->isEnabled());
}

TEST_F(MaintPages, TheMacDialogTakesHexDigitsOnlyAndMovesToTheNextBox) {
    Tmain_form& w = connect(kind_usb);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    QString typed_left, typed_last;
    bool moved = false, wrapped = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Tdev_cfg_modify_mac_addr*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        // ed5 is the leftmost box.
        QLineEdit* left = d->byte_edit(5);
        left->clear();
        left->setFocus();
        // g, - and z are dropped. After two hex digits, focus moves on to ed4.
        QTest::keyClicks(left, QStringLiteral("g1-z2"));
        typed_left = left->text();
        moved = d->focusWidget() == d->byte_edit(4);
        QLineEdit* last = d->byte_edit(0);
        last->clear();
        last->setFocus();
        // Lower and upper case hex are both kept as typed. Filling the rightmost box wraps focus
        // round to ed5.
        QTest::keyClicks(last, QStringLiteral("aF"));
        typed_last = last->text();
        wrapped = d->focusWidget() == d->byte_edit(5);
        d->cancel_button()->click();
    });
    // Double-clicking entry 0 opens the dialog in which the queued lambda runs.
    page->mac_double_click(0);
    EXPECT_EQ(typed_left, QStringLiteral("12"));
    EXPECT_EQ(typed_last, QStringLiteral("aF"));
    EXPECT_TRUE(moved);
    EXPECT_TRUE(wrapped);
}

TEST_F(MaintPages, RulesByLinkKind) {
    // Bluetooth LE: the MAC table is read-only, the slot change asks first.
    Tmain_form& w = connect(kind_ble);
    device_settings_page* page = open_settings(w);
    ASSERT_TRUE(page);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    // On Bluetooth the table boxes and Submit are off, while the slot and name controls stay on.
    EXPECT_FALSE(page->mac_box(0)->isEnabled());
    EXPECT_FALSE(page->mac_submit_button()->isEnabled());
    EXPECT_TRUE(page->ble_slot_box()->isEnabled());
    EXPECT_TRUE(page->name_box()->isEnabled());
    kb_->clear_messages();
    // No to the slot warning sends nothing; the one dialog is the warning.
    dialogs_.answer_yes = false;
    page->ble_slot_apply();
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_EQ(dialogs_.last_caption, QString::fromUtf8("警告"));
    dialogs_.answer_yes = true;
    // Yes sends the slot change exactly once.
    page->ble_slot_apply();
    ASSERT_TRUE(wait_until([&] { return received(cmd::set_ble_slot); }));
    EXPECT_EQ(kb_->messages_of(cmd::set_ble_slot).size(), 1u);
    page->mac_submit(); // never over Bluetooth
    wait_until([] { return false; }, 30ms);
    EXPECT_FALSE(received(cmd::write_mac_table));

    // USB bootloader: every control off, nothing read.
    Tmain_form& b = connect(kind_usb_boot);
    page = open_settings(b);
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->name_box()->isEnabled());
    EXPECT_FALSE(page->debounce_box()->isEnabled());
    EXPECT_FALSE(page->ble_power_box()->isEnabled());
    EXPECT_FALSE(page->mac_box(3)->isEnabled());
    wait_until([] { return false; }, 30ms);
    // Opening the page on a bootloader reads nothing.
    EXPECT_TRUE(commands_received().empty());

    // Without Bluetooth support the Bluetooth buttons do nothing.
    Tmain_form& u = connect(kind_usb);
    // ble_support is cleared before the page opens, as if the keyboard reported no Bluetooth.
    u.records().ble_support = 0;
    page = open_settings(u);
    ASSERT_TRUE(wait_until([&] { return !u.is_busy(); }));
    kb_->clear_messages();
    page->ble_slot_apply();
    page->ble_sleep_apply();
    page->ble_power_apply();
    // A double click on a MAC box opens no dialog either: nothing is sent and nothing is shown.
    page->mac_double_click(0);
    wait_until([] { return false; }, 30ms);
    EXPECT_TRUE(commands_received().empty());
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

} // namespace
} // namespace qvk::testing
