// Backing up and restoring the whole keyboard from the firmware page of the
// real window, against the virtual keyboard: the job's replies stay out of
// the tool's copy, a restore leaves the tool showing what the keyboard
// holds, a damaged backup sends nothing, and a backup made before the
// bootloader is offered back when the keyboard returns.

#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include "maint/firmware_page.h"
#include "link/device_lock.h"
#include "link/link_kind.h"
#include "maint/backup_file.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using namespace std::chrono_literals;

class BackupWindow : public window_test {
protected:
    // Points the data directory into the test folder. The automatic backup made before the
    // bootloader then lands under `data/qvk-tools/backups` there.
    void SetUp() override {
        window_test::SetUp();
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(folder_.file("data")));
    }
    // The variable is unset before the base teardown so it does not leak into later tests.
    void TearDown() override {
        qunsetenv("XDG_DATA_HOME");
        window_test::TearDown();
    }

    // Returns `nullptr` if the manager card holds some other page type; callers assert on that.
    firmware_page* open_firmware(Tmain_form& w) {
        w.action(QStringLiteral("device_manager"))->trigger();
        return dynamic_cast<firmware_page*>(w.page(c_kb_mgr));
    }

    // Every record a backup keeps, as the keyboard holds it now.
    std::vector<std::vector<uint8_t>> held(sim::virtual_keyboard& kb) const {
        std::vector<std::vector<uint8_t>> out;
        for (const record_ref r : backup::records_to_keep(true))
            out.push_back(kb.record(backup::read_command(r), backup::read_sub(r)));
        return out;
    }

    // Records the window has not read after connecting, changed on the keyboard.
    static void change_unread_records(sim::virtual_keyboard& kb) {
        // Flips bits in four records that the window does not read on connect. Only a backup that
        // really reads the keyboard can then match. XOR with 0x5A changes byte 20 whatever it
        // held.
        for (auto [command, sub] : {std::pair{cmd::read_flayer, 2u}, {cmd::read_tlayer, 3u}, {cmd::read_macro, 7u},
                                    {cmd::read_custom_picture, 5u}}) {
            std::vector<uint8_t> r = kb.record(command, sub);
            r[20] ^= 0x5A;
            ASSERT_TRUE(kb.set_record(command, sub, r));
        }
    }
};

TEST_F(BackupWindow, BackUpAndRestoreFromTheFirmwarePage) {
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tmain_form& w = open_and_read(kb);
    change_unread_records(*kb);
    const auto before = held(*kb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);

    dialogs_.file_to_save = QString::fromStdString(folder_.file("kb.qvkbak"));
    page->backup_button()->click();
    // Right after the click the job is running and marks the window busy. Both flags must drop
    // once it ends.
    EXPECT_TRUE(w.job_running());
    EXPECT_TRUE(w.is_task_busy());
    ASSERT_TRUE(wait_until([&] { return !w.job_running(); }, 20s));
    EXPECT_FALSE(w.is_task_busy());
    ASSERT_FALSE(dialogs_.messages.isEmpty());
    // The closing message names the file that was written.
    EXPECT_TRUE(dialogs_.messages.back().contains(dialogs_.file_to_save)) << dialogs_.messages.back().toStdString();
    const backup::load_result saved = backup::load(folder_.file("kb.qvkbak"));
    ASSERT_EQ(saved.error, backup::load_error::none) << saved.reason;
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(saved.backup.records[i].bytes, before[i]) << i;
    // What the backup read stayed out of the tool's copy.
    EXPECT_FALSE(w.records().sources.received(record_ref::flayer(2)));

    kb->firmware().restore_factory();
    ASSERT_NE(held(*kb), before);
    dialogs_.file_to_open = dialogs_.file_to_save;
    dialogs_.answer_yes = true;
    dialogs_.messages.clear();
    page->restore_button()->click();
    ASSERT_TRUE(wait_until([&] { return !w.job_running(); }, 30s));
    EXPECT_EQ(held(*kb), before);
    // Exactly two messages appear: the confirmation question and the report, which states the 154
    // records.
    ASSERT_EQ(dialogs_.messages.size(), 2); // the question, then the report
    EXPECT_TRUE(dialogs_.messages.back().contains(QStringLiteral("154"))) << dialogs_.messages.back().toStdString();
    EXPECT_TRUE(page->job_progress_bar()->isHidden());
    // The tool now shows what the keyboard holds, with nothing unsaved.
    EXPECT_TRUE(same_bytes(w.records().flayers[2], before[1 + 2]));
    EXPECT_TRUE(w.records().sources.received(record_ref::flayer(2)));
    EXPECT_TRUE(w.records().unsaved().empty());
}

