/*
 * Draws every item of a choice grid in the style's push-button look and turns left clicks into
 * choices. Press, move and release track one pressed item and whether the pointer is still on it,
 * and they repaint only the items whose look changes. The value reaches on_choose only when the
 * release lands on the item that was pressed. A drawn cursor, fed the item count and rectangles,
 * marks the current item over the buttons. Tooltips come from item hints, and
 * choice_grid_accessible gives screen readers the grid in its role with button items.
 */
#include "ui/choice_grid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "ui/button_picture.h"
#include "ui/drawn_cursor.h"

namespace qvk {

choice_grid::choice_grid(QAccessible::Role role, spoken_text kind, QWidget* parent)
    : QWidget(parent), cursor_(new drawn_cursor(this)), role_(role), kind_(kind) {
    // Mouse tracking delivers moves with no button down, so hovering can be shown.
    setMouseTracking(true);
    // The cursor reads the items through these callbacks, so items added later are seen without
    // telling it.
    cursor_->item_count = [this] { return count(); };
    cursor_->item_rect = [this](int i) { return items_[size_t(i)].rect; };
}

void choice_grid::add(item it) {
    items_.push_back(std::move(it));
    update(items_.back().rect);
}

int choice_grid::index_of(const QString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].name == name) return int(i);
    return -1;
}

QString choice_grid::item_text(int i) const {
    const item& it = at(i);
    if (!it.hint.isEmpty()) return it.hint;
    // The caption as read: one line, a doubled '&' (shown as one) single.
    return QString(it.caption).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1String("&&"), QLatin1String("&"));
}

int choice_grid::item_at(QPoint p) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].rect.contains(p)) return int(i);
    return -1;
}

void choice_grid::repaint_item(int i) {
    if (i >= 0 && i < count()) update(items_[size_t(i)].rect);
}

void choice_grid::set_hovered(int i) {
    // When the hovered item is unchanged there is nothing to repaint; otherwise both the old and
    // the new item repaint, and repaint_item ignores -1.
    if (i == hovered_) return;
    repaint_item(hovered_);
    hovered_ = i;
    repaint_item(hovered_);
}

void choice_grid::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    QStyleOptionButton o;
    o.initFrom(this);
    // Focus shows as the cursor's frame around one item, not on every button.
    const QStyle::State common = o.state & ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    for (size_t i = 0; i < items_.size(); ++i) {
        const item& it = items_[i];
        // Items outside the area being repainted are skipped, which keeps repainting one item
        // cheap.
        if (!e->rect().intersects(it.rect)) continue;
        o.rect = it.rect;
        o.text = it.caption;
        o.state = common;
        // Sunken only while the pointer is still on the pressed item: dragging off shows it raised
        // again.
        const bool down = int(i) == pressed_ && pressed_in_;
        o.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
        if (int(i) == hovered_ && isEnabled()) o.state |= QStyle::State_MouseOver;
        paint_button(p, *this, o, it.font);
    }
    // The cursor is painted last so that its frame lies over the buttons.
    cursor_->paint(p);
}

void choice_grid::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // A press on no item leaves pressed_ at -1, so later moves and the release do nothing.
    pressed_ = item_at(e->position().toPoint());
    pressed_in_ = pressed_ >= 0;
    // The keyboard cursor follows the click, so the arrows go on from that item.
    if (pressed_ >= 0) cursor_->set_current(pressed_);
    repaint_item(pressed_);
}

void choice_grid::mouseMoveEvent(QMouseEvent* e) {
    const int under = item_at(e->position().toPoint());
    set_hovered(under);
    // Repaints only when the pointer crosses onto or off the pressed item; for example, with item
    // 3 pressed, moving from 3 to 5 flips pressed_in_ to false once.
    if (pressed_ >= 0 && (under == pressed_) != pressed_in_) {
        pressed_in_ = under == pressed_;
        repaint_item(pressed_);
    }
}

void choice_grid::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || pressed_ < 0) return;
    const int chosen = pressed_;
    const bool on_it = item_at(e->position().toPoint()) == chosen;
    // The press is cleared before on_choose runs, so the item repaints raised.
    pressed_ = -1;
    pressed_in_ = false;
    repaint_item(chosen);
    // Last: choosing may close the dialog that holds the grid.
    if (on_it && on_choose) on_choose(items_[size_t(chosen)].value);
}

void choice_grid::leaveEvent(QEvent* e) {
    set_hovered(-1);
    QWidget::leaveEvent(e);
}

bool choice_grid::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int i = item_at(help->pos());
        if (i >= 0 && !items_[size_t(i)].hint.isEmpty())
            QToolTip::showText(help->globalPos(), items_[size_t(i)].hint, this, items_[size_t(i)].rect);
        else
            QToolTip::hideText();
        // Every tooltip event is taken here, so a point with no hint hides any tooltip shown.
        return true;
    }
    return QWidget::event(e);
}

namespace {

class choice_grid_interface final : public drawn_accessible {
public:
    explicit choice_grid_interface(choice_grid* g) : drawn_accessible(g, g->role(), g->kind()) {}
    QAccessible::Role item_role() const override { return QAccessible::Button; }
};

} // namespace

QAccessibleInterface* choice_grid_accessible(QObject* o) {
    // Any object that is not a choice grid gets nullptr.
    if (auto* g = dynamic_cast<choice_grid*>(o)) return new choice_grid_interface(g);
    return nullptr;
}

} // namespace qvk
