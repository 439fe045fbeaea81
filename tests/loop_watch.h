#pragma once
// A timer on the window thread that shows the window's event loop keeps
// turning: it counts its ticks (only those where `counts` holds, when
// given), keeps the longest pause between two of them, and runs `on_tick`
// at each.

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

namespace qvk::testing {

class loop_watch {
public:
    explicit loop_watch(std::function<bool()> counts = {}) : counts_(std::move(counts)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start();
    }
    int ticks() const { return ticks_; }
    qint64 longest_pause_ms() const { return longest_; }
    std::function<void()> on_tick;

private:
    void tick() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
        if (!counts_ || counts_()) ++ticks_;
        if (on_tick) on_tick();
    }

    std::function<bool()> counts_;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int ticks_ = 0;
};

} // namespace qvk::testing
