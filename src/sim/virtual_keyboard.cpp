/*
 * Simulates HID keyboards for the tool's transport layer. virtual_transport lists and opens
 * devices by a path starting with "virtual:", and each open() returns a virtual_handle whose reads
 * and writes go back to its device. A write waits until no hold is active and until its paced slot
 * comes, is recorded in received_, and is then handled by keyboard_firmware. Its replies pass
 * through fault injection and hostile mangling and are queued on the writing handle, each with a
 * due time spaced by the report interval. Unplugging or restarting increments generation_, which
 * makes every handle already open fail. One mutex and one condition variable guard and signal all
 * device state.
 */
#include "sim/virtual_keyboard.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

#include "link/command_catalogue.h"

namespace qvk::sim {

namespace {
// Shared by open_path, is_virtual_path and virtual_transport::owns.
constexpr const char* path_prefix = "virtual:";
// Appended as the last segment of every id string.
constexpr const char* hid_class_guid = "{4d1e55b2-f16f-11cf-88cb-001111000030}";
} // namespace

// One open handle: the reports the device has queued for it, each with the
// time it may be read. A handle belongs to one life of the device: once the
// device is unplugged or restarts, it fails for good.
class virtual_handle final : public hid_device_handle {
public:
    // The handle keeps the device alive through the shared_ptr and remembers the generation it was
    // opened in.
    virtual_handle(std::shared_ptr<virtual_keyboard> device, uint64_t generation)
        : generation(generation), device_(std::move(device)) {}
    // Removes this handle from handles_, so the device never keeps a pointer to a destroyed
    // handle.
    ~virtual_handle() override { device_->detach(this); }
    int read(uint8_t* buf, size_t len, int timeout_ms) override { return device_->read_for(this, buf, len, timeout_ms); }
    int write(const uint8_t* buf, size_t len) override { return device_->write_from(this, buf, len); }

