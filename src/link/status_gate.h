#pragma once
// Maintenance statuses (command 4) may come from the keyboard at any time,
// and most of them open a message. The gate makes sure a device can never
// open more than one at a time: a status that arrives while one is being
// shown waits behind it (only the newest waits), and a status repeated with
// nothing else in between is shown once.

#include <cstdint>
#include <optional>

namespace qvk {

class status_gate {
public:
    // A status arrived: true when it is to be shown now. While another is
    // being shown it waits instead (replacing any that waited before it).
    bool arrive(uint8_t status);
    // Showing a status starts and ends around the code that shows it.
    void begin_show(uint8_t status);
    // Ends the show; returns the status that waited behind it, if any is
    // still due.
    std::optional<uint8_t> end_show();
    bool showing() const { return showing_; }
    // Anything else happened on the link (a send, another reply): the next
    // status is shown even when it repeats the last one.
    void something_else() { repeat_is_news_ = true; }
    // A new connection.
    void reset() { *this = status_gate(); }

private:
    bool showing_ = false;
    std::optional<uint8_t> waiting_;
    std::optional<uint8_t> last_shown_;
    bool repeat_is_news_ = true;
};

} // namespace qvk
