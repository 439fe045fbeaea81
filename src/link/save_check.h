#pragma once
// Confirming a save: after a write of a record the keyboard can read back,
// the tool reads the record again and compares what it wrote byte for byte
// before it counts the record as saved. Writes the keyboard cannot read back
// (single backlight values, Bluetooth values, rhythm gains, the layer state)
// count as saved once they are sent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/record_sources.h"

namespace qvk {

struct keyboard_records;

class save_check {
public:
    // The check a write calls for; nothing when the write sends no record
    // or the keyboard cannot read it back.
    static std::optional<save_check> for_write(uint32_t command, uint32_t sub, std::span<const uint8_t> data);

    uint8_t read_command() const { return read_command_; }
    uint8_t read_sub() const { return read_sub_; }
    // Size of the reply the read brings.
    size_t reply_size() const { return reply_size_; }
    bool chunked_reply() const;
    record_ref record() const { return record_; }

    // Whether the record read back holds what was written, at its place.
    bool matches(std::span<const uint8_t> read_back) const;
    // The keyboard holds the record read back: it becomes the record's
    // confirmed bytes (the tool's copy, edited meanwhile or not, stays).
    void confirm(keyboard_records& rec, std::span<const uint8_t> read_back) const;

private:
    uint8_t read_command_ = 0;
    uint8_t read_sub_ = 0;
    size_t reply_size_ = 0;
    record_ref record_{record_kind::scan_params, 0};
    // Where the written bytes sit in the record read back.
    size_t offset_ = 0;
    std::vector<uint8_t> written_;
};

// A write the keyboard cannot read back went out: the part of the record it
// changes counts as held by the keyboard as the tool's copy has it. Writes
// of no record, or of records read back, change nothing.
void confirm_sent(keyboard_records& rec, uint32_t command, uint32_t sub);

} // namespace qvk