    // A queued report cannot be read before its due time.
    struct pending {
        clock::time_point due;
        packet::report65 report;
    };
    std::deque<pending> input; // guarded by the device's lock
    // Set while the device handles a report this handle wrote: its replies
    // wait until the write has completed, as they would on the wire.
    bool writing = false;      // guarded by the device's lock
    const uint64_t generation;

private:
    std::shared_ptr<virtual_keyboard> device_;
};

virtual_keyboard::virtual_keyboard(uint32_t kind, std::string name, uint16_t firmware_version, unsigned number)
    : firmware_(std::move(name), firmware_version), kind_(kind), number_(number) {}

// The flood thread calls into this object, so it is stopped and joined before any member is
// destroyed.
virtual_keyboard::~virtual_keyboard() { stop_flood(); }

uint32_t virtual_keyboard::kind() const {
    std::lock_guard<std::mutex> g(lock_);
    return kind_;
}

// Builds an interface path from a fixed segment per kind, the device number and the class GUID;
// kinds outside 1 to 5 get a fallback segment.
std::string virtual_keyboard::id_string() const {
    std::lock_guard<std::mutex> g(lock_);
    char id[200];
    const char* device_part = "";
    switch (kind_) {
    case 1: device_part = "vid_0483&pid_2020&mi_02"; break;
    case 2: device_part = "vid_0483&pid_2021"; break;
    case 3: device_part = "{00001812-0000-1000-8000-00805f9b34fb}_dev_vid&022020_pid&1919_rev&0001&col05"; break;
    case 4: device_part = "vid_0483&pid_2022"; break;
    case 5: device_part = "vid_0483&pid_2023&mi_02"; break;
    default: device_part = "vid_0000&pid_0000"; break;
    }
    // snprintf cuts the result to 199 characters.
    std::snprintf(id, sizeof id, "\\\\?\\hid#%s#virtual&%u#%s", device_part, number_, hid_class_guid);
    return id;
}

bool virtual_keyboard::is_virtual_path(const std::string& path) { return path.rfind(path_prefix, 0) == 0; }

// For number 3 and kind 2 the path is "virtual:3/2". It changes when a restart changes the kind,
// so a path taken earlier no longer finds the device in virtual_transport::open.
std::string virtual_keyboard::open_path() const {
    std::lock_guard<std::mutex> g(lock_);
    return std::string(path_prefix) + std::to_string(number_) + "/" + std::to_string(kind_);
}

void virtual_keyboard::set_report_interval(std::chrono::microseconds interval) {
    std::lock_guard<std::mutex> g(lock_);
    interval_ = interval;
}

void virtual_keyboard::set_name(std::string name) { firmware_.set_name(std::move(name)); }
void virtual_keyboard::set_firmware_version(uint16_t version) { firmware_.set_firmware_version(version); }
std::string virtual_keyboard::name() const { return firmware_.name(); }
uint16_t virtual_keyboard::firmware_version() const { return firmware_.firmware_version(); }

void virtual_keyboard::unplug() {
    {
        std::lock_guard<std::mutex> g(lock_);
        plugged_ = false;
        // The new generation makes every open handle fail, and notify_all wakes blocked reads and
        // writes so they can return -1.
        ++generation_;
    }
    changed_.notify_all();
}

void virtual_keyboard::plug() {
    std::lock_guard<std::mutex> g(lock_);
    // Old handles stay dead after plugging back in; a new open() is needed.
    plugged_ = true;
}

bool virtual_keyboard::plugged() const {
    std::lock_guard<std::mutex> g(lock_);
    // During the pause after a restart, the device counts as unplugged, so enumerate hides it.
    return plugged_ && clock::now() >= offline_until_;
}

void virtual_keyboard::restart_as(uint32_t kind) {
    {
        std::lock_guard<std::mutex> g(lock_);
        ++generation_;
        kind_ = kind;
        offline_until_ = clock::now() + restart_pause_;
        // Queued reports belong to the old life and are thrown away.
        for (virtual_handle* h : handles_) h->input.clear();
    }
    changed_.notify_all();
}

void virtual_keyboard::set_restart_pause(std::chrono::milliseconds pause) {
    std::lock_guard<std::mutex> g(lock_);
    restart_pause_ = pause;
}

// The caller must hold lock_; every caller in this file does.
bool virtual_keyboard::alive(const virtual_handle* h) const { return plugged_ && h->generation == generation_; }

std::vector<packet::report65> virtual_keyboard::received() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_;
}

size_t virtual_keyboard::received_count() const {
    std::lock_guard<std::mutex> g(lock_);
    return received_.size();
}

void virtual_keyboard::clear_received() {
    std::lock_guard<std::mutex> g(lock_);
    received_.clear();
}

bool virtual_keyboard::wait_received(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> g(lock_);
    // Woken by the notify in write_from after each recorded report; returns false on timeout.
    return changed_.wait_for(g, timeout, [&] { return received_.size() >= n; });
}

std::vector<uint8_t> virtual_keyboard::record(uint8_t read_command, unsigned sub) const {
    return firmware_.record(read_command, sub);
}

bool virtual_keyboard::set_record(uint8_t read_command, unsigned sub, std::span<const uint8_t> data) {
    return firmware_.set_record(read_command, sub, data);
}

std::vector<host_message> virtual_keyboard::messages() const { return firmware_.messages(); }

// Filters a copy of the log, so the moves do not touch the firmware's own log.
std::vector<host_message> virtual_keyboard::messages_of(uint8_t command) const {
    std::vector<host_message> out;
    for (auto& m : firmware_.messages())
        if (m.command == command) out.push_back(std::move(m));
    return out;
}

void virtual_keyboard::clear_messages() { firmware_.clear_messages(); }

// The caller holds lock_, since kind_ is read without locking here. Kind 3 uses the BLE report id.
uint8_t virtual_keyboard::report_id() const { return kind_ == 3 ? packet::report_id_ble : packet::report_id_other; }

