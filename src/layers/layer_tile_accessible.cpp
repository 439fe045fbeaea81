/*
 * Gives screen readers a check-box view of each layer tile. tile_accessible builds the spoken name
 * from the layer number, a word for state 0, 1 or 2 and, when the tile is unsaved, an added note.
 * It marks the box checked whenever the state is not 0, which matches the checked-state changes
 * layer_tile announces. layer_tile_accessible creates this interface only for objects that are
 * layer tiles.
 */
#include "layers/layer_tile_accessible.h"

#include "layers/layer_tile.h"
#include "ui/drawn_accessible.h"

namespace qvk {

namespace {

constexpr spoken_text layer_name{9824, "第 %1 层"};
constexpr spoken_text on_text{9825, "开"};
constexpr spoken_text off_text{9826, "关"};
constexpr spoken_text default_text{9827, "默认层"};

class tile_accessible final : public drawn_accessible {
public:
    explicit tile_accessible(layer_tile* t) : drawn_accessible(t, QAccessible::CheckBox, layer_name) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return drawn_accessible::text(t);
        QString name = say(layer_name).arg(tile().layer()) + QStringLiteral(", ") + state_word();
        if (tile().unsaved()) name += QStringLiteral(", ") + say(unsaved_edit_text);
        return name;
    }
    QAccessible::State state() const override {
        QAccessible::State s = drawn_accessible::state();
        s.checkable = true;
        s.checked = tile().state() != 0;
        return s;
    }

private:
    // control() is the widget given to the base constructor, and the factory passes only layer
    // tiles, so the static cast holds.
    const layer_tile& tile() const { return *static_cast<const layer_tile*>(control()); }
    QString state_word() const {
        switch (tile().state()) {
        case 1: return say(on_text);
        case 2: return say(default_text);
        default: return say(off_text);
        }
    }
};

} // namespace

QAccessibleInterface* layer_tile_accessible(QObject* o) {
    auto* t = dynamic_cast<layer_tile*>(o);
    return t ? new tile_accessible(t) : nullptr;
}

} // namespace qvk
