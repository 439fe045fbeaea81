#pragma once
// Waiting in a benchmark for the window to reach a state.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

namespace qvk::bench {

// Handles events until done() holds; false once timeout_ms have passed.
// Without spin_ms each turn sleeps until an event comes, leaving the cores
// to the link's threads; with it, events are handled in slices of spin_ms
// without sleeping, so a figure taken right after the wait starts from a
// thread that was running, as it is when a user clicks.
inline bool run_until(const std::function<bool()>& done, int timeout_ms, int spin_ms = 0) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeout_ms) return false;
        if (spin_ms > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, spin_ms);
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
    }
    return true;
}

} // namespace qvk::bench
