/*
 * Gives the tool's painted controls an accessible face: the text a screen reader speaks, change
 * announcements, and a generic interface that reports a control's name, description, actions and,
 * when the widget implements drawn_items, one child interface per item. Item children are created
 * lazily by drawn_accessible::child, registered with Qt, kept by id in item_ids_ and deleted with
 * their owner. Each drawn_item asks its owner for its name, rectangle and state, so it reflects
 * the control as it is now. Announcements go to Qt and to the optional listener, and are skipped
 * while neither hears them.
 */
#include "ui/drawn_accessible.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "ui/drawn_cursor.h"
#include "ui/page_host.h"

namespace qvk {

QString spoken(const QWidget* w, spoken_text t) {
    // Dialogs have the window as parent: the first widget up the chain that
    // is a window of the tool knows the language.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (const auto* host = dynamic_cast<const page_host*>(p)) return host->lng(t.id, t.def);
    // Outside any page_host the built-in default is used, read as UTF-8.
    return QString::fromUtf8(t.def);
}

QString colour_words(QRgb rrggbb) {
    // Alpha bits are masked off, and the hex is zero-padded to six digits and uppercased:
    // 0xFF0A0B0C gives "#0A0B0C".
    return QStringLiteral("#%1").arg(uint(rrggbb & 0xFFFFFF), 6, 16, QLatin1Char('0')).toUpper();
}

namespace {

// Set by listen_to_announcements; null means no listener.
announcement_listener listener_ = nullptr;

// Events are built only while a screen reader or a listener hears them.
bool heard() { return listener_ || QAccessible::isActive(); }

// An item of -1 targets the control itself. The event lives on the caller's stack, so a listener
// must not keep the pointer after it returns.
void send(QAccessibleEvent& e, int item) {
    if (item >= 0) e.setChild(item);
    QAccessible::updateAccessibility(&e);
    if (listener_) listener_(&e);
}

// Cuts at the first '\n' and then at the first '\r', so "Copy\r\nmore" gives "Copy".
QString first_line(const QString& s) { return s.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0); }

// One item of a drawn control: it has no widget of its own and asks its
// control for everything it tells.
class drawn_item final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a plain pointer to its owner, which deletes this interface in its destructor.
    drawn_item(const drawn_accessible* owner, int index) : owner_(owner), index_(index) {}

    // An item beyond the control's current count turns invalid instead of disappearing, so a
    // shrinking control leaves stale ids that answer as invalid.
    bool isValid() const override {
        const drawn_items* items = owner_->isValid() ? owner_->items() : nullptr;
        return items && index_ < items->item_count();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return owner_->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // parent() must return a non-const interface, while the item only holds a const owner.
    QAccessibleInterface* parent() const override { return const_cast<drawn_accessible*>(owner_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name) return owner_->item_name(index_);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // item_rect is in the widget's coordinates. Qt wants screen coordinates, so the corner is
    // mapped and the size kept.
    QRect rect() const override {
        if (!isValid()) return {};
        const auto* w = static_cast<const QWidget*>(owner_->object());
        const QRect r = owner_->items()->item_rect(index_);
        return QRect(w->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return owner_->item_role(); }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const drawn_item_state is = owner_->items()->item_state(index_);
        s.selectable = true;
        s.selected = is.chosen;
        const auto* w = static_cast<const QWidget*>(owner_->object());
        s.invisible = !w->isVisible();
        s.disabled = !w->isEnabled();
        // The item the keyboard's cursor is on, while its control has focus.
        s.focusable = true;
        // focused is set only when the widget has a drawn_cursor child; without one the item is
        // never reported as focused.
        for (QObject* c : w->children())
            if (auto* cursor = dynamic_cast<const drawn_cursor*>(c))
                s.focused = w->hasFocus() && cursor->current() == index_;
        return s;
    }
    // The item offers only the action interface; every other interface is refused.
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid())
            owner_->click(Qt::LeftButton, owner_->items()->item_rect(index_).center());
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    const drawn_accessible* owner_;
    int index_;
};

} // namespace

// Each announce function returns before building an event while nothing hears it.
void announce_name(QObject* control, int item) {
    if (!heard()) return;
    QAccessibleEvent e(control, QAccessible::NameChanged);
    send(e, item);
}

void announce_state(QObject* control, QAccessible::State changed, int item) {
    if (!heard()) return;
    QAccessibleStateChangeEvent e(control, changed);
    send(e, item);
}

void announce_value(QObject* control, int value) {
    if (!heard()) return;
    QAccessibleValueChangeEvent e(control, value);
    send(e, -1);
}