TEST_F(BackupWindow, ACancelledBackupWritesNoFileAndFreesTheWindow) {
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tmain_form& w = open_and_read(kb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    dialogs_.file_to_save = QString::fromStdString(folder_.file("kb.qvkbak"));
    page->backup_button()->click();
    // While the job runs, the cancel button is shown and the backup button is disabled. Both go
    // back once the job ends.
    EXPECT_FALSE(page->job_cancel_button()->isHidden());
    EXPECT_FALSE(page->backup_button()->isEnabled());
    page->job_cancel_button()->click();
    ASSERT_TRUE(wait_until([&] { return !w.job_running(); }, 20s));
    EXPECT_FALSE(w.is_task_busy());
    ASSERT_FALSE(dialogs_.messages.isEmpty());
    EXPECT_EQ(dialogs_.messages.back(), QStringLiteral("备份已取消。"));
    EXPECT_FALSE(std::filesystem::exists(folder_.file("kb.qvkbak")));
    EXPECT_TRUE(page->backup_button()->isEnabled());
    EXPECT_TRUE(page->job_cancel_button()->isHidden());
}

TEST_F(BackupWindow, ABrokenBackupIsRefusedBeforeAnythingIsSent) {
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tmain_form& w = open_and_read(kb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    backup::contents c;
    c.keyboard = {"QVK Test", 0x0102, 21, 6};
    c.records.push_back({record_ref::flayer(1), std::vector<uint8_t>(record_size::flayer, 7)});
    std::vector<uint8_t> bytes = backup::encode(c);
    // Flips one bit near the end of the encoded file so the load refuses it.
    bytes[bytes.size() - 100] ^= 0x04;
    dialogs_.file_to_open = QString::fromStdString(folder_.write("bad.qvkbak", std::string(bytes.begin(), bytes.end())));
    // Waits for the window's own traffic to end before clearing the counter. Otherwise earlier
    // requests would be counted as sent by the restore.
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    kb->clear_received();
    page->restore_button()->click();
    ASSERT_FALSE(dialogs_.messages.isEmpty());
    EXPECT_TRUE(dialogs_.messages.back().contains(QStringLiteral("已损坏"))) << dialogs_.messages.back().toStdString();
    EXPECT_FALSE(w.job_running());
    // Gives any stray request time to reach the keyboard before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(kb->received_count(), 0u);
}

// Switching to the bootloader (where the factory defaults are restored)
// offers a backup first; when the same keyboard is back and read, the tool
// offers to restore it.
TEST_F(BackupWindow, ABackupBeforeTheBootloaderIsOfferedBackWhenTheKeyboardReturns) {
    std::shared_ptr<sim::virtual_keyboard> kb;
    Tmain_form& w = open_and_read(kb);
    // A short pause makes the keyboard's restart observable as a separate step.
    kb->set_restart_pause(20ms);
    change_unread_records(*kb);
    const auto before = held(*kb);
    firmware_page* page = open_firmware(w);
    ASSERT_TRUE(page);
    // The save question that comes before the bootloader switch is answered with the backup
    // choice.
    dialogs_.save_answer = save_choice::save_all; // "备份"
    page->bootloader_button()->click();
    ASSERT_TRUE(wait_until([&] { return kb->kind() == kind_usb_boot; }, 20s));
    const QDir folder(QString::fromStdString(folder_.file("data/qvk-tools/backups")));
    // Exactly one backup file must have been written into the data folder set in `SetUp`.
    ASSERT_EQ(folder.entryList(QDir::Files).size(), 1) << folder.path().toStdString();

    // The factory records, and the keyboard back in keyboard mode.
    kb->firmware().restore_factory();
    kb->restart_as(kind_usb);
    // The window must drop its link to the restarting keyboard before the keyboard is detected
    // again.
    ASSERT_TRUE(wait_until([&] { return !w.active_link(); }));
    ASSERT_TRUE(wait_until([&] { return kb->plugged(); }));
    dialogs_.messages.clear();
    // Accepts the offer to restore the saved backup.
    dialogs_.answer_yes = true;
    detect_and_probe();
    // A false return means the link opened; the lock test below shows a refused connection
    // returning true. The restore job is then expected to start on its own and run to its end.
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.job_running(); }, 10s));
    ASSERT_TRUE(wait_until([&] { return !w.job_running(); }, 30s));
    EXPECT_EQ(held(*kb), before);
    ASSERT_FALSE(dialogs_.messages.isEmpty());
    // The first message names the returning keyboard.
    EXPECT_TRUE(dialogs_.messages.front().contains(QStringLiteral("QVK Test")));
    EXPECT_EQ(dialogs_.messages.back(), QStringLiteral("备份已恢复到键盘。"));
}

