// The screen readers' view of the drawn controls every page shares: keys
// and grid positions, colour swatches and palettes, value bars, switches,
// click panels, selector strips and grids of choices.

#include <QAccessibleValueInterface>
#include <cmath>

#include "ui/choice_grid.h"
#include "ui/click_panel.h"
#include "ui/colour_swatch.h"
#include "ui/drawn_accessible.h"
#include "ui/key_picture.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"
#include "ui/value_bar.h"

namespace qvk {

namespace {

constexpr spoken_text key_text{9820, "按键 %1"};
constexpr spoken_text key_functions_text{9821, "按键 %1：弹起 %2，按下 %3"};
constexpr spoken_text key_colour_text{9822, "按键 %1：%2"};
constexpr spoken_text position_text{9823, "第 %1 列，第 %2 行：%3"};
constexpr spoken_text colour_text{9829, "颜色"};
constexpr spoken_text palette_place_text{9830, "颜色 %1/%2"};
constexpr spoken_text palette_text{9831, "调色板"};
constexpr spoken_text value_text{9832, "数值"};
constexpr spoken_text switch_text{9833, "开关"};
constexpr spoken_text choices_text{9840, "选择列表"};
constexpr spoken_text panel_text{9843, "面板"};
constexpr spoken_text nothing_text{9844, "无"};

// A key of a keyboard drawing says its ID and the two functions on it (or
// its colour on the lighting pages); a position of the bare matrix grid its
// column, row and colour. The page's hint, the functions in full, is the
// description.
class key_accessible final : public drawn_accessible {
public:
    explicit key_accessible(key_picture* k)
        : drawn_accessible(k, k->grid_position() ? QAccessible::Cell : QAccessible::Button, key_text) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return drawn_accessible::text(t);
        const key_picture& k = key();
        const QString colour = k.shown_colour() ? colour_words(*k.shown_colour()) : QString();
        if (k.grid_position())
            return say(position_text).arg(QString::number(k.column() + 1), QString::number(k.row() + 1), colour);
        const QString id = QString::number(k.key_id());
        if (k.shown_colour()) return say(key_colour_text).arg(id, colour);
        if (k.upper_text().isEmpty() && k.lower_text().isEmpty()) return say(key_text).arg(id);
        const auto or_nothing = [this](const QString& s) { return s.isEmpty() ? say(nothing_text) : s; };
        return say(key_functions_text).arg(id, or_nothing(k.upper_text()), or_nothing(k.lower_text()));
    }
    QAccessible::State state() const override {
        QAccessible::State s = drawn_accessible::state();
        if (key().shown_colour()) {
            s.selectable = true;
            s.selected = key().chosen();
        }
        return s;
    }

private:
    const key_picture& key() const { return *static_cast<const key_picture*>(control()); }
};

// A swatch says its colour, and its place in a palette.
class swatch_accessible final : public drawn_accessible {
public:
    explicit swatch_accessible(colour_swatch* s) : drawn_accessible(s, QAccessible::Button, colour_text) {}

