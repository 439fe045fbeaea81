/*
 * Reads, checks and builds the firmware file format declared in the header. A table-driven CRC-8
 * covers the payload. The common header is copied into a zero-padded array, so a short file can be
 * examined without bounds checks. The link kind picks the header size, the expected target and the
 * largest allowed file. load_file reads the file with that size cap and runs check_file; the
 * caller then asks about an older version and calls check_fields. image_to_send and
 * receiver_header split a 2.4 GHz file into what is sent, the make_* functions build valid files,
 * and the *_image_ok functions check a received image.
 */
#include "maint/firmware_file.h"

#include <algorithm>
#include <array>

#include "common/chosen_file.h"
#include "link/link_kind.h"
#include "link/packet.h"

namespace qvk::firmware {

using packet::read_u16;
using packet::read_u32;
using packet::write_u16;
using packet::write_u32;

namespace {

constexpr uint8_t crc_polynomial = 0x31;

// Entry i is byte i shifted through eight MSB-first division steps. For example, i = 1 doubles to
// 0x80 after seven steps, and the eighth step XORs in 0x31, so t[1] = 0x31; t[0] stays 0.
std::array<uint8_t, 256> make_crc_table() {
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint8_t c = uint8_t(i);
        // The uint8_t cast drops the bit shifted out of the top, which stands for the x^8 term the
        // 0x31 polynomial leaves out.
        for (int b = 0; b < 8; ++b) c = uint8_t((c & 0x80) ? (c << 1) ^ crc_polynomial : c << 1);
        t[i] = c;
    }
    return t;
}

// The vector starts all zero, so every header byte not written here (fields 13 and 17, padding,
// the receiver header) reads 0. header is 32 or 48, so the payload always lands right after the
// last header byte.
std::vector<uint8_t> make_file(std::span<const uint8_t> payload, uint16_t version, uint16_t target,
                               size_t header) {
    std::vector<uint8_t> f(header + payload.size(), 0);
    write_u16(&f[off_generator], generator_version);
    write_u16(&f[off_target], target);
    f[off_marker_a] = marker_a;
    f[off_marker_b] = marker_b;
    f[off_crc] = crc8(payload);
    write_u16(&f[off_version], version);
    write_u32(&f[off_length], uint32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), f.begin() + std::ptrdiff_t(header));
    return f;
}

// The common header; a file shorter than a header reads as if padded with
// zero bytes, so the checks run in their usual order on it too.
std::array<uint8_t, header_size> common_header(std::span<const uint8_t> file) {
    std::array<uint8_t, header_size> h{};
    std::copy_n(file.begin(), std::min(file.size(), header_size), h.begin());
    return h;
}

} // namespace

// Each data byte XORed into the running CRC indexes the table, which equals shifting that byte
// through bit by bit. The CRC starts at 0 with no final XOR, so empty data gives 0.
uint8_t crc8(std::span<const uint8_t> data) {
    static const std::array<uint8_t, 256> table = make_crc_table();
    uint8_t crc = 0;
    for (uint8_t b : data) crc = table[crc ^ b];
    return crc;
}

size_t header_size_for(uint32_t link_kind) {
    return link_kind == kind_rf_boot ? rf_file_header_size : header_size;
}

uint16_t target_for(uint32_t link_kind) { return link_kind == kind_rf_boot ? target_receiver : target_keyboard; }

fault check_file(std::span<const uint8_t> file, uint32_t link_kind) {
    const std::array<uint8_t, header_size> header_bytes = common_header(file);
    const uint8_t* h = header_bytes.data();
    const uint16_t target = read_u16(h + off_target);
    const bool generator_sign = read_u16(h + off_generator) == generator_version;
    const bool target_sign = target == target_keyboard || target == target_receiver;
    const bool marker_sign = h[off_marker_a] == marker_a && h[off_marker_b] == marker_b;
    // A file showing none of the three signs is reported as not a firmware file. If any one sign
    // is present, the specific checks below name the first field that is wrong.
    if (!generator_sign && !target_sign && !marker_sign) return fault::not_firmware;
    if (!generator_sign) return fault::generator;
    // A keyboard file chosen on the 2.4 GHz bootloader, or a receiver file on any other link,
    // stops here.
    if (read_u16(h + off_target) != target_for(link_kind)) return fault::target;
    const size_t header = header_size_for(link_kind);
    // Held as 64 bits, so adding the header cannot wrap even when the field reads 0xFFFFFFFF.
    const uint64_t length = read_u32(h + off_length);
    // For example, a 1000-byte payload needs a 1032-byte file on most links and a 1048-byte file
    // on the 2.4 GHz bootloader.
    if (length + header != file.size()) return fault::size;
    // The size check above guarantees file.size() >= header, so this subspan is in range; it may
    // be empty.
    if (crc8(file.subspan(header)) != h[off_crc]) return fault::crc;
    if (h[off_marker_a] != marker_a || h[off_marker_b] != marker_b) return fault::markers;
    return fault::none;
}

