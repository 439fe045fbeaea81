#include "link/status_gate.h"

namespace qvk {

bool status_gate::arrive(uint8_t status) {
    if (showing_) {
        waiting_ = status;
        return false;
    }
    return repeat_is_news_ || last_shown_ != status;
}

void status_gate::begin_show(uint8_t status) {
    showing_ = true;
    last_shown_ = status;
    repeat_is_news_ = false;
}

std::optional<uint8_t> status_gate::end_show() {
    showing_ = false;
    std::optional<uint8_t> next = waiting_;
    waiting_.reset();
    // The same status again while it was on screen, with nothing in
    // between, is the one the user just saw.
    if (next && !repeat_is_news_ && next == last_shown_) return std::nullopt;
    return next;
}

} // namespace qvk
