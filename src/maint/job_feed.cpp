/*
 * Passes one received packet to the job's awaited reply: a single report's payload goes straight
 * on, while chunked replies go through the reassembly until a record is complete or broken.
 */
#include "maint/job_feed.h"

#include <algorithm>
#include <vector>

#include "link/packet.h"

namespace qvk::backup {

bool job_feed::feed(keyboard_job& job, const uint8_t* p) {
    const std::optional<awaited_reply> a = job.awaiting();
    if (!a || packet::command_of(p) != a->command) return false;
    // A packet of the same command but another type is still claimed, so no other listener acts on
    // it, but the job never sees it.
    if (packet::type_of(p) != packet::packet_type) return true;
    if (!a->chunked()) {
        const size_t n = std::min(a->size, packet::packet_size - packet::off_block_data);
        job.on_reply(a->command, a->sub, {p + packet::off_block_data, n});
        return true;
    }
    std::vector<uint8_t> record;
    uint32_t sub = 0;
    switch (reassembly_.add(a->command, uint32_t(a->size), p, record, sub)) {
    case data_rebuild::complete: job.on_reply(a->command, uint8_t(sub), record); break;
    case data_rebuild::error: job.on_broken_reply(); break;
    default: break;
    }
    return true;
}

} // namespace qvk::backup
