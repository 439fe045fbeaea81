/*
 * Writes and reads whole-keyboard backup files in the layout the header describes. The `kinds`
 * table is the one place that gives each record kind its size and count, and `read_sub`,
 * `size_of`, `record_of`, `record_label` and `records_to_keep` all derive from it. `encode` lays
 * out the header, the table and the data, and computes the header CRC last because that CRC covers
 * the finished table. `decode` checks the magic, version, size and header CRC, then walks the
 * entries in order with a running data offset, refusing the whole file at the first fault. `load`
 * and `save` wrap the file reading and replacing, and `check_fit` compares a backup with the
 * connected keyboard.
 */
#include "maint/backup_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/chosen_file.h"
#include "common/replace_file.h"
#include "link/packet.h"
#include "link/record_writes.h"

namespace qvk::backup {

namespace {

struct kind_info {
    record_kind kind;
    size_t size;
    unsigned count; // records of the kind; 1 for a plain record
    const char* label;
};

// Row order is the order `records_to_keep` lists records in, and so the order they are read and
// restored. `record_of` stops at the first row whose read command matches, so a later row with the
// same read command could never be named by a file.
constexpr kind_info kinds[] = {
    {record_kind::layer_state, record_size::layer_state, 1, "layer state"},
    {record_kind::flayer, record_size::flayer, record_size::flayer_count, "function layer"},
    {record_kind::tlayer, record_size::tlayer, record_size::tlayer_count, "trigger layer"},
    {record_kind::macro_group, record_size::macro_group, record_size::macro_group_count, "macro group"},
    {record_kind::lighting, record_size::lighting, 1, "lighting"},
    {record_kind::custom_picture, record_size::custom_picture, record_size::custom_picture_count, "custom picture"},
    {record_kind::indicator_actions, record_size::indicator_actions, 1, "indicator actions"},
    {record_kind::scan_params, record_size::scan_params, 1, "key-scan settings"},
    {record_kind::trigger_mode, record_size::trigger_mode, 1, "trigger mode"},
    {record_kind::ble_params, record_size::ble_params, 1, "Bluetooth settings"},
};

// Linear search over the table. A kind that is not listed gives nullptr, which the callers turn
// into size 0, sub 0 or the label "record".
const kind_info* info_of(record_kind k) {
    for (const kind_info& i : kinds)
        if (i.kind == k) return &i;
    return nullptr;
}

std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        // One bit per pass: shift right, and XOR in the polynomial when the bit shifted out was
        // set.
        for (int b = 0; b < 8; ++b) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

// No start or final XOR is applied here, so the value can be carried from one span to the next, as
// `header_crc` does.
uint32_t crc32_update(uint32_t crc, std::span<const uint8_t> data) {
    static const std::array<uint32_t, 256> table = make_crc_table();
    for (uint8_t b : data) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

// The header's CRC covers the header before it and the table after it.
uint32_t header_crc(std::span<const uint8_t> file, size_t table_end) {
    // Covers bytes 0 to 36 and skips the 4 CRC bytes at 37 to 40, so the field never covers
    // itself. With 2 records, `table_end` is 41 + 2 × 10 = 61, and the second span is bytes 41 to
    // 60.
    uint32_t crc = crc32_update(0xFFFFFFFFu, file.first(off_header_crc));
    crc = crc32_update(crc, file.subspan(header_size, table_end - header_size));
    return crc ^ 0xFFFFFFFFu;
}

// The result's `backup` stays empty, so a failed decode never hands back part of a file.
load_result failed(load_error e, std::string reason) {
    load_result r;
    r.error = e;
    r.reason = std::move(reason);
    return r;
}

} // namespace

uint32_t crc32(std::span<const uint8_t> data) { return crc32_update(0xFFFFFFFFu, data) ^ 0xFFFFFFFFu; }

uint8_t read_command(record_ref r) { return read_command_of(r.kind); }

uint8_t read_sub(record_ref r) {
    const kind_info* i = info_of(r.kind);
    // Kinds with several records use the index as the sub value. A plain record always uses 0.
    return i && i->count > 1 ? uint8_t(r.index) : 0;
}

size_t size_of(record_kind k) {
    const kind_info* i = info_of(k);
    return i ? i->size : 0;
}

std::optional<record_ref> record_of(uint8_t command, uint8_t sub) {
    for (const kind_info& i : kinds) {
        if (read_command_of(i.kind) != command) continue;
        // A plain record is only named with sub 0. For a kind with several records, the sub must
        // be below its count.
        if (i.count == 1) return sub == 0 ? std::optional(record_ref::of(i.kind)) : std::nullopt;
        return sub < i.count ? std::optional(record_ref{i.kind, sub}) : std::nullopt;
    }
    return std::nullopt;
}

std::string record_label(record_ref r) {
    const kind_info* i = info_of(r.kind);
    if (!i) return "record";
    // The index is shown from 1: index 2 of the function layers reads "function layer 3".
    return i->count > 1 ? std::string(i->label) + " " + std::to_string(r.index + 1) : i->label;
}

std::vector<record_ref> records_to_keep(bool with_bluetooth) {
    std::vector<record_ref> out;
    for (const kind_info& i : kinds) {
        if (i.kind == record_kind::ble_params && !with_bluetooth) continue;
        for (unsigned n = 0; n < i.count; ++n) out.push_back({i.kind, n});
    }
    return out;
}

std::vector<uint8_t> encode(const contents& c) {
    std::vector<const kept_record*> kept;
    for (const kept_record& r : c.records)
        if (r.bytes.size() == size_of(r.ref.kind)) kept.push_back(&r);
    size_t total = header_size + kept.size() * entry_size;
    for (const kept_record* r : kept) total += r->bytes.size();

    // Zero-filled, so the part of the name field that the name does not use is already NUL
    // padding.
    std::vector<uint8_t> f(total, 0);
    std::memcpy(f.data() + off_magic, magic, sizeof magic);
    packet::write_u16(f.data() + off_version, format_version);
    // Names longer than the field are cut at `name_size` bytes.
    std::memcpy(f.data() + off_name, c.keyboard.name.data(), std::min(name_size, c.keyboard.name.size()));
    packet::write_u16(f.data() + off_firmware, c.keyboard.firmware_version);
    f[off_columns] = c.keyboard.columns;
    f[off_rows] = c.keyboard.rows;
    packet::write_u16(f.data() + off_count, uint16_t(kept.size()));
    size_t entry = header_size;
    // The data area starts right after the last table entry.
    size_t data = header_size + kept.size() * entry_size;
    for (const kept_record* r : kept) {
        f[entry + entry_off_command] = read_command(r->ref);
        f[entry + entry_off_sub] = read_sub(r->ref);
        packet::write_u32(f.data() + entry + entry_off_length, uint32_t(r->bytes.size()));
        packet::write_u32(f.data() + entry + entry_off_crc, crc32(r->bytes));
        std::memcpy(f.data() + data, r->bytes.data(), r->bytes.size());
        entry += entry_size;
        data += r->bytes.size();
    }
    // Written after every table entry is in place, because the CRC covers the table.
    packet::write_u32(f.data() + off_header_crc, header_crc(f, header_size + kept.size() * entry_size));
    return f;
}

load_result decode(std::span<const uint8_t> file) {
    // The magic is tested first, so a short file without the magic is reported as not a backup. A
    // file that has the magic but is under 41 bytes is reported as cut short.
    if (file.size() < sizeof magic || std::memcmp(file.data() + off_magic, magic, sizeof magic) != 0)
        return failed(load_error::not_a_backup, "not a keyboard backup file");
    if (file.size() < header_size) return failed(load_error::damaged, "the backup file is cut short");
    const uint16_t version = packet::read_u16(file.data() + off_version);
    if (version > format_version)
        return failed(load_error::newer_version, "the backup was made by a newer version of the tool (format " +
                                                     std::to_string(version) + ")");
    if (version == 0) return failed(load_error::damaged, "the backup file is damaged (format 0)");
    const size_t count = packet::read_u16(file.data() + off_count);
    // For example, 3 records end the table at 41 + 3 × 10 = 71.
    const size_t table_end = header_size + count * entry_size;
    if (table_end > file.size()) return failed(load_error::damaged, "the backup file is cut short");
    // Checked before any header field is used, so a damaged name, layout or count is never read
    // into the result.
    if (header_crc(file, table_end) != packet::read_u32(file.data() + off_header_crc))
        return failed(load_error::damaged, "the backup file is damaged (its header does not match its checksum)");

    load_result out;
    contents& c = out.backup;
    const char* name = reinterpret_cast<const char*>(file.data() + off_name);
    // `strnlen` stops at `name_size` when the field has no NUL, so a name that fills the whole
    // field is still read without running past it.
    c.keyboard.name.assign(name, strnlen(name, name_size));
    c.keyboard.firmware_version = packet::read_u16(file.data() + off_firmware);
    c.keyboard.columns = file[off_columns];
    c.keyboard.rows = file[off_rows];

    // Indexed by the record's slot, so the same record appearing twice in one file is refused.
    std::vector<bool> seen(record_sources::slot_count, false);
    size_t data = table_end;
    for (size_t n = 0; n < count; ++n) {
        const uint8_t* e = file.data() + header_size + n * entry_size;
        const std::optional<record_ref> ref = record_of(e[entry_off_command], e[entry_off_sub]);
        if (!ref) return failed(load_error::damaged, "the backup file is damaged (an unknown record)");
        const size_t slot = record_sources::slot(*ref);
        // A slot outside the range is refused as well, which keeps the `seen` index in bounds.
        if (slot >= seen.size() || seen[slot])
            return failed(load_error::damaged, "the backup file is damaged (" + record_label(*ref) + " twice)");
        seen[slot] = true;
        const uint32_t length = packet::read_u32(e + entry_off_length);
        if (length != size_of(ref->kind))
            return failed(load_error::damaged,
                          "the backup file is damaged (" + record_label(*ref) + " has the wrong length)");
        // Written as a subtraction because `data` never passes `file.size()`: it starts at
        // `table_end`, which is checked above, and grows only by lengths that fit. So this test
        // cannot overflow.
        if (length > file.size() - data) return failed(load_error::damaged, "the backup file is cut short");
        const std::span<const uint8_t> bytes = file.subspan(data, length);
        if (crc32(bytes) != packet::read_u32(e + entry_off_crc))
            return failed(load_error::damaged,
                          "the backup file is damaged (" + record_label(*ref) + " does not match its checksum)");
        // The bytes are copied, so the result does not depend on `file` staying alive.
        c.records.push_back({*ref, {bytes.begin(), bytes.end()}});
        data += length;
    }
    // Each record's length is fixed by its kind, so any bytes left over mean the file is not what
    // its table says.
    if (data != file.size())
        return failed(load_error::damaged, "the backup file is damaged (bytes after its last record)");
    return out;
}

load_result load(const std::string& path) {
    // The read is capped at `file_size_max`, and a larger file is refused before it is decoded.
    const chosen_file f = read_chosen_file(path, file_size_max);
    switch (f.status) {
    case chosen_file_status::ok: return decode(f.bytes);
    case chosen_file_status::too_large: return failed(load_error::not_a_backup, "the file is too large for a backup");
    case chosen_file_status::not_regular: return failed(load_error::open_failed, "not a regular file");
    case chosen_file_status::missing: return failed(load_error::open_failed, "no such file");
    case chosen_file_status::open_failed:
    // Failing to open and failing to read give the same message.
    case chosen_file_status::read_failed: break;
    }
    return failed(load_error::open_failed, "the file cannot be read");
}

bool save(const std::string& path, const contents& c) {
    return replace_file(path, encode(c)) == replace_file_result::ok;
}

fit check_fit(const contents& c, uint8_t columns, uint8_t rows, bool keyboard_has_bluetooth) {
    fit f;
    // A layout mismatch refuses the whole backup, and `not_on_keyboard` is left empty in that
    // case.
    if (c.keyboard.columns != columns || c.keyboard.rows != rows) {
        f.refused = "the backup is of a keyboard with another layout (" + std::to_string(c.keyboard.columns) + " x " +
                    std::to_string(c.keyboard.rows) + " keys, this one has " + std::to_string(columns) + " x " +
                    std::to_string(rows) + ")";
        return f;
    }
    for (const kept_record& r : c.records)
        if (r.ref.kind == record_kind::ble_params && !keyboard_has_bluetooth) f.not_on_keyboard.push_back(r.ref);
    return f;
}

} // namespace qvk::backup