    QString text(QAccessible::Text t) const override {
        const auto* s = static_cast<const colour_swatch*>(control());
        if (t == QAccessible::Value) return colour_words(s->colour());
        if (t != QAccessible::Name) return drawn_accessible::text(t);
        if (const auto* p = dynamic_cast<const colour_palette*>(s->parentWidget()))
            for (int i = 0; i < p->count(); ++i)
                if (p->swatch(i) == s)
                    return say(palette_place_text).arg(QString::number(i + 1), QString::number(p->count())) +
                           QStringLiteral(": ") + colour_words(s->colour());
        return drawn_accessible::text(t);
    }

protected:
    QString details() const override { return colour_words(static_cast<const colour_swatch*>(control())->colour()); }
};

// A value bar is a slider: its name is its caption, its value the value it
// shows. A value set by a screen reader acts as the mouse does: a press at
// the point of the bar that stands for the value, a move a pixel at a time
// until the bar shows that value (or the nearest a pixel reaches), and the
// release there, so the page takes it as it takes one set by hand.
class bar_accessible final : public drawn_accessible, public QAccessibleValueInterface {
public:
    explicit bar_accessible(value_bar* b) : drawn_accessible(b, QAccessible::Slider, value_text) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value || t == QAccessible::Description) return bar().text();
        return drawn_accessible::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = drawn_accessible::state();
        if (!bar().active()) s.disabled = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return drawn_accessible::interface_cast(t);
    }
    QVariant currentValue() const override { return bar().value(); }
    QVariant maximumValue() const override { return bar().maximum(); }
    QVariant minimumValue() const override { return bar().minimum(); }
    QVariant minimumStepSize() const override { return 1; }
    void setCurrentValue(const QVariant& v) override {
        auto& b = const_cast<value_bar&>(bar());
        const int lo = b.minimum(), hi = b.maximum();
        if (!b.active() || hi <= lo || !b.on_press) return;
        const int value = std::clamp(v.toInt(), lo, hi);
        // The middle of the value's stretch of the bar (its inner part lies
        // between x = 2 and width - 2).
        const double span = double(b.width() - 4);
        int x = std::clamp(2 + int(std::lround((value - lo + 0.5) * span / double(hi - lo))), 2, b.width() - 2);
        if (!b.on_press(x)) return;
        int heading = 0;
        while (b.value() != value && b.on_drag) {
            const int towards = b.value() < value ? 1 : -1;
            if (heading != 0 && towards != heading) break; // the value lies between two pixels
            heading = towards;
            if (x + towards < 2 || x + towards > b.width() - 2) break;
            x += towards;
            b.on_drag(x);
        }
        if (b.on_release) b.on_release(Qt::LeftButton, x);
    }

private:
    const value_bar& bar() const { return *static_cast<const value_bar*>(control()); }
};

// A switch is a check box that is on or off.
class switch_accessible final : public drawn_accessible {
public:
    explicit switch_accessible(toggle_switch* s) : drawn_accessible(s, QAccessible::CheckBox, switch_text) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return sw().isChecked() ? QStringLiteral("ON") : QStringLiteral("OFF");
        return drawn_accessible::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = drawn_accessible::state();
        s.checkable = true;
        s.checked = sw().isChecked();
        return s;
    }
    QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action == toggleAction() || action == pressAction()) const_cast<toggle_switch&>(sw()).click();
    }

private:
    const toggle_switch& sw() const { return *static_cast<const toggle_switch*>(control()); }
};

// A click panel is a button captioned with its text.
class panel_accessible final : public drawn_accessible {
public:
    explicit panel_accessible(click_panel* p) : drawn_accessible(p, QAccessible::Button, panel_text) {}

    QString text(QAccessible::Text t) const override {
        const auto* p = static_cast<const click_panel*>(control());
        if (t == QAccessible::Name && p->accessibleName().isEmpty() && !p->text().isEmpty()) return p->text();
        return drawn_accessible::text(t);
    }
};

} // namespace

QAccessibleInterface* ui_control_accessible(QObject* o) {
    if (auto* k = dynamic_cast<key_picture*>(o)) return new key_accessible(k);
    if (auto* s = dynamic_cast<colour_swatch*>(o)) return new swatch_accessible(s);
    if (auto* p = dynamic_cast<colour_palette*>(o)) return new drawn_accessible(p, QAccessible::Grouping, palette_text);
    if (auto* b = dynamic_cast<value_bar*>(o)) return new bar_accessible(b);
    if (auto* s = dynamic_cast<toggle_switch*>(o)) return new switch_accessible(s);
    if (auto* p = dynamic_cast<click_panel*>(o)) return new panel_accessible(p);
    if (auto* s = dynamic_cast<selector_strip*>(o)) return new drawn_accessible(s, QAccessible::List, choices_text);
    return choice_grid_accessible(o);
}

} // namespace qvk
