/*
 * Builds a new virtual transport holding one virtual USB keyboard, and returns that transport with
 * the keyboard's open path.
 */
#include "app/demo_keyboard.h"

#include "link/link_kind.h"

namespace qvk {

demo_keyboard make_demo_keyboard() {
    auto transport = std::make_shared<sim::virtual_transport>();
    auto keyboard = std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK Demo Keyboard", 0x0105);
    transport->add(keyboard);
    return {transport, keyboard->open_path()};
}

} // namespace qvk
