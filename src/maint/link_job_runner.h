#pragma once
// Runs a keyboard job to its end over a keyboard link on the calling thread,
// without a window: the link's messages are waited for here, its replies fed
// to the job, and a reply that does not come within the time limit ends the
// job. Used by the command line and the benchmarks.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "link/hidconnect.h"
#include "link/link_messages.h"
#include "maint/job_feed.h"
#include "maint/keyboard_jobs.h"

namespace qvk::backup {

// Collects what a link reports, for a thread that waits on it.
class waiting_sink final : public link_message_sink {
public:
    struct message {
        uint32_t what;
        uintptr_t wparam;
        intptr_t lparam;
    };
    void post_message(uint32_t message, uintptr_t wparam, intptr_t lparam) override;
    // Waits up to timeout_ms for a message; false when none came.
    bool wait(message& out, int timeout_ms);
    // Reports the link has received so far.
    size_t reports_received() const { return reports_.load(); }

private:
    std::atomic<size_t> reports_{0};
    std::mutex lock_;
    std::condition_variable arrived_;
    std::deque<message> messages_;
};

// Sends a job's requests on a started link.
class link_channel final : public job_channel {
public:
    explicit link_channel(hidconnect& link) : link_(link) {}
    bool send_read(uint8_t command, uint8_t sub) override;
    bool send_write(const record_write& w) override;

private:
    hidconnect& link_;
};

struct run_options {
    // Longest wait for the next report of an awaited reply.
    int reply_timeout_ms = 3000;
    // Called whenever a record is done.
    std::function<void(size_t done, size_t total)> progress;
    // Set from elsewhere to stop after the record in flight.
    const std::atomic<bool>* stop = nullptr;
};

// `link` must be started and report to `sink`.
void run_job(hidconnect& link, waiting_sink& sink, keyboard_job& job, const run_options& options = {});

} // namespace qvk::backup
