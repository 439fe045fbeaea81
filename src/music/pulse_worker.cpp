/*
 * Runs posted jobs one at a time, in order, on a thread of their own, against a session that only
 * this thread drives. The session's interrupt check reads stop_, so the destructor's flag plus
 * wake() end any loop wait inside a running job, and the thread then exits without taking the
 * queued jobs.
 */
#include "music/pulse_worker.h"

namespace qvk::music {

pulse_worker::pulse_worker() {
    // The interrupt hook is installed before the thread starts, so no job can run without it.
    session_.set_interrupt([this] { return stopping(); });
    thread_ = std::thread([this] { run(); });
}

pulse_worker::~pulse_worker() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // stop_ is set under the lock so the waiting thread cannot check its predicate and then
        // miss the notify.
        stop_ = true;
    }
    changed_.notify_all();
    session_.wake();
    thread_.join();
}

void pulse_worker::post(job j) {
    {
        std::lock_guard<std::mutex> g(lock_);
        jobs_.push_back(std::move(j));
    }
    changed_.notify_all();
}

void pulse_worker::run() {
    for (;;) {
        job next;
        {
            std::unique_lock<std::mutex> g(lock_);
            changed_.wait(g, [this] { return stop_ || !jobs_.empty(); });
            // Stopping takes priority over queued jobs, which are dropped.
            if (stop_) return;
            next = std::move(jobs_.front());
            jobs_.pop_front();
        }
        next(session_);
    }
}

} // namespace qvk::music
