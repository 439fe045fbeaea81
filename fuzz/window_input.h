#pragma once
// How fuzz_window reads its input, shared with the seed maker: a list of
// steps, each one byte of kind (taken modulo 3) and its arguments.
//
//   0 page   one byte: the menu entry to open (modulo the number of entries)
//   1 reply  command, sub, two bytes of length (little-endian, capped at
//            reply_length_max), then that many payload bytes (zeros where
//            the input ends): sent as the keyboard sends a record, in one
//            report up to 56 bytes and in chunks above
//   2 raw    64 bytes sent as one report, as they are
//
// A step cut short by the end of the input is still taken with zeros.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/packet.h"

namespace window_input {

enum step_kind : uint8_t { page = 0, reply = 1, raw = 2, kind_count = 3 };
// Longer than any record the keyboard sends, so that over-long replies are
// tried too, and short enough to keep each input quick.
constexpr size_t reply_length_max = 4096;

inline void add_page(std::vector<uint8_t>& in, uint8_t entry) { in.insert(in.end(), {page, entry}); }

inline void add_reply(std::vector<uint8_t>& in, uint8_t command, uint8_t sub, const std::vector<uint8_t>& payload) {
    const size_t n = std::min(payload.size(), reply_length_max);
    in.insert(in.end(), {reply, command, sub, uint8_t(n), uint8_t(n >> 8)});
    in.insert(in.end(), payload.begin(), payload.begin() + long(n));
}

inline void add_raw(std::vector<uint8_t>& in, const qvk::packet::packet64& p) {
    in.push_back(raw);
    in.insert(in.end(), p.begin(), p.end());
}

// The packets a keyboard sends for a record: one single-report block up to
// 56 bytes, chunks carrying the sub value above.
inline std::vector<qvk::packet::packet64> reply_packets(uint8_t command, uint8_t sub, const std::vector<uint8_t>& payload) {
    std::vector<qvk::packet::packet64> out;
    if (payload.size() <= qvk::packet::single_block_max) {
        out.push_back(qvk::packet::make_single_block(command, payload.data(), payload.size()));
        return out;
    }
    qvk::packet::segment_block(command, sub, payload.data(), payload.size(), [&](const qvk::packet::packet64& p) {
        out.push_back(p);
        return true;
    });
    return out;
}

// Reads input steps one at a time.
class reader {
public:
    reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> out(n, 0);
        const size_t have = std::min(n, size_ - std::min(at_, size_));
        if (have > 0) std::copy(data_ + at_, data_ + at_ + have, out.begin());
        at_ = std::min(at_ + n, size_);
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

} // namespace window_input