void virtual_keyboard::send_report(const packet::report65& report) {
    {
        std::lock_guard<std::mutex> g(lock_);
        const auto now = clock::now();
        // Reports are spaced by interval_: with a 1 ms interval, three sent at once are due at
        // now, now+1 ms and now+2 ms.
        const auto due = std::max(now, next_read_slot_);
        next_read_slot_ = due + interval_;
        // An unsolicited report goes to every live handle with the same due time.
        for (virtual_handle* h : handles_)
            if (alive(h)) h->input.push_back({due, report});
    }
    changed_.notify_all();
}

void virtual_keyboard::send_packet(const packet::packet64& p) {
    packet::report65 r;
    {
        std::lock_guard<std::mutex> g(lock_);
        r[0] = report_id();
    }
    std::memcpy(&r[1], p.data(), p.size());
    send_report(r);
}

// With no target handle, the reply is broadcast like an unsolicited report.
void virtual_keyboard::reply(const packet::packet64& p, virtual_handle* to) {
    if (!to) {
        send_packet(p);
        return;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        // A handle that was closed or belongs to an earlier life gets nothing, and the reply is
        // dropped.
        if (std::find(handles_.begin(), handles_.end(), to) == handles_.end() || !alive(to)) return;
        packet::report65 r;
        r[0] = report_id();
        std::memcpy(&r[1], p.data(), p.size());
        const auto now = clock::now();
        const auto due = std::max(now, next_read_slot_);
        next_read_slot_ = due + interval_;
        to->input.push_back({due, r});
    }
    changed_.notify_all();
}

void virtual_keyboard::notify_layer_state(std::span<const uint8_t> state10) {
    // A state of the wrong size is ignored. Otherwise the stored record is updated before the
    // change is announced, so a later read matches the notice.
    if (state10.size() != record_size::layer_state) return;
    firmware_.set_record(cmd::read_layer_state, 0, state10);
    send_packet(keyboard_firmware::single_reply(cmd::layer_state_changed, state10));
}

void virtual_keyboard::notify_rhythm_state(uint8_t state) {
    send_packet(packet::make_short_command(cmd::rhythm_state, state, 0, 0));
}

void virtual_keyboard::notify_backlight(uint8_t command, uint8_t sub, uint16_t value16) {
    // The value is stored as its short command would store it, then echoed to every handle with
    // value32 zero.
    firmware_.apply_value(command, sub, value16);
    send_packet(packet::make_short_command(command, sub, value16, 0));
}

void virtual_keyboard::notify_status(uint8_t s) { send_packet(keyboard_firmware::status_reply(s)); }

void virtual_keyboard::notify(uint8_t command, std::span<const uint8_t> payload) {
    send_packet(keyboard_firmware::single_reply(command, payload));
}

void virtual_keyboard::never_answer(uint8_t command) {
    std::lock_guard<std::mutex> g(lock_);
    // Lasts until clear_faults; send_replies then drops every reply set whose first packet has
    // this command.
    muted_.insert(command);
}

void virtual_keyboard::drop_chunk(uint8_t command, uint32_t chunk_index) {
    std::lock_guard<std::mutex> g(lock_);
    // One chunk index per command; a later call replaces it, and apply_reply_faults uses it up
    // with the next chunked reply.
    dropped_chunk_[command] = chunk_index;
}

// With a count of n, the nth written report is still handled before the device unplugs; zero
// unplugs at once.
void virtual_keyboard::unplug_after(size_t reports) {
    {
        std::lock_guard<std::mutex> g(lock_);
        unplug_countdown_ = reports;
    }
    if (reports == 0) unplug();
}

// The duplicate is inserted just before the original, and the fault is used up by the next chunked
// reply of the command.
void virtual_keyboard::repeat_chunk(uint8_t command, uint32_t chunk_index) {
    std::lock_guard<std::mutex> g(lock_);
    repeated_chunk_[command] = chunk_index;
}

