#include "window_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <cstring>

#include "app/accessibility.h"
#include "app/ui_batt_disp.h"
#include "link/hidconnect.h"

namespace qvk::testing {

// Copies English.ini and Chinese.ini from language_folder into the fixture folder under Language/.
// The file name is appended straight onto language_folder, so that path must already end with a
// separator. A failed open stops the helper at that file, so any later file is not copied.
void copy_language_files(temp_dir& folder, const QString& language_folder) {
    for (const char* name : {"English.ini", "Chinese.ini"}) {
        QFile f(language_folder + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = f.readAll();
        folder.write(std::string("Language/") + name, std::string(bytes.constData(), size_t(bytes.size())));
    }
}

// Polls cond until it holds and pumps Qt events between checks, so queued replies and timers can
// make it true. cond is tested before the clock, so a condition that already holds returns true
// even with a zero timeout.
bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Lists the command byte of each received report in arrival order, leaving out device-info
// queries. The command is read from byte 1 of each report, not byte 0.
std::vector<uint8_t> manual_keyboard::requests() const {
    std::vector<uint8_t> out;
    for (const auto& r : received()) {
        const uint8_t c = packet::command_of(&r[1]);
        if (c != hidconnect::command_device_info) out.push_back(c);
    }
    return out;
}

// n counts from 1 and skips device-info queries, so n = 3 copies the third real request into p.
// The whole received list is scanned again each round because new reports arrive while events are
// pumped. With n = 0 nothing ever matches, so the call waits out the timeout and returns false.
bool manual_keyboard::wait_request(size_t n, packet::packet64& p, std::chrono::milliseconds timeout) const {
    QElapsedTimer t;
    t.start();
    for (;;) {
        size_t seen = 0;
        for (const auto& r : received()) {
            if (packet::command_of(&r[1]) == hidconnect::command_device_info) continue;
            if (++seen == n) {
                std::memcpy(p.data(), &r[1], p.size());
                return true;
            }
        }
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(1);
    }
}

// A record of up to single_block_max bytes fits in one packet and its sub value is not used. A
// longer record is split by segment_block, and the callback returns true so that every segment is
// collected.
std::vector<packet::packet64> manual_keyboard::record_chunks(uint8_t command, uint32_t sub,
                                                             const std::vector<uint8_t>& record) {
    std::vector<packet::packet64> out;
    if (record.size() <= packet::single_block_max) {
        out.push_back(packet::make_single_block(command, record.data(), record.size()));
        return out;
    }
    packet::segment_block(command, sub, record.data(), record.size(), [&](const packet::packet64& p) {
        out.push_back(p);
        return true;
    });
    return out;
}

void manual_keyboard::reply_record(uint8_t command, uint32_t sub, const std::vector<uint8_t>& record) {
    for (const auto& p : record_chunks(command, sub, record)) send_packet(p);
}

// Only device-info queries reach the base keyboard's automatic handler, and only while answer_name
// is set. Every other request stays unanswered until the test replies to it with reply_record.
void manual_keyboard::handle_report(const packet::report65& report, sim::virtual_handle* from) {
    if (answer_name && packet::command_of(&report[1]) == hidconnect::command_device_info)
        sim::virtual_keyboard::handle_report(report, from);
}

// Byte i is seed + i, wrapping modulo 256. For example, seed 40 at i = 250 gives 290 - 256 = 34.
std::vector<uint8_t> patterned(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = uint8_t(seed + i);
    return v;
}

// Each command gets its own seed so tests can tell its record apart from the others. The layer
// tables also add sub to the seed, so the flayer record for sub 2 starts at 42. An unknown command
// gets an empty record, which answer_initial_read reports as a failure.
std::vector<uint8_t> initial_read_record(uint8_t command, uint32_t sub, const std::vector<uint8_t>& layer_state) {
    switch (command) {
    case cmd::read_scan_params: return patterned(record_size::scan_params, 10);
    case cmd::read_ble_support: return {1};
    case cmd::read_ble_params: return patterned(record_size::ble_params, 20);
    case cmd::read_layout: return patterned(record_size::kb_layout, 30);
    case cmd::read_layer_state: return layer_state;
    case cmd::read_flayer: return patterned(record_size::flayer, uint8_t(40 + sub));
    case cmd::read_tlayer: return patterned(record_size::tlayer, uint8_t(50 + sub));
    case cmd::read_lighting: return patterned(record_size::lighting, 60);
    case cmd::read_indicator_actions: return patterned(record_size::indicator_actions, 70);
    default: return {};
    }
}

// For each step, waits for request number first + step, checks that its command matches the
// initial_read_steps table in order, and answers it with the patterned record. Any failed check
// stops the sequence at that step.
void answer_initial_read(manual_keyboard& kb, const std::vector<uint8_t>& layer_state, size_t first) {
    for (unsigned step = 0; step < initial_read_step_count; ++step) {
        packet::packet64 p;
        ASSERT_TRUE(kb.wait_request(first + step, p)) << "step " << step;
        const uint8_t c = packet::command_of(p.data());
        ASSERT_EQ(c, initial_read_steps[step].command) << "step " << step;
        const uint32_t sub = p[packet::off_sub];
        const std::vector<uint8_t> record = initial_read_record(c, sub, layer_state);
        ASSERT_FALSE(record.empty()) << "unexpected request " << int(c);
        kb.reply_record(c, sub, record);
    }
}

// Plays out the initial read by hand against a manual keyboard, then answers the battery query
// that follows it. connect_device is expected to return false here.
Tmain_form& window_test::open_read(std::shared_ptr<manual_keyboard>& kb, uint32_t kind,
                                   const std::vector<uint8_t>& layer_state) {
    kb = add_manual_keyboard(kind);
    Tmain_form& w = open_window();
    detect_and_probe();
    EXPECT_FALSE(w.connect_device(0));
    answer_initial_read(*kb, layer_state);
    EXPECT_TRUE(wait_until([&] { return !w.is_task_busy(); }));
    // The battery request that ends the read, answered.
    packet::packet64 p;
    // The battery query is counted as request initial_read_step_count + 1, the one right after the
    // read steps.
    EXPECT_TRUE(kb->wait_request(initial_read_step_count + 1, p));
    // A nine-byte battery record whose first byte, 100, is the level that the wait below checks
    // the battery display for.
    std::vector<uint8_t> battery(9, 0);
    battery[0] = 100;
    kb->reply_record(cmd::read_battery, 0, battery);
    EXPECT_TRUE(wait_until([&] { return !w.is_busy() && w.battery()->level() == 100; }));
    return w;
}

// Keyboards added later attach to this single virtual transport on a new bus.
void window_test::SetUp() {
    install_accessibility();
    transport_ = std::make_shared<sim::virtual_transport>();
    bus_ = std::make_shared<device_bus>();
    bus_->add(transport_);
}

void window_test::TearDown() {
    // The window is destroyed before the final event pump, so any events still pending are handled
    // after it is gone.
    window_.reset();
    QCoreApplication::processEvents();
}

std::shared_ptr<sim::virtual_keyboard> window_test::add_keyboard(uint32_t kind, const std::string& name,
                                                                 uint16_t version) {
    // Each keyboard gets the next device number. A zero report interval sends replies without
    // delay.
    auto k = std::make_shared<sim::virtual_keyboard>(kind, name, version, next_number_++);
    k->set_report_interval(std::chrono::microseconds(0));
    transport_->add(k);
    return k;
}

std::shared_ptr<manual_keyboard> window_test::add_manual_keyboard(uint32_t kind, const std::string& name,
                                                                  uint16_t version) {
    auto k = std::make_shared<manual_keyboard>(kind, name, version, next_number_++);
    k->set_report_interval(std::chrono::microseconds(0));
    transport_->add(k);
    return k;
}

// Replaces any earlier window. Its options point at the fixture's folder, bus and dialogs.
Tmain_form& window_test::open_window(bool start_hidden, int tray_available) {
    Tmain_form::options o;
    o.exe_dir = folder_.path();
    o.bus = bus_;
    o.start_hidden = start_hidden;
    o.tray_available = tray_available;
    o.dialogs = &dialogs_;
    window_ = std::make_unique<Tmain_form>(std::move(o));
    return *window_;
}

Tmain_form& window_test::open_connected(uint32_t kind, const std::string& name) {
    add_keyboard(kind, name);
    Tmain_form& w = open_window();
    detect_and_probe();
    EXPECT_FALSE(w.connect_device(0));
    // Clears the task-busy flag directly instead of running the initial read.
    w.set_task_busy(false);
    return w;
}

Tmain_form& window_test::open_active(std::shared_ptr<sim::virtual_keyboard>& kb) {
    Tmain_form& w = open_and_read(kb);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
}

Tmain_form& window_test::open_and_read(std::shared_ptr<sim::virtual_keyboard>& kb, uint32_t kind) {
    kb = add_keyboard(kind);
    Tmain_form& w = open_window();
    detect_and_probe();
    EXPECT_FALSE(w.connect_device(0));
    // The automatic virtual keyboard answers the whole read itself, so this only waits until the
    // read, the busy state and the page loading have all finished.
    EXPECT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    return w;
}

// Uses window_, so open_window must be called first. Runs one detection tick, then waits until the
// probe link has been cleared.
void window_test::detect_and_probe() {
    window_->timer_detect_hid_deviceTimer();
    ASSERT_TRUE(wait_until([this] { return window_->probe_link() == nullptr; }));
}

} // namespace qvk::testing
