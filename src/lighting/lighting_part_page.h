#pragma once
// A page that edits one part of the shared lighting record (the backlight,
// beads, ambient groups, indicator lights): it is marked, and Ctrl+S saves,
// only when its own part differs from what the keyboard holds.

#include <vector>

#include "lighting/lighting_parts.h"
#include "ui/keyboard_page.h"
#include "ui/page_host.h"

namespace qvk {

class lighting_part_page : public keyboard_page {
public:
    lighting_part_page(page_host& host, led::parts part) : keyboard_page(host), part_(part) {}

    std::vector<record_ref> unsaved_records() override {
        if (!led::lighting_edited(host().records(), part_)) return {};
        return {record_ref::of(record_kind::lighting)};
    }
    void save_unsaved() override {
        if (led::lighting_edited(host().records(), part_)) host().save_lighting(part_);
    }

private:
    led::parts part_;
};

} // namespace qvk
