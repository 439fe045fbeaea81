#include "app/demo_keyboard.h"

#include "link/link_kind.h"

namespace qvk {

std::shared_ptr<sim::virtual_transport> make_demo_transport() {
    auto demo = std::make_shared<sim::virtual_transport>();
    demo->add(std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK Demo Keyboard", 0x0105));
    return demo;
}

} // namespace qvk
