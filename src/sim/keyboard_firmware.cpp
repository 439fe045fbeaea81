/*
 * Turns each packet the tool writes into one complete message, answers it and updates the
 * keyboard's state. handle() checks the packet type and rebuilds chunked blocks per command in
 * rebuilds_. It then logs the message and routes it under lock_ to on_block or on_short. on_short
 * answers reads from device_records, switches between keyboard and bootloader kinds through
 * response.restart_as, and makes a stored image the running firmware. on_block stores fixed-length
 * records and passes firmware images to on_firmware_image, which checks them and keeps an accepted
 * one for the next start-upgrade command. The on_* helpers and device_info_reply_locked expect
 * lock_ to be held already; the public accessors take it themselves.
 */
#include "sim/keyboard_firmware.h"

#include <algorithm>
#include <cstring>

#include "common/text_codec.h"
#include "link/command_catalogue.h"
#include "link/link_kind.h"
#include "maint/firmware_file.h"

namespace qvk::sim {

namespace {
// Byte offsets inside the device-information reply: the name starts at byte 8.
constexpr size_t off_info_name = 8;
constexpr size_t info_name_max = 24; // bytes before the terminating NUL
// With the version word at 33, bytes 8 to 31 hold up to 24 name bytes and byte 32 stays zero as
// the terminator.
constexpr size_t off_info_version = 33;
// A status reply is a single reply whose first payload byte is the status.
constexpr size_t off_status = packet::off_block_data;
// A chunked block may announce up to the 22-bit total; the firmware image is
// the only block of no fixed length.
constexpr uint32_t image_length_max = packet::total_length_max;
// Once the log reaches 65536 messages, handle() drops the oldest 32768 before appending.
constexpr size_t message_log_max = 1 << 16;
} // namespace

// name_ is declared before factory_name_, so it copies the argument before factory_name_ moves
// from it; reversing the two would leave one of them holding a moved-from string.
keyboard_firmware::keyboard_firmware(std::string name, uint16_t firmware_version)
    : name_(name), factory_name_(std::move(name)), firmware_version_(firmware_version) {}

// Maps each fixed-size block write command to its record length. Every other command maps to 0,
// including the firmware image.
size_t keyboard_firmware::block_length(uint8_t c) {
    switch (c) {
    case cmd::rf_firmware_header: return record_size::rf_firmware_header;
    case cmd::write_name: return record_size::device_name;
    case cmd::write_scan_params: return record_size::scan_params;
    case cmd::write_mac_table: return record_size::mac_table;
    case cmd::write_flayer: return record_size::flayer;
    case cmd::write_tlayer: return record_size::tlayer;
    case cmd::write_indicator_actions: return record_size::indicator_actions;
    case cmd::write_layer_state: return record_size::layer_state;
    case cmd::custom_bkl_settings: return record_size::custom_settings;
    case cmd::write_custom_data: return record_size::custom_picture;
    case cmd::write_ambient_group: return record_size::ambient_group;
    case cmd::write_indicator_lights: return record_size::indicator_lights;
    case cmd::write_beads: return record_size::beads;
    case cmd::spectrum_frame: return record_size::spectrum_frame;
    case cmd::write_macro: return record_size::macro_group;
    case cmd::write_trigger_mode: return record_size::trigger_mode;
    default: return 0;
    }
}

// The firmware image has no fixed length, so it is named here explicitly.
bool keyboard_firmware::is_block_command(uint8_t c) { return c == cmd::firmware_image || block_length(c) != 0; }

// The packet starts zero-filled, so bytes past the payload stay zero; a payload longer than
// single_block_max is cut to that size.
packet::packet64 keyboard_firmware::single_reply(uint8_t command, std::span<const uint8_t> payload) {
    packet::packet64 p{};
    p[0] = packet::packet_type;
    p[packet::off_command] = command;
    if (!payload.empty())
        std::memcpy(&p[packet::off_block_data], payload.data(), std::min(payload.size(), packet::single_block_max));
    return p;
}

std::vector<packet::packet64> keyboard_firmware::record_reply(uint8_t command, unsigned sub,
                                                              std::span<const uint8_t> data) {
    // Data that fits one report goes out as a single reply; longer data is split by segment_block,
    // and the callback collects each chunk and always returns true.
    if (data.size() <= packet::single_block_max) return {single_reply(command, data)};
    std::vector<packet::packet64> out;
    packet::segment_block(command, sub, data.data(), data.size(), [&](const packet::packet64& c) {
        out.push_back(c);
        return true;
    });
    return out;
}

packet::packet64 keyboard_firmware::status_reply(uint8_t s) {
    // Built as an empty single reply, then the status byte is set at the first data byte.
    packet::packet64 p = single_reply(cmd::maintenance_status, {});
    p[off_status] = s;
    return p;
}

packet::packet64 keyboard_firmware::device_info_reply_locked() const {
    // The name is stored as UTF-8 and sent in the host's ANSI encoding.
    const std::string name = to_host_ansi(name_);
    // At most 24 bytes, never ending in the first half of a two-byte character.
    size_t n = 0;
    while (n < name.size()) {
        // A byte of 0x81 or above counts as the first of a two-byte character. With 23 single
        // bytes followed by such a byte, n is 23, 23+2 > 24 stops the loop, and the split
        // character is left out.
        const size_t step = uint8_t(name[n]) >= 0x81 ? 2 : 1;
        if (n + step > info_name_max) break;
        n += step;
    }
    // A lead byte at the very end of the string can push n one past its size. For example, "ab"
    // followed by a lone lead byte gives n = 4 with size 3, so n is clamped back to 3.
    n = std::min(n, name.size());
    packet::packet64 p{};
    p[0] = packet::packet_type;
    p[packet::off_command] = cmd::device_info;
    std::memcpy(&p[off_info_name], name.data(), n);
    packet::write_u16(&p[off_info_version], firmware_version_);
    return p;
}

packet::packet64 keyboard_firmware::device_info_reply() const {
    std::lock_guard<std::mutex> g(lock_);
    // Public entry that takes the lock; on_short calls the _locked variant because handle()
    // already holds it.
    return device_info_reply_locked();
}

std::string keyboard_firmware::name() const {
    std::lock_guard<std::mutex> g(lock_);
    return name_;
}

void keyboard_firmware::set_name(std::string name) {
    std::lock_guard<std::mutex> g(lock_);
    name_ = std::move(name);
}

uint16_t keyboard_firmware::firmware_version() const {
    std::lock_guard<std::mutex> g(lock_);
    return firmware_version_;
}

void keyboard_firmware::set_firmware_version(uint16_t version) {
    std::lock_guard<std::mutex> g(lock_);
    firmware_version_ = version;
}

std::vector<uint8_t> keyboard_firmware::record(uint8_t read_command, unsigned sub) const {
    std::lock_guard<std::mutex> g(lock_);
    // A command or sub without a record gives an empty span and so an empty vector.
    const auto r = records_.find(read_command, sub);
    return {r.begin(), r.end()};
}

bool keyboard_firmware::set_record(uint8_t read_command, unsigned sub, std::span<const uint8_t> data) {
    std::lock_guard<std::mutex> g(lock_);
    auto r = records_.find(read_command, sub);
    // Records are replaced in place only: a size mismatch is refused instead of resizing.
    if (r.empty() || r.size() != data.size()) return false;
    std::copy(data.begin(), data.end(), r.begin());
    return true;
}

bool keyboard_firmware::apply_value(uint8_t command, uint8_t sub, uint16_t value16, uint32_t value32) {
    std::lock_guard<std::mutex> g(lock_);
    // Returns whatever store_short reports; unlike on_short, the result is passed to the caller.
    return records_.store_short(command, sub, value16, value32);
}

void keyboard_firmware::restore_factory() {
    std::lock_guard<std::mutex> g(lock_);
    records_.restore_defaults();
    // Resets records and name only; the firmware version stays as it is.
    name_ = factory_name_;
}

std::vector<host_message> keyboard_firmware::messages() const {
    std::lock_guard<std::mutex> g(lock_);
    return log_;
}

void keyboard_firmware::clear_messages() {
    std::lock_guard<std::mutex> g(lock_);
    log_.clear();
}

keyboard_firmware::response keyboard_firmware::handle(const packet::packet64& p, uint32_t kind) {
    response out;
    // Packets of another type are ignored before locking and never reach the log.
    if (packet::type_of(p.data()) != packet::packet_type) return out;
    const uint8_t c = packet::command_of(p.data());
    std::lock_guard<std::mutex> g(lock_);

    host_message m;
    m.command = c;
    // A non-zero chunk length marks one chunk of a long block; zero means a single report.
    if (packet::chunk_length_of(p.data()) != 0) {
        // A chunk of a long block: a first chunk starts a fresh block of the
        // announced size; anything out of order drops the partial block.
        if (packet::position_of(p.data()) == packet::first) {
            const uint32_t total = packet::total_length_of(p.data());
            // A zero or oversized total is refused without touching any partial block already open
            // for this command.
            if (total == 0 || total > image_length_max) return out;
            // A new first chunk replaces any unfinished block of the same command.
            rebuilds_[c] = std::make_unique<data_rebuild>(total);
            rebuild_subs_[c] = packet::chunk_sub_of(p.data());
        }
        auto it = rebuilds_.find(c);
        // A later chunk with no block started for its command is dropped.
        if (it == rebuilds_.end()) return out;
        // Every chunk names the record it belongs to (a layer, a picture):
        // a chunk that names another one would store its bytes in the wrong
        // record, so the partial block is dropped.
        const int r = packet::chunk_sub_of(p.data()) == rebuild_subs_[c] ? it->second->add_chunk(p.data())
                                                                          : int(data_rebuild::error);
        // Incomplete blocks are neither logged nor answered until their last chunk arrives.
        if (r == data_rebuild::more) return out;
        if (r == data_rebuild::complete) {
            m.block = true;
            m.chunked = true;
            m.sub = packet::chunk_sub_of(p.data());
            m.data.assign(it->second->data(), it->second->data() + it->second->received());
        }
        // The rebuild is dropped on both completion and error, so the next chunk of this command
        // must be a first chunk.
        rebuilds_.erase(it);
        if (r != data_rebuild::complete) return out;
    } else if (is_block_command(c)) {
        m.block = true;
        // A single-report block carries the whole data area, whatever the record's size; on_block
        // takes its first bytes.
        m.data.assign(p.begin() + packet::off_block_data, p.end());
    } else {
        m.sub = p[packet::off_sub];
        m.value16 = packet::read_u16(&p[packet::off_value16]);
        m.value32 = packet::read_u32(&p[packet::off_value32]);
    }
    // A demo keyboard runs for hours with a spectrum frame every 40 ms: keep
    // the newest messages only.
    if (log_.size() >= message_log_max) log_.erase(log_.begin(), log_.begin() + message_log_max / 2);
    log_.push_back(m);
    if (m.block) on_block(m, kind, out);
    else on_short(m, kind, out);
    return out;
}

void keyboard_firmware::on_short(const host_message& m, uint32_t kind, response& out) {
    const uint8_t c = m.command;
    // Device information is answered in every link kind, before any bootloader or keyboard check.
    if (c == cmd::device_info) {
        out.replies.push_back(device_info_reply_locked());
        return;
    }
    if (is_bootloader_kind(kind)) {
        switch (c) {
        case cmd::start_keyboard:
            // The USB bootloader starts the keyboard; the 2.4 GHz bootloader
            // starts the receiver.
            out.restart_as = kind == kind_rf_boot ? kind_rf_receiver : kind_usb;
            break;
        case cmd::factory_defaults:
            // Factory defaults act only in the USB bootloader; other bootloaders ignore the
            // command without replying.
            if (kind != kind_usb_boot) break;
            records_.restore_defaults();
            name_ = factory_name_;
            out.replies.push_back(status_reply(status::defaults_restored));
            break;
        case cmd::start_upgrade:
            // Without an accepted image, the command does nothing: no reply and no restart.
            if (stored_image_.empty()) break;
            if (kind == kind_usb_boot)
                firmware_version_ = packet::read_u16(&stored_image_[firmware::off_version]);
            stored_image_.clear();
            out.replies.push_back(status_reply(status::firmware_updated));
            break;
        default: break; // a bootloader holds no records
        }
        return;
    }
    // Any kind that is neither a bootloader nor a keyboard gets no answer.
    if (!is_keyboard_kind(kind)) return;
    if (device_records::is_read_command(c)) {
        const auto r = records_.find(c, m.sub);
        // An unknown sub gives an empty record and no reply at all.
        if (!r.empty()) out.replies = record_reply(c, m.sub, r);
        return;
    }
    switch (c) {
    case cmd::start_bootloader:
        // Only the cable link can enter the bootloader; a pending image transfer is cancelled.
        if (kind != kind_usb) break; // only over the cable
        transfer_prepared_ = false;
        out.restart_as = kind_usb_boot;
        break;
    case cmd::prepare_firmware:
        transfer_prepared_ = true;
        // Preparing discards any image stored earlier, so only the image sent next can be upgraded
        // to.
        stored_image_.clear();
        out.replies.push_back(status_reply(status::ready_for_image));
        break;
    case cmd::start_upgrade:
        // Restarts in the same mode; a stored image becomes the running firmware.
        if (!stored_image_.empty()) firmware_version_ = packet::read_u16(&stored_image_[firmware::off_version]);
        stored_image_.clear();
        transfer_prepared_ = false;
        // Restarting as the same kind still invalidates every open handle.
        out.restart_as = kind;
        break;
    // Every other short command is a write; its result is not reported back.
    default: records_.store_short(c, uint8_t(m.sub), m.value16, m.value32); break;
    }
}

void keyboard_firmware::alter_next_store(uint8_t command) {
    std::lock_guard<std::mutex> g(lock_);
    // A set, so arming the same command twice still alters only one block.
    altered_stores_.insert(command);
}

void keyboard_firmware::on_block(const host_message& m, uint32_t kind, response& out) {
    const uint8_t c = m.command;
    // The image is passed on in any kind; on_firmware_image decides whether the kind takes it.
    if (c == cmd::firmware_image) {
        on_firmware_image(m.data, kind, out);
        return;
    }
    if (c == cmd::rf_firmware_header) {
        // The header is kept only in the 2.4 GHz bootloader and only when long enough, trimmed to
        // the header record's size.
        if (kind == kind_rf_boot && m.data.size() >= record_size::rf_firmware_header)
            receiver_header_.assign(m.data.begin(), m.data.begin() + record_size::rf_firmware_header);
        return;
    }
    if (!is_keyboard_kind(kind)) return;
    // A chunked block must be exactly as long as its record; a single report
    // carries 56 bytes of which the record takes the first ones.
    const size_t length = block_length(c);
    // For a single report, the record must fit the report's data area; otherwise the write is
    // dropped without a reply.
    if (m.chunked ? m.data.size() != length : length > packet::single_block_max) return;
    std::string new_name;
    std::vector<uint8_t> data = m.data;
    // erase runs first, so the armed fault is used up by this block even when it cannot be
    // applied. For a 10-byte record, byte 9 is inverted.
    if (altered_stores_.erase(c) != 0 && length != 0 && length <= data.size()) data[length - 1] ^= 0xFF;
    // store_block reports the decoded name through new_name; it is adopted only for the name write
    // and only when the store succeeded.
    if (records_.store_block(c, m.sub, data, &new_name) && c == cmd::write_name) name_ = new_name;
}

void keyboard_firmware::on_firmware_image(const std::vector<uint8_t>& data, uint32_t kind, response& out) {
    bool ok = false;
    if (kind == kind_rf_boot) {
        // The receiver's image is the payload alone; its header, sent just
        // before, tells the payload's length and CRC-8.
        ok = firmware::receiver_image_ok(receiver_header_, data);
        // The header serves one image only; a second image needs a new header.
        receiver_header_.clear();
    } else if (kind == kind_usb_boot || is_keyboard_kind(kind)) {
        // In keyboard mode an image is taken only after command 71 prepared
        // the transfer; one that comes unannounced is a data error.
        ok = (kind == kind_usb_boot || transfer_prepared_) && firmware::keyboard_image_ok(data);
    } else {
        // Other kinds get no reply and no state change.
        return;
    }
    // Any image uses up the preparation, whether it is accepted or not.
    transfer_prepared_ = false;
    // A rejected image also discards the one stored before it.
    if (ok) stored_image_ = data;
    else stored_image_.clear();
    out.replies.push_back(status_reply(ok ? status::image_stored : status::data_error));
}

} // namespace qvk::sim
