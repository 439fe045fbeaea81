#pragma once
// Whole-keyboard backups (.qvkbak): every record the tool can write back to
// a keyboard, with what identifies the keyboard they came from.
//
// File map, little-endian:
//   0   4 bytes  magic "QVKB"
//   4   u16      format version
//   6   25 bytes the keyboard's name (UTF-8, NUL-padded)
//   31  u16      firmware version (minor, major)
//   33  u8       layout: matrix columns in use
//   34  u8       layout: matrix rows in use
//   35  u16      number of records
//   37  u32      CRC-32 of bytes 0-36 and of the record table
//   41  the record table, one 10-byte entry per record:
//         0 u8 read command, 1 u8 sub value, 2 u32 length, 6 u32 CRC-32
//   then the records themselves in table order, nothing after them.
// A record is named by the command that reads it from the keyboard and its
// sub value (the layer, group or picture number).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/command_catalogue.h"
#include "link/record_sources.h"

namespace qvk::backup {

constexpr uint8_t magic[4] = {'Q', 'V', 'K', 'B'};
constexpr uint16_t format_version = 1;

constexpr size_t off_magic = 0;
constexpr size_t off_version = 4;
constexpr size_t off_name = 6;
constexpr size_t name_size = record_size::device_name;
constexpr size_t off_firmware = 31;
constexpr size_t off_columns = 33;
constexpr size_t off_rows = 34;
constexpr size_t off_count = 35;
constexpr size_t off_header_crc = 37;
constexpr size_t header_size = 41;

constexpr size_t entry_off_command = 0;
constexpr size_t entry_off_sub = 1;
constexpr size_t entry_off_length = 2;
constexpr size_t entry_off_crc = 6;
constexpr size_t entry_size = 10;

// No backup is larger (every record once is about 250 kB).
constexpr size_t file_size_max = 1u << 20;

// CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, start and final
// XOR 0xFFFFFFFF).
uint32_t crc32(std::span<const uint8_t> data);

// Where a record is read from: its read command and sub value, and its size.
uint8_t read_command(record_ref r);
uint8_t read_sub(record_ref r);
size_t size_of(record_kind k);
// The record a (read command, sub) of the table names; nothing when it
// names no record a backup holds.
std::optional<record_ref> record_of(uint8_t command, uint8_t sub);
// A short English name for messages on the command line ("function layer 3").
std::string record_label(record_ref r);

// Every record a backup of a keyboard holds, in the order they are read and
// restored: the Bluetooth settings only for a keyboard that has Bluetooth.
std::vector<record_ref> records_to_keep(bool with_bluetooth);

struct keyboard_identity {
    std::string name;
    uint16_t firmware_version = 0;
    uint8_t columns = 0;
    uint8_t rows = 0;
};

struct kept_record {
    record_ref ref;
    std::vector<uint8_t> bytes;
};

struct contents {
    keyboard_identity keyboard;
    std::vector<kept_record> records;
};

// The whole file for `c`. Records whose size is wrong are left out.
std::vector<uint8_t> encode(const contents& c);

enum class load_error {
    none,
    open_failed,   // the file cannot be read
    not_a_backup,  // no backup magic, or too short to be one
    newer_version, // written by a newer tool
    damaged,       // header, table or length do not add up, or a CRC differs
};

struct load_result {
    load_error error = load_error::none;
    // One line saying what is wrong, for messages (English).
    std::string reason;
    contents backup;
};

// Checks every field and every CRC; `backup` is filled only when all pass.
load_result decode(std::span<const uint8_t> file);
load_result load(const std::string& path);

// Writes to a new file that replaces `path`; false when it could not.
bool save(const std::string& path, const contents& c);

// What a backup may give to the connected keyboard.
struct fit {
    // Empty when the backup can be restored; else why not (English).
    std::string refused;
    // Records the keyboard does not have: listed, never written.
    std::vector<record_ref> not_on_keyboard;
};
fit check_fit(const contents& c, uint8_t columns, uint8_t rows, bool keyboard_has_bluetooth);

} // namespace qvk::backup
