#pragma once
// The demo keyboard: a virtual USB keyboard to try every page without a
// real one. Started with --demo, or from the empty device list.

#include <memory>

#include "sim/virtual_keyboard.h"

namespace qvk {

std::shared_ptr<sim::virtual_transport> make_demo_transport();

} // namespace qvk