void virtual_keyboard::swap_chunks(uint8_t command) {
    std::lock_guard<std::mutex> g(lock_);
    swapped_.insert(command);
}

// With zero, the countdown is cleared again and the device restarts at once.
void virtual_keyboard::restart_after(size_t reports, uint32_t kind) {
    {
        std::lock_guard<std::mutex> g(lock_);
        restart_countdown_.emplace(reports, kind);
    }
    if (reports == 0) {
        {
            std::lock_guard<std::mutex> g(lock_);
            restart_countdown_.reset();
        }
        restart_as(kind);
    }
}

void virtual_keyboard::clear_faults() {
    // Called before taking lock_: stop_flood joins a thread that needs the lock, so joining while
    // holding it would deadlock.
    stop_flood();
    std::lock_guard<std::mutex> g(lock_);
    muted_.clear();
    dropped_chunk_.clear();
    repeated_chunk_.clear();
    swapped_.clear();
    unplug_countdown_.reset();
    restart_countdown_.reset();
    hostile_ = hostile::none;
}

void virtual_keyboard::set_hostile(hostile mode, uint32_t seed) {
    // Any running flood is stopped first, so at most one flood thread exists.
    stop_flood();
    {
        std::lock_guard<std::mutex> g(lock_);
        hostile_ = mode;
        // Seeding makes the hostile output repeat for the same seed.
        random_.seed(seed);
        flood_count_ = 0;
        flood_stop_ = false;
    }
    // Only the two flood modes need a thread; the other modes act on replies in send_replies.
    if (mode == hostile::report_flood || mode == hostile::status_flood) flood_thread_ = std::thread([this] { flood(); });
}

void virtual_keyboard::set_stall(std::chrono::milliseconds stall) {
    std::lock_guard<std::mutex> g(lock_);
    // Used only by the stall_mid_reply mode.
    stall_ = stall;
}

size_t virtual_keyboard::flood_count() const {
    std::lock_guard<std::mutex> g(lock_);
    return flood_count_;
}

void virtual_keyboard::stop_flood() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // The flag is set under the lock and the waiting thread is woken; the join happens outside
        // the lock. When no thread runs, join is skipped.
        flood_stop_ = true;
    }
    changed_.notify_all();
    if (flood_thread_.joinable()) flood_thread_.join();
}

// Any report a device could send: a random command, random contents, and
// now and then the header of a chunk with random fields.
packet::packet64 virtual_keyboard::random_report() {
    packet::packet64 p{};
    std::uniform_int_distribution<unsigned> byte(0, 255);
    for (auto& b : p) b = uint8_t(byte(random_));
    // Only the type bits are forced; the other bits of the first byte stay random.
    p[0] = uint8_t((p[0] & ~packet::type_mask) | packet::packet_type);
    p[4] = p[6] = p[7] = 0;
    // The command is always below command_limit.
    p[packet::off_command] = uint8_t(std::uniform_int_distribution<unsigned>(0, packet::command_limit - 1)(random_));
    // Most reports are single ones: their header words are zero.
    if (byte(random_) % 4 != 0) {
        p[0] = packet::packet_type;
        p[1] = p[2] = p[3] = 0;
    }
    return p;
}

