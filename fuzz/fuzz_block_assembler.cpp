// Feeds captured audio packets of arbitrary lengths to the block assembler:
// every block it hands over must be exactly the next 4096 bytes of what was
// appended, in order, with nothing lost, repeated or made up, and the bytes
// it still holds must be the rest.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "music/block_assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace mu = qvk::music;
    // Everything appended so far, and how much of it came out in blocks.
    std::vector<uint8_t> appended;
    size_t handed_over = 0;
    mu::block_assembler assembler([&](std::span<const uint8_t, mu::block_bytes> block) {
        if (handed_over + mu::block_bytes > appended.size() ||
            std::memcmp(block.data(), appended.data() + handed_over, mu::block_bytes) != 0)
            std::abort();
        handed_over += mu::block_bytes;
    });
    // Each packet: two bytes of length (scaled so packets of several blocks
    // occur), then its bytes taken round from the input.
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = size_t(data[at] | data[at + 1] << 8) % (3 * mu::block_bytes + 7);
        at += 2;
        std::vector<uint8_t> packet(length);
        for (size_t i = 0; i < length; ++i) packet[i] = data[(at + i) % size];
        at += std::min<size_t>(length, 64);
        appended.insert(appended.end(), packet.begin(), packet.end());
        assembler.append(packet);
        // Every whole block has come out; what is held is less than one.
        const size_t held = appended.size() - handed_over;
        if (held >= mu::block_bytes || held != assembler.fill() + assembler.carry()) std::abort();
    }
    return 0;
}
