#pragma once
// The demo keyboard: a virtual USB keyboard to try every page without a
// real one. Started with --demo, or from the empty device list.

#include <memory>
#include <string>

#include "sim/virtual_keyboard.h"

namespace qvk {

struct demo_keyboard {
    std::shared_ptr<sim::virtual_transport> transport;
    std::string open_path; // of the keyboard on that transport
};
demo_keyboard make_demo_keyboard();

} // namespace qvk