// Sends reports nobody asked for as fast as the host takes them: a new one
// goes whenever fewer than a few wait for each open handle, so the flood
// keeps the wire full without piling up in the device.
void virtual_keyboard::flood() {
    // Most reports queued per handle before the flood waits.
    constexpr size_t backlog = 4;
    std::unique_lock<std::mutex> g(lock_);
    while (!flood_stop_) {
        // At least 200 µs between reports, even when interval_ is zero.
        const auto pause = std::max<std::chrono::microseconds>(interval_, std::chrono::microseconds(200));
        // The wait ends early when stop_flood sets the flag.
        changed_.wait_for(g, pause, [&] { return flood_stop_; });
        if (flood_stop_) break;
        bool room = false;
        for (virtual_handle* h : handles_)
            if (alive(h) && h->input.size() < backlog) room = true;
        // Every live handle is full, so nothing is sent this round.
        if (!room) continue;
        packet::packet64 p = hostile_ == hostile::status_flood
                                 ? keyboard_firmware::status_reply(uint8_t(std::uniform_int_distribution<unsigned>(0, 40)(random_)))
                                 : random_report();
        packet::report65 r{};
        r[0] = report_id();
        std::memcpy(&r[1], p.data(), p.size());
        const auto now = clock::now();
        const auto due = std::max(now, next_read_slot_);
        next_read_slot_ = due + interval_;
        for (virtual_handle* h : handles_)
            if (alive(h) && h->input.size() < backlog) h->input.push_back({due, r});
        ++flood_count_;
        // Releasing the lock briefly lets readers and writers in between flood reports.
        g.unlock();
        changed_.notify_all();
        g.lock();
    }
}

std::unique_ptr<hid_device_handle> virtual_keyboard::open() {
    std::lock_guard<std::mutex> g(lock_);
    // Opening fails while unplugged or during the restart pause.
    if (!plugged_ || clock::now() < offline_until_) return nullptr;
    // shared_from_this requires the device to be owned by a shared_ptr.
    auto h = std::make_unique<virtual_handle>(shared_from_this(), generation_);
    handles_.push_back(h.get());
    return h;
}

size_t virtual_keyboard::open_handles() const {
    std::lock_guard<std::mutex> g(lock_);
    return handles_.size();
}

virtual_keyboard::hold::hold(std::shared_ptr<virtual_keyboard> device) : device_(std::move(device)) {
    std::lock_guard<std::mutex> g(device_->lock_);
    // While any hold exists, reads deliver nothing and writes wait.
    ++device_->holds_;
}

virtual_keyboard::hold::~hold() { release(); }

void virtual_keyboard::hold::release() {
    // The pointer is reset after the first release, so a second release or the destructor does
    // nothing.
    if (!device_) return;
    {
        std::lock_guard<std::mutex> g(device_->lock_);
        --device_->holds_;
    }
    // Wakes writes and reads that were waiting for the holds to end.
    device_->changed_.notify_all();
    device_.reset();
}

virtual_keyboard::hold virtual_keyboard::hold_still() { return hold(shared_from_this()); }

void virtual_keyboard::detach(virtual_handle* h) {
    std::lock_guard<std::mutex> g(lock_);
    handles_.erase(std::remove(handles_.begin(), handles_.end(), h), handles_.end());
}

// Returns -1 once the handle's life is over, 0 on timeout, and otherwise the bytes copied, at most
// one report. A zero or negative timeout makes a single check.
int virtual_keyboard::read_for(virtual_handle* h, uint8_t* buf, size_t len, int timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (!alive(h)) return -1;
        const auto now = clock::now();
        // Nothing is delivered while this handle's own write is being handled or while a hold
        // exists.
        const bool can_deliver = !h->writing && holds_ == 0 && !h->input.empty();
        if (can_deliver && h->input.front().due <= now) {
            const size_t n = std::min(len, packet::report_size);
            std::memcpy(buf, h->input.front().report.data(), n);
            h->input.pop_front();
            return int(n);
        }
        if (now >= deadline) return 0;
        auto wake = deadline;
        // When the front report is deliverable but not yet due, the wait ends at its due time;
        // otherwise it ends at the deadline or on a notify.
        if (can_deliver) wake = std::min(wake, h->input.front().due);
        changed_.wait_until(g, wake);
    }
}