// A virtual keyboard shown under a path like a real device's, which other
// programs could open too.
class device_path_transport final : public hid_transport {
public:
    // Enumerates through the inner transport but shows every interface under the one fixed path,
    // remembering the last real path seen. `open` ignores its argument and opens that remembered
    // path, so it fits a single keyboard on the inner transport.
    device_path_transport(std::shared_ptr<sim::virtual_transport> inner, std::string path)
        : inner_(std::move(inner)), path_(std::move(path)) {}
    std::vector<hid_interface_info> enumerate() override {
        std::vector<hid_interface_info> list = inner_->enumerate();
        for (hid_interface_info& i : list) {
            real_ = i.open_path;
            i.open_path = path_;
        }
        return list;
    }
    // Only the fixed device path belongs to this transport.
    bool owns(const std::string& p) const override { return p == path_; }
    std::unique_ptr<hid_device_handle> open(const std::string&) override { return inner_->open(real_); }

private:
    std::shared_ptr<sim::virtual_transport> inner_;
    std::string path_, real_;
};

TEST_F(BackupWindow, AKeyboardAnotherProgramHoldsIsNotConnectedAndTheWindowHoldsItsOwn) {
    // The lock files go into a runtime folder inside the test folder.
    const std::string runtime = folder_.file("run");
    std::filesystem::create_directories(runtime);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
    const std::string path = "/dev/hidraw-qvk-test";
    auto kb = std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK Test", 0x0102);
    kb->set_report_interval(0us);
    auto hidden = std::make_shared<sim::virtual_transport>();
    hidden->add(kb);
    bus_ = std::make_shared<device_bus>();
    bus_->add(std::make_shared<device_path_transport>(hidden, path));
    {
        // A lock taken here stands for another program holding the device. It is released at the
        // end of this block.
        std::optional<device_lock> other = device_lock::take(path);
        ASSERT_TRUE(other);
        Tmain_form& w = open_window();
        detect_and_probe();
        // The connection is refused: no link opens, and the first message names the holding
        // process.
        EXPECT_TRUE(w.connect_device(0));
        EXPECT_FALSE(w.active_link());
        ASSERT_FALSE(dialogs_.messages.isEmpty());
        EXPECT_TRUE(dialogs_.messages.front().contains(QString::number(::getpid())))
            << dialogs_.messages.front().toStdString();
    }
    // The same window is reused once the other lock has been released.
    Tmain_form& w = *window_;
    EXPECT_FALSE(w.connect_device(0));
    device_lock::refusal why;
    // While connected, the window holds the device's lock itself, so another taker is refused.
    // Disconnecting releases it.
    EXPECT_FALSE(device_lock::take(path, &why));
    EXPECT_TRUE(why.in_use);
    w.disconnect_device();
    EXPECT_TRUE(device_lock::take(path));
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace qvk::testing
