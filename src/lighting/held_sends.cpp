#include "lighting/held_sends.h"

#include "lighting/backlight_values.h"

namespace qvk::backlight {

namespace {

// Values the keyboard stores on the effect running when they arrive.
bool per_effect(int type) {
    return type == type_speed || type == type_parameter || type == type_centre_x || type == type_centre_y;
}

// Whether a change of type a may be sent on the other side of a change of
// type b (of another type) without changing what the keyboard ends up with.
bool may_pass(int a, int b) {
    if (a == type_master || b == type_master) return false;
    if (a == type_effect) return !per_effect(b);
    if (b == type_effect) return !per_effect(a);
    return true;
}

} // namespace

void held_sends::put(int type, uint32_t value) {
    for (auto w = waiting_.rbegin(); w != waiting_.rend(); ++w) {
        if (w->first == type) {
            w->second = value;
            return;
        }
        if (!may_pass(type, w->first)) break;
    }
    waiting_.emplace_back(type, value);
}

std::optional<held_sends::entry> held_sends::take() {
    if (waiting_.empty()) return std::nullopt;
    const entry first = waiting_.front();
    waiting_.erase(waiting_.begin());
    return first;
}

} // namespace qvk::backlight