int virtual_keyboard::write_from(virtual_handle* h, const uint8_t* buf, size_t len) {
    clock::time_point slot;
    {
        std::unique_lock<std::mutex> g(lock_);
        // Waits for all holds to end; it gives up only when the handle dies meanwhile.
        changed_.wait(g, [&] { return holds_ == 0 || !alive(h); });
        if (!alive(h)) return -1;
        const auto now = clock::now();
        slot = std::max(now, next_write_slot_);
        // Writes are paced like reads: with a 2 ms interval, a second write issued together with
        // the first waits 2 ms longer.
        next_write_slot_ = slot + interval_;
    }
    // The sleep happens outside the lock, so other handles and reads go on meanwhile.
    if (slot > clock::now()) std::this_thread::sleep_until(slot);
    packet::report65 r{};
    std::memcpy(r.data(), buf, std::min(len, r.size()));
    bool unplug_now = false;
    uint32_t restart_kind = 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The device may have been unplugged or restarted during the sleep.
        if (!alive(h)) return -1;
        received_.push_back(r);
        // The countdowns tick per written report, under the same lock that records it.
        if (unplug_countdown_ && --*unplug_countdown_ == 0) {
            unplug_countdown_.reset();
            unplug_now = true;
        }
        if (restart_countdown_ && --restart_countdown_->first == 0) {
            restart_kind = restart_countdown_->second;
            restart_countdown_.reset();
        }
        // Keeps this handle's replies unreadable until handle_report has queued all of them.
        h->writing = true;
    }
    changed_.notify_all();
    handle_report(r, h);
    {
        std::lock_guard<std::mutex> g(lock_);
        h->writing = false;
    }
    changed_.notify_all();
    // Unplug and restart come only after the report was handled, so the report that ends a
    // countdown still reaches the firmware.
    if (unplug_now) unplug();
    if (restart_kind != 0) restart_as(restart_kind);
    return int(len);
}

// The caller holds lock_. Faults act only on chunked replies and are keyed by the first packet's
// command; a single-report reply leaves them armed.
void virtual_keyboard::apply_reply_faults(std::vector<packet::packet64>& replies) {
    const uint8_t command = packet::command_of(replies.front().data());
    if (packet::chunk_length_of(replies.front().data()) == 0) return;
    auto index_is = [](uint32_t index) {
        return [index](const packet::packet64& p) { return packet::chunk_index_of(p.data()) == index; };
    };
    if (auto drop = dropped_chunk_.find(command); drop != dropped_chunk_.end()) {
        // The drop fault is used up even when no chunk has that index.
        std::erase_if(replies, index_is(drop->second));
        dropped_chunk_.erase(drop);
    }
    if (auto repeat = repeated_chunk_.find(command); repeat != repeated_chunk_.end()) {
        auto it = std::find_if(replies.begin(), replies.end(), index_is(repeat->second));
        if (it != replies.end()) replies.insert(it, *it);
        repeated_chunk_.erase(repeat);
    }
    if (swapped_.erase(command) && replies.size() >= 2) {
        // With three or more chunks, the second and third are swapped; with exactly two, the first
        // and second are swapped.
        const size_t at = replies.size() > 2 ? 1 : 0;
        std::swap(replies[at], replies[at + 1]);
    }
}

