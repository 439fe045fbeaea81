#pragma once
// Hands the packets a link receives to a running keyboard job: the awaited
// reply's single report, or its chunks put back together. Packets of other
// commands are left to whoever else listens on the link.

#include <cstdint>

#include "link/reply_reassembly.h"
#include "maint/keyboard_jobs.h"

namespace qvk::backup {

class job_feed {
public:
    // True when the packet was part of the reply the job waits for (taken,
    // also when it broke the reply).
    bool feed(keyboard_job& job, const uint8_t* packet64);
    void clear() { reassembly_.clear(); }

private:
    reply_reassembly reassembly_;
};

} // namespace qvk::backup
