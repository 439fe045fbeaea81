#include "app/accessibility.h"

#include "app/busy_indicator.h"
#include "app/ui_batt_disp.h"
#include "layers/layer_tile_accessible.h"
#include "ui/drawn_accessible.h"

namespace qvk {

namespace {

constexpr spoken_text activity_text{9834, "活动指示"};
constexpr spoken_text talking_text{9835, "正在与键盘通信"};
constexpr spoken_text idle_text{9836, "空闲"};

// The title bar's indicator says whether the tool is talking to the keyboard.
class busy_accessible final : public drawn_accessible {
public:
    explicit busy_accessible(busy_indicator* b) : drawn_accessible(b, QAccessible::Animation, activity_text) {}

    QAccessible::State state() const override {
        QAccessible::State s = drawn_accessible::state();
        s.busy = indicator().animating();
        return s;
    }
    QStringList actionNames() const override { return {}; }

protected:
    QString details() const override { return say(indicator().animating() ? talking_text : idle_text); }

private:
    const busy_indicator& indicator() const { return *static_cast<const busy_indicator*>(control()); }
};

QAccessibleInterface* app_accessible(QObject* o) {
    if (auto* b = dynamic_cast<busy_indicator*>(o)) return new busy_accessible(b);
    return ui_batt_disp::accessible_for(o);
}

// Qt asks once per object, with the name of its class: the tool's controls
// are told apart by their type, whatever name Qt asks with.
QAccessibleInterface* drawn_controls_factory(const QString&, QObject* o) {
    if (!o || !o->isWidgetType()) return nullptr;
    if (QAccessibleInterface* i = ui_control_accessible(o)) return i;
    if (QAccessibleInterface* i = layer_tile_accessible(o)) return i;
    return app_accessible(o);
}

} // namespace

void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(drawn_controls_factory);
}

} // namespace qvk