void virtual_keyboard::make_hostile(std::vector<packet::packet64>& replies) {
    std::uniform_int_distribution<unsigned> byte(0, 255);
    switch (hostile_) {
    case hostile::random_contents:
        for (auto& p : replies) {
            // Only the data after the header is overwritten, so the packets still parse as chunks
            // or single reports.
            const size_t from = packet::chunk_length_of(p.data()) != 0 ? packet::off_chunk_data : packet::off_block_data;
            for (size_t i = from; i < p.size(); ++i) p[i] = uint8_t(byte(random_));
        }
        break;
    case hostile::absurd_totals: {
        const uint32_t total = std::uniform_int_distribution<uint32_t>(0, packet::total_length_max)(random_);
        for (auto& p : replies) {
            if (packet::chunk_length_of(p.data()) == 0) continue;
            const uint32_t word = packet::read_u32(p.data());
            // The low 10 bits of the first word are kept and the bits above are replaced by one
            // random total, the same for every chunk of the reply.
            packet::write_u32(p.data(), (word & 0x3FF) | (total << 10));
        }
        break;
    }
    case hostile::unasked_replies: {
        static constexpr uint8_t reads[] = {31, 33, 38, 39, 40, 41, 43, 45, 47, 49, 60, 69, 73, 76};
        // Appends one to three records nobody asked for, each 1 to 2101 random bytes long, with a
        // random command from the list and a random sub.
        const unsigned extra = 1 + byte(random_) % 3;
        for (unsigned n = 0; n < extra; ++n) {
            const uint8_t command = reads[byte(random_) % std::size(reads)];
            std::vector<uint8_t> data(1 + std::uniform_int_distribution<size_t>(0, 2100)(random_));
            for (auto& b : data) b = uint8_t(byte(random_));
            for (const auto& p : keyboard_firmware::record_reply(command, byte(random_), data)) replies.push_back(p);
        }
        break;
    }
    default: break;
    }
}

void virtual_keyboard::send_replies(std::vector<packet::packet64> replies, virtual_handle* to) {
    if (replies.empty()) return;
    size_t stall_at = replies.size();
    std::chrono::milliseconds stall{0};
    {
        std::lock_guard<std::mutex> g(lock_);
        // Muting is checked on the first packet's command before any other fault changes the
        // replies.
        if (muted_.count(packet::command_of(replies.front().data()))) return;
        apply_reply_faults(replies);
        make_hostile(replies);
        // Only chunked replies of at least two packets stall. With five chunks, stall_at is 2, so
        // chunks 0 and 1 leave on schedule and chunk 2 onward is delayed by stall_.
        if (hostile_ == hostile::stall_mid_reply && replies.size() >= 2 &&
            packet::chunk_length_of(replies.front().data()) != 0) {
            stall_at = replies.size() / 2;
            stall = stall_;
        }
    }
    for (size_t i = 0; i < replies.size(); ++i) {
        if (i == stall_at) {
            // Nothing more leaves the device until the stall is over.
            std::lock_guard<std::mutex> g(lock_);
            next_read_slot_ = std::max(clock::now(), next_read_slot_) + stall;
        }
        // Each reply takes the lock itself, so the lock is not held across the loop.
        reply(replies[i], to);
    }
}

void virtual_keyboard::handle_report(const packet::report65& report, virtual_handle* from) {
    packet::packet64 p;
    // Byte 0 of the report is the report id; the packet is the 64 bytes after it.
    std::memcpy(p.data(), &report[1], p.size());
    auto response = firmware_.handle(p, kind());
    send_replies(std::move(response.replies), from);
    // The restart comes after the replies were queued.
    if (response.restart_as != 0) restart_as(response.restart_as);
}

void virtual_transport::add(std::shared_ptr<virtual_keyboard> device) {
    std::lock_guard<std::mutex> g(lock_);
    devices_.push_back(std::move(device));
}

void virtual_transport::remove(const std::shared_ptr<virtual_keyboard>& device) {
    std::lock_guard<std::mutex> g(lock_);
    // Devices are compared by pointer.
    devices_.erase(std::remove(devices_.begin(), devices_.end(), device), devices_.end());
}

std::vector<hid_interface_info> virtual_transport::enumerate() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<hid_interface_info> out;
    for (const auto& d : devices_)
        if (d->plugged()) out.push_back({d->id_string(), d->open_path()});
    return out;
}

bool virtual_transport::owns(const std::string& open_path) const {
    // Claims every path with the prefix, whether or not a device with that path exists.
    return open_path.rfind(path_prefix, 0) == 0;
}

std::unique_ptr<hid_device_handle> virtual_transport::open(const std::string& open_path) {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& d : devices_)
        if (d->open_path() == open_path) return d->open();
    return nullptr;
}

} // namespace qvk::sim
