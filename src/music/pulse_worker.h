#pragma once
// A connection to the sound server together with the one thread that uses
// it. Everything that may wait on the server (connecting, asking for the
// default output or its volume, opening and running a capture) is handed to
// this thread as a job, so the thread that hands it on never waits; jobs
// tell their results through the caller's message sink.
// Destroying the worker ends any wait on the server at once (however long
// the server takes to answer) and joins the thread.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "music/pulse_session.h"

namespace qvk::music {

class pulse_worker {
public:
    using job = std::function<void(pulse_session&)>;

    pulse_worker();
    ~pulse_worker();
    pulse_worker(const pulse_worker&) = delete;
    pulse_worker& operator=(const pulse_worker&) = delete;

    // Queues a job; jobs run one after the other, in the order posted.
    // Jobs not started when the worker goes are dropped.
    void post(job j);
    // True once the worker is being destroyed: a job that runs for long
    // (a capture) ends when it sees this.
    bool stopping() const { return stop_.load(); }

private:
    void run();

    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<job> jobs_;
    pulse_session session_; // the worker thread's alone, but for wake()
    std::thread thread_;
};

} // namespace qvk::music