size_t file_size_max_for(uint32_t link_kind) {
    return link_kind == kind_rf_boot ? rf_file_header_size + image_size_max : image_size_max;
}

// file is cleared first so that it stays empty on every failure return.
fault load_file(const std::string& path, uint32_t link_kind, std::vector<uint8_t>& file) {
    file = {};
    chosen_file chosen = read_chosen_file(path, file_size_max_for(link_kind));
    switch (chosen.status) {
    case chosen_file_status::ok: break;
    case chosen_file_status::missing:
    case chosen_file_status::open_failed: return fault::open;
    case chosen_file_status::not_regular:
    case chosen_file_status::read_failed: return fault::read;
    case chosen_file_status::too_large: return fault::size;
    }
    const fault f = check_file(chosen.bytes, link_kind);
    if (f == fault::none) file = std::move(chosen.bytes);
    return f;
}

fault check_fields(std::span<const uint8_t> file) {
    const std::array<uint8_t, header_size> h = common_header(file);
    if (read_u16(&h[off_field_a]) > field_limit || read_u16(&h[off_field_b]) > field_limit) return fault::fields;
    return fault::none;
}

uint16_t version_of(std::span<const uint8_t> file) { return read_u16(&common_header(file)[off_version]); }

bool older_than_running(std::span<const uint8_t> file, uint32_t link_kind, uint16_t running_version) {
    // An equal version never triggers the question; only a strictly newer running firmware does.
    return link_kind != kind_usb_boot && running_version > version_of(file);
}

std::span<const uint8_t> image_to_send(std::span<const uint8_t> file, uint32_t link_kind) {
    if (link_kind != kind_rf_boot) return file;
    // A receiver file of exactly 48 bytes yields an empty image, which send_receiver_image
    // refuses.
    return file.size() > rf_file_header_size ? file.subspan(rf_file_header_size) : std::span<const uint8_t>{};
}

std::span<const uint8_t> receiver_header(std::span<const uint8_t> file, uint32_t link_kind) {
    // Returns bytes 32 to 47, or nothing on other links or for a file too short to hold them.
    if (link_kind != kind_rf_boot || file.size() < rf_file_header_size) return {};
    return file.subspan(off_rf_header, rf_header_size);
}

std::vector<uint8_t> make_keyboard_file(std::span<const uint8_t> payload, uint16_t version) {
    return make_file(payload, version, target_keyboard, header_size);
}

std::vector<uint8_t> make_receiver_file(std::span<const uint8_t> payload, uint16_t version) {
    std::vector<uint8_t> f = make_file(payload, version, target_receiver, rf_file_header_size);
    // The receiver header repeats the payload's length and CRC, so both CRCs in the file cover the
    // same payload bytes.
    write_u32(&f[off_rf_header + off_rf_payload_length], uint32_t(payload.size()));
    f[off_rf_header + off_rf_payload_crc] = crc8(payload);
    return f;
}

bool keyboard_image_ok(std::span<const uint8_t> file) {
    // The check runs as on the USB link, so it expects the keyboard target and a 32-byte header,
    // and it requires a non-empty payload.
    return file.size() > header_size && check_file(file, kind_usb) == fault::none &&
           check_fields(file) == fault::none;
}

bool receiver_image_ok(std::span<const uint8_t> rf_header, std::span<const uint8_t> payload) {
    // Rejects a header of the wrong size or an empty payload before reading the length and CRC
    // fields.
    if (rf_header.size() != rf_header_size || payload.empty()) return false;
    return read_u32(&rf_header[off_rf_payload_length]) == payload.size() &&
           rf_header[off_rf_payload_crc] == crc8(payload);
}

} // namespace qvk::firmware