void announce_reorder(QObject* control) {
    if (!heard()) return;
    QAccessibleEvent e(control, QAccessible::ObjectReorder);
    send(e, -1);
}

void announce_focus(QObject* control, int item) {
    if (!heard()) return;
    QAccessibleEvent e(control, QAccessible::Focus);
    send(e, item);
}

// Replaces any earlier listener; there is only one at a time.
void listen_to_announcements(announcement_listener listener) { listener_ = listener; }

drawn_accessible::drawn_accessible(QWidget* w, QAccessible::Role role, spoken_text kind)
    : QAccessibleWidget(w, role), kind_(kind) {}

// A zero id marks a slot whose item was never asked for.
drawn_accessible::~drawn_accessible() {
    for (QAccessible::Id id : item_ids_)
        if (id) QAccessible::deleteAccessibleInterface(id);
}

// Null when the widget does not implement drawn_items. Every child method then falls back to Qt's
// widget children.
drawn_items* drawn_accessible::items() const { return dynamic_cast<drawn_items*>(widget()); }

QString drawn_accessible::base_name() const {
    const QWidget* w = widget();
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (!w->toolTip().isEmpty()) return first_line(w->toolTip());
    return say(kind_);
}

QString drawn_accessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name: {
        const QString more = details();
        // With base "Red key" and details "#FF0000" the name is "Red key: #FF0000"; with empty
        // details it is just the base name.
        return more.isEmpty() ? base_name() : base_name() + QStringLiteral(": ") + more;
    }
    case QAccessible::Description: return widget()->toolTip();
    default: return QAccessibleWidget::text(t);
    }
}

int drawn_accessible::childCount() const {
    if (const drawn_items* i = items()) return i->item_count();
    return QAccessibleWidget::childCount();
}

QAccessibleInterface* drawn_accessible::child(int index) const {
    const drawn_items* i = items();
    if (!i) return QAccessibleWidget::child(index);
    if (index < 0 || index >= i->item_count()) return nullptr;
    // Ids grow on demand, padded with zeros: asking first for child 3 makes four slots, three of
    // them still empty.
    if (size_t(index) >= item_ids_.size()) item_ids_.resize(size_t(index) + 1, 0);
    QAccessible::Id& id = item_ids_[size_t(index)];
    // Registered once and kept, so later calls return the same interface for that index.
    if (!id) id = QAccessible::registerAccessibleInterface(new drawn_item(this, index));
    return QAccessible::accessibleInterface(id);
}

int drawn_accessible::indexOfChild(const QAccessibleInterface* c) const {
    if (!items()) return QAccessibleWidget::indexOfChild(c);
    // Only items already created can be found; that covers any interface a caller can hold.
    for (size_t i = 0; i < item_ids_.size(); ++i)
        if (item_ids_[i] && QAccessible::accessibleInterface(item_ids_[i]) == c) return int(i);
    return -1;
}

// x and y are screen coordinates. The first item whose rectangle holds the point wins, and a point
// between items gives null.
QAccessibleInterface* drawn_accessible::childAt(int x, int y) const {
    const drawn_items* i = items();
    if (!i) return QAccessibleWidget::childAt(x, y);
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    for (int n = 0; n < i->item_count(); ++n)
        if (i->item_rect(n).contains(local)) return child(n);
    return nullptr;
}

// Expects items() to be non-null; drawn_item calls it only while valid.
QString drawn_accessible::item_name(int i) const {
    const drawn_items* it = items();
    QString name = it->item_text(i);
    if (it->item_state(i).marked) name += QStringLiteral(", ") + say(unsaved_edit_text);
    return name;
}

QStringList drawn_accessible::actionNames() const {
    // A control with items has no actions of its own; each of its items offers the press instead.
    if (items()) return {};
    return {pressAction(), showMenuAction()};
}

void drawn_accessible::doAction(const QString& action) {
    const QPoint centre = widget()->rect().center();
    if (action == pressAction()) click(Qt::LeftButton, centre);
    else if (action == showMenuAction()) click(Qt::RightButton, centre);
}

// Posted rather than sent, so the click runs after the screen reader's call returns. Qt's event
// queue takes ownership of both events. The press holds the button down and the release reports no
// buttons held.
void drawn_accessible::click(Qt::MouseButton button, QPoint at) const {
    QWidget* w = widget();
    const QPointF global = w->mapToGlobal(QPointF(at));
    QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(at), global, button, button,
                                               Qt::NoModifier));
    QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global, button,
                                               Qt::NoButton, Qt::NoModifier));
}

} // namespace qvk
