#pragma once
// The backlight page's changes made while an earlier send is still going
// out, kept in the order the user made them. The keyboard applies a speed,
// a parameter or a centre correction to the effect running when it arrives,
// so none of them may pass an effect change, nor an effect change pass
// them. A newer value of a kind takes the place of the waiting one only
// when nothing between them is ordered against it; otherwise it waits
// behind. The master switch keeps its place against everything.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace qvk::backlight {

class held_sends {
public:
    using entry = std::pair<int, uint32_t>; // send type, value

    void put(int type, uint32_t value);
    std::optional<entry> take();
    bool empty() const { return waiting_.empty(); }
    size_t size() const { return waiting_.size(); }

private:
    std::vector<entry> waiting_;
};

} // namespace qvk::backlight
