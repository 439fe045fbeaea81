// Whole-keyboard backups: the file, the backup and restore jobs against the
// virtual keyboard through a real link, and the per-device lock.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

#include "common/kb_layout.h"
#include "lighting/led_state.h"
#include "link/device_lock.h"
#include "link/hidconnect.h"
#include "link/link_kind.h"
#include "maint/backup_file.h"
#include "maint/keyboard_jobs.h"
#include "maint/link_job_runner.h"
#include "sim/virtual_keyboard.h"
#include "temp_dir.h"

using namespace std::chrono_literals;

namespace qvk {
namespace {

using testing::temp_dir;
using backup::restore_job;

// A backup of every record, each filled with its own pattern.
backup::contents patterned_backup() {
    // Builds a backup with one entry for each record that `records_to_keep(true)` lists, in that
    // order. Each entry is sized by `size_of` and filled with pseudo-random bytes, so a record
    // that is swapped, shifted or cut on the way through the file shows up as a mismatch.
    backup::contents c;
    c.keyboard = {"QVK Test 87", 0x0203, 17, 6};
    // The fixed seed makes the patterns the same on every run, so a failing byte is at the same
    // place each time.
    std::mt19937 rng(7);
    for (const record_ref r : backup::records_to_keep(true)) {
        std::vector<uint8_t> b(backup::size_of(r.kind));
        // The cast keeps only the low 8 bits of each 32-bit draw.
        for (uint8_t& x : b) x = uint8_t(rng());
        c.records.push_back({r, b});
    }
    return c;
}

// Compares the keyboard facts field by field and then the records pairwise in order. The size is
// asserted first so the loop never indexes past the shorter list.
void expect_same(const backup::contents& a, const backup::contents& b) {
    EXPECT_EQ(a.keyboard.name, b.keyboard.name);
    EXPECT_EQ(a.keyboard.firmware_version, b.keyboard.firmware_version);
    EXPECT_EQ(a.keyboard.columns, b.keyboard.columns);
    EXPECT_EQ(a.keyboard.rows, b.keyboard.rows);
    ASSERT_EQ(a.records.size(), b.records.size());
    for (size_t i = 0; i < a.records.size(); ++i) {
        // The record's label is attached to any failure inside this iteration, so a mismatch names
        // the record rather than an index.
        SCOPED_TRACE(backup::record_label(a.records[i].ref));
        EXPECT_EQ(a.records[i].ref, b.records[i].ref);
        EXPECT_EQ(a.records[i].bytes, b.records[i].bytes);
    }
}

TEST(BackupFile, EveryRecordAndTheKeyboardComeBackFromTheFile) {
    temp_dir dir;
    const backup::contents c = patterned_backup();
    // The kept list adds up to 154 records, the same count the window's restore report shows.
    ASSERT_EQ(c.records.size(), 1u + 8 + 8 + 100 + 1 + 32 + 1 + 1 + 1 + 1);
    ASSERT_TRUE(backup::save(dir.file("kb.qvkbak"), c));
    const backup::load_result r = backup::load(dir.file("kb.qvkbak"));
    // On failure the loader's reason is printed with the assertion.
    ASSERT_EQ(r.error, backup::load_error::none) << r.reason;
    expect_same(r.backup, c);
    // Saving again replaces the file whole and leaves nothing beside it.
    ASSERT_TRUE(backup::save(dir.file("kb.qvkbak"), c));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST(BackupFile, DamagedFilesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = backup::encode(patterned_backup());
    // Record data starts after the header and a table of 154 entries. Flipping the byte 5000 past
    // that point lands inside record data, not in the table.
    const size_t first_record = backup::header_size + 154 * backup::entry_size;
    struct row {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        backup::load_error error;
        const char* reason;
    };
    // Each row damages a fresh copy of a good file and names the error kind and a phrase the
    // reason must contain. Truncation at three depths is expected to give the same "cut short"
    // reason.
    const row rows[] = {
        {"cut in the last record", [](auto& f) { f.pop_back(); }, backup::load_error::damaged, "cut short"},
        {"cut in the header", [](auto& f) { f.resize(20); }, backup::load_error::damaged, "cut short"},
        {"cut in the table", [](auto& f) { f.resize(backup::header_size + 35); }, backup::load_error::damaged,
         "cut short"},
        {"empty", [](auto& f) { f.clear(); }, backup::load_error::not_a_backup, "not a keyboard backup"},
        {"one flipped byte in a record", [&](auto& f) { f[first_record + 5000] ^= 0x10; },
         backup::load_error::damaged, "does not match its checksum"},
        {"one flipped byte in the table", [](auto& f) { f[backup::header_size + 12] ^= 0x01; },
         backup::load_error::damaged, "damaged"},
        {"one flipped byte in the name", [](auto& f) { f[backup::off_name + 2] ^= 0x20; }, backup::load_error::damaged,
         "header"},
        {"wrong magic", [](auto& f) { f[0] = 'X'; }, backup::load_error::not_a_backup, "not a keyboard backup"},
        {"newer version", [](auto& f) { f[backup::off_version] = backup::format_version + 1; },
         backup::load_error::newer_version, "newer version"},
        {"a byte after the records", [](auto& f) { f.push_back(0); }, backup::load_error::damaged, "after its last"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<uint8_t> f = good;
        r.damage(f);
        // The file bytes are fed to `decode` directly, so no file system is involved.
        const backup::load_result l = backup::decode(f);
        EXPECT_EQ(l.error, r.error);
        // Only a substring is matched, so the rest of the reason's wording may change without
        // breaking the test.
        EXPECT_NE(l.reason.find(r.reason), std::string::npos) << l.reason;
        // A refused file must yield no records at all, not the part before the damage.
        EXPECT_TRUE(l.backup.records.empty());
    }
}

// ---------------------------------------------------------------- jobs

class jobs : public ::testing::Test {
protected:
    // Builds a fresh keyboard, transport, bus and link on every call. The old link is reset before
    // the sink is replaced because the link was given the sink's raw pointer. `SetUp` is called
    // again per row in the halfway-failure test, so this order matters there too.
    void SetUp() override {
        device = std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK Test", 0x0105);
        // A zero report interval makes the simulated keyboard answer without delay, which keeps
        // the whole-keyboard jobs fast.
        device->set_report_interval(0us);
        link.reset();
        sink = std::make_unique<backup::waiting_sink>();
        bus = device_bus{};
        auto transport = std::make_shared<sim::virtual_transport>();
        transport->add(device);
        bus.add(transport);
        link = std::make_unique<hidconnect>(sink.get(), device->kind(), 0, device->open_path(), bus);
        ASSERT_TRUE(link->is_open());
        ASSERT_FALSE(link->start());
    }

    // Every record a backup keeps, as the keyboard holds it now.
    std::vector<std::vector<uint8_t>> held() const {
        // Reads each kept record straight from the simulated keyboard, in backup order. The result
        // compares element by element with a backup's records or with an earlier snapshot.
        std::vector<std::vector<uint8_t>> out;
        for (const record_ref r : backup::records_to_keep(true))
            out.push_back(device->record(backup::read_command(r), backup::read_sub(r)));
        return out;
    }

    // `known` lets the job take a record from the caller instead of reading it; the default
    // supplies none. `EXPECT` is used rather than `ASSERT` because the helper returns a value.
    backup::contents take_backup(backup::backup_job::known_record known = {}) {
        backup::backup_job job("QVK Test", 0x0105, {}, std::move(known));
        backup::run_job(*link, *sink, job, options);
        EXPECT_TRUE(job.succeeded()) << job.failure();
        return job.result();
    }

    std::shared_ptr<sim::virtual_keyboard> device;
    device_bus bus;
    std::unique_ptr<backup::waiting_sink> sink;
    std::unique_ptr<hidconnect> link;
    // Shared by all runs in a test. Tests set `progress`, `stop` or `reply_timeout_ms` on it
    // before calling `run_job`.
    backup::run_options options;
};

// Sets one byte of one record on the keyboard. The index is checked against the record's size
// first, and the write is asserted to be accepted.
void change(sim::virtual_keyboard& kb, uint8_t read_command, unsigned sub, size_t at, uint8_t value) {
    std::vector<uint8_t> r = kb.record(read_command, sub);
    ASSERT_LT(at, r.size());
    r[at] = value;
    ASSERT_TRUE(kb.set_record(read_command, sub, r));
}

// Changes a function layer, a trigger layer, a macro group, a custom
// picture, an ambient group and a lighting value on the keyboard.
void make_it_the_users(sim::virtual_keyboard& kb) {
    change(kb, cmd::read_flayer, 2, 100, 0x2A);
    change(kb, cmd::read_tlayer, 3, 17, 0x05);
    change(kb, cmd::read_macro, 7, 8, 0x33);
    change(kb, cmd::read_custom_picture, 5, 30, 0xC0);
    // The first byte changed lies 70 bytes into the second ambient group, which is the group after
    // `off_ambient_groups`.
    change(kb, cmd::read_lighting, 0, led::off_ambient_groups + led::ambient_group_size + 70, 0x7F);
    change(kb, cmd::read_lighting, 0, led::off_driver_current, 90);
}

TEST_F(jobs, ARestoredBackupGivesBackEveryRecordAfterAFactoryReset) {
    make_it_the_users(*device);
    const std::vector<std::vector<uint8_t>> before = held();
    const backup::contents b = take_backup();
    ASSERT_EQ(b.records.size(), before.size());
    // The column count saved in the backup comes from the keyboard's layout record.
    EXPECT_EQ(b.keyboard.columns, device->record(cmd::read_layout)[layout::off_columns]);

    // The factory reset must actually change something, or the comparison after the restore would
    // prove nothing.
    device->firmware().restore_factory();
    ASSERT_NE(held(), before);
    // Clears the message log so the counts checked below include only the restore's writes.
    device->clear_messages();

    restore_job job(b, {});
    std::vector<size_t> progress;
    // The callback logs each `done` count; the last one must equal the number of records in the
    // backup.
    options.progress = [&](size_t done, size_t) { progress.push_back(done); };
    backup::run_job(*link, *sink, job, options);
    ASSERT_TRUE(job.succeeded()) << job.failure();
    EXPECT_EQ(held(), before);
    for (const restore_job::entry& e : job.report()) {
        SCOPED_TRACE(backup::record_label(e.ref));
        EXPECT_EQ(e.what, restore_job::outcome::verified);
    }
    EXPECT_EQ(progress.back(), b.records.size());
    // Records go back with the writes their pages use: the lighting record
    // never whole, the MAC table of the Bluetooth settings only.
    EXPECT_EQ(device->messages_of(cmd::write_ambient_group).size(), led::ambient_group_count);
    EXPECT_EQ(device->messages_of(cmd::write_mac_table).size(), 1u);
    EXPECT_TRUE(device->messages_of(cmd::set_ble_slot).empty());
}

TEST_F(jobs, RecordsTheToolHoldsAreNotReadAgain) {
    std::vector<uint8_t> mine(record_size::flayer, 0x11);
    // Every function layer is supplied by the caller. So no `read_flayer` request may reach the
    // keyboard, while the trigger layers are still read, one request each.
    const backup::contents b = take_backup([&](record_ref r) -> std::optional<std::vector<uint8_t>> {
        if (r.kind == record_kind::flayer) return mine;
        return std::nullopt;
    });
    EXPECT_TRUE(device->messages_of(cmd::read_flayer).empty());
    EXPECT_EQ(device->messages_of(cmd::read_tlayer).size(), record_size::tlayer_count);
    // Index 1 is the first function layer, since one record precedes the function layers in the
    // kept order.
    EXPECT_EQ(b.records[1].bytes, mine);
}

TEST_F(jobs, ARecordStoredDifferentlyIsReportedAndTheRestGoesOn) {
    const backup::contents b = take_backup();
    // The next macro write is stored with different bytes. The read-back check then flags that
    // record, while the job keeps going.
    device->firmware().alter_next_store(cmd::write_macro);
    restore_job job(b, {});
    backup::run_job(*link, *sink, job, options);
    EXPECT_TRUE(job.finished());
    EXPECT_TRUE(job.succeeded()) << job.failure(); // it went on to the end
    EXPECT_EQ(job.differed(), 1u);
    // Index 1 + 8 + 8 = 17 is the first macro entry, after the leading record, the function layers
    // and the trigger layers.
    EXPECT_EQ(job.report()[1 + 8 + 8].what, restore_job::outcome::differed); // macro group 1
    EXPECT_EQ(job.report().back().what, restore_job::outcome::verified);
}

// A keyboard that fails halfway: the restore ends saying why, and the
// report tells what was written and checked before.
TEST_F(jobs, AKeyboardThatFailsHalfwayEndsTheRestoreWithAReasonAndAReport) {
    const backup::contents b = take_backup();
    struct row {
        const char* what;
        std::function<void(sim::virtual_keyboard&)> fault;
        const char* reason;
    };
    const row rows[] = {
        {"drops a chunk", [](auto& kb) { kb.drop_chunk(cmd::read_macro, 3); }, "arrived broken (writing macro group 1)"},
        {"unplugged", [](auto& kb) { kb.unplug_after(600); }, "disconnected"},
        {"stops answering", [](auto& kb) { kb.never_answer(cmd::read_tlayer); }, "did not answer (writing trigger layer 1)"},
    };
    // The short reply timeout keeps the "stops answering" row from waiting long.
    options.reply_timeout_ms = 300;
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs an undamaged keyboard and link, so the fixture is rebuilt before the
        // fault is applied.
        SetUp();
        r.fault(*device);
        restore_job job(b, {});
        backup::run_job(*link, *sink, job, options);
        EXPECT_TRUE(job.finished());
        EXPECT_FALSE(job.succeeded());
        EXPECT_NE(job.failure().find(r.reason), std::string::npos) << job.failure();
        // The first record was written and checked before the fault, and the last was never
        // reached.
        EXPECT_EQ(job.report().front().what, restore_job::outcome::verified);
        EXPECT_EQ(job.report().back().what, restore_job::outcome::not_done);
    }
}

TEST_F(jobs, ABackupOfAnotherLayoutIsRefusedBeforeAnythingIsSent) {
    backup::contents b = take_backup();
    // The backup now claims one more column than the keyboard's layout.
    b.keyboard.columns = uint8_t(b.keyboard.columns + 1);
    device->clear_received();
    const std::vector<uint8_t> layout = device->record(cmd::read_layout);
    backup::keyboard_facts facts;
    facts.columns = layout[layout::off_columns];
    facts.rows = layout[layout::off_rows];
    facts.bluetooth = true;
    // The facts passed here carry the keyboard's real layout, so the mismatch is visible before
    // the job starts. The receive counter, cleared above, must stay at zero.
    restore_job job(b, facts);
    backup::run_job(*link, *sink, job, options);
    EXPECT_FALSE(job.succeeded());
    EXPECT_NE(job.refused().find("another layout"), std::string::npos) << job.refused();
    EXPECT_EQ(device->received_count(), 0u);
}

TEST_F(jobs, BluetoothSettingsGoOnlyToAKeyboardWithBluetooth) {
    const backup::contents b = take_backup();
    ASSERT_EQ(b.records.back().ref.kind, record_kind::ble_params);
    // A Bluetooth-support record holding 0 makes this keyboard report no Bluetooth.
    device->set_record(cmd::read_ble_support, 0, std::vector<uint8_t>{0});
    device->clear_messages();
    restore_job job(b, {});
    backup::run_job(*link, *sink, job, options);
    EXPECT_TRUE(job.succeeded()) << job.failure();
    EXPECT_EQ(job.report().back().what, restore_job::outcome::skipped);
    EXPECT_TRUE(device->messages_of(cmd::write_mac_table).empty());
    // And a backup of it keeps none.
    EXPECT_EQ(take_backup().records.back().ref.kind, record_kind::trigger_mode);
}

TEST_F(jobs, ACancelledJobStopsAfterTheRecordInFlight) {
    std::atomic<bool> stop{false};
    options.stop = &stop;
    // The stop flag is raised from inside the progress callback once three records are done. The
    // job may finish the record in flight, but it must leave no reply outstanding on the link.
    options.progress = [&](size_t done, size_t) {
        if (done >= 3) stop = true;
    };
    backup::backup_job job("QVK Test", 0x0105, {});
    backup::run_job(*link, *sink, job, options);
    EXPECT_TRUE(job.cancelled());
    EXPECT_LT(job.done(), 6u);
    EXPECT_EQ(link->pending_replies(), 0u);
}

// ---------------------------------------------------------------- lock

TEST(DeviceLock, ASecondTakerIsToldWhichProcessHoldsTheDevice) {
    // The runtime directory is pointed at a temporary folder so the lock files stay out of the
    // real one.
    temp_dir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    std::optional<device_lock> first = device_lock::take("/dev/hidraw3");
    ASSERT_TRUE(first);
    device_lock::refusal why;
    // The refusal is filled in with the holder's process. Here that is this same process, since
    // the first lock is still alive.
    EXPECT_FALSE(device_lock::take("/dev/hidraw3", &why));
    EXPECT_TRUE(why.in_use);
    EXPECT_EQ(why.holder, ::getpid());
    EXPECT_NE(why.reason.find("process " + std::to_string(::getpid())), std::string::npos) << why.reason;
    EXPECT_TRUE(device_lock::take("/dev/hidraw4")); // another device is free
    // Destroying the first lock releases the device, so the next take succeeds.
    first.reset();
    EXPECT_TRUE(device_lock::take("/dev/hidraw3"));
    ::unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace qvk
