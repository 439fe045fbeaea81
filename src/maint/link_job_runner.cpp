/*
 * Runs one keyboard job to its end on the calling thread. `waiting_sink` queues the link's
 * messages under a mutex, and `run_job` takes them off in 50 ms waits. Between waits, `run_job`
 * hands each pending reply to the job through `job_feed`. `link_channel` turns the job's read and
 * write requests into queued link commands. The job ends when it finishes, when the link reports
 * loss or a send result of 1, or when it is told to time out.
 */
#include "maint/link_job_runner.h"

#include <chrono>

namespace qvk::backup {

void waiting_sink::post_message(uint32_t what, uintptr_t wparam, intptr_t lparam) {
    // The count is atomic, so `reports_received()` can read it from another thread without the
    // lock.
    if (what == msg::report_queued) ++reports_;
    {
        std::lock_guard<std::mutex> g(lock_);
        messages_.push_back({what, wparam, lparam});
    }
    // The lock is released before notifying, so the woken waiter does not block on it again.
    arrived_.notify_one();
}

bool waiting_sink::wait(message& out, int timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    // The predicate guards against spurious wakeups, and a message already queued returns at once
    // without waiting.
    if (!arrived_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return !messages_.empty(); })) return false;
    out = messages_.front();
    messages_.pop_front();
    return true;
}

bool link_channel::send_read(uint8_t command, uint8_t sub) {
    return link_.queue_command(command, sub, 0, 0, true) == 0;
}

bool link_channel::send_write(const record_write& w) {
    // A write without a block queues a plain command carrying its two values. A write with a block
    // queues the block and its size instead.
    if (w.block.empty()) return link_.queue_command(w.command, w.sub, w.value16, w.value32, true) == 0;
    return link_.queue_block(w.command, w.sub, uint32_t(w.block.size()), w.block.data(), true) == 0;
}

void run_job(hidconnect& link, waiting_sink& sink, keyboard_job& job, const run_options& options) {
    using clock = std::chrono::steady_clock;
    link_channel channel(link);
    job_feed feed;
    // Starting at the largest `size_t` makes the first `report_progress` call report even when
    // nothing is done yet.
    size_t reported = size_t(-1);
    auto report_progress = [&] {
        if (options.progress && job.done() != reported) {
            reported = job.done();
            options.progress(job.done(), job.total());
        }
    };
    job.start(channel);
    clock::time_point last_heard = clock::now();
    while (!job.finished()) {
        if (options.stop && options.stop->load()) job.cancel();
        report_progress();
        waiting_sink::message m{};
        // The 50 ms bound sets how often the stop flag and the reply timeout are looked at, even
        // when the link is silent. Messages other than the two below are consumed and dropped.
        const bool got = sink.wait(m, 50);
        if (got && m.what == msg::link_lost) {
            job.on_link_lost();
            break;
        }
        if (got && m.what == msg::send_done && m.wparam == 1) {
            job.on_link_lost();
            break;
        }
        packet::packet64 p;
        // Drains the replies already waiting. It stops early once the job finishes, or when
        // `pop_reply` returns nonzero.
        while (!job.finished() && link.pending_replies() != 0 && !link.pop_reply(p.data())) {
            // Only a reply the feed accepts counts as hearing from the keyboard and resets the
            // timeout clock.
            if (!feed.feed(job, p.data())) continue;
            last_heard = clock::now();
            report_progress();
            if (options.stop && options.stop->load()) job.cancel();
        }
        // Example: with the default 3000 ms, `on_timeout` is called after more than 3 s pass since
        // the last accepted reply, or since `start`.
        if (!job.finished() && clock::now() - last_heard > std::chrono::milliseconds(options.reply_timeout_ms))
            job.on_timeout();
    }
    // Reports the final count, in case the job finished inside the reply loop after its last
    // report.
    report_progress();
}

} // namespace qvk::backup
