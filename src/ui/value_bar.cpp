#include "ui/value_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>

#include "ui/drawn_cursor.h"

#include "ui/drawn_accessible.h"

namespace qvk {

namespace {
constexpr int margin = 2;
// How far behind the press a keyboard step starts its drag.
constexpr int run_up = 16;
} // namespace

value_bar::value_bar(QWidget* parent) : QWidget(parent), cursor_(new drawn_cursor(this)) {
    cursor_->on_step = [this](int steps) { step(steps); };
}

void value_bar::step(int steps) {
    const int lo = margin, hi = width() - margin;
    if (!active_ || armed_ || steps == 0 || !on_press || hi <= lo) return;
    const int dir = steps > 0 ? 1 : -1;
    const int wanted = steps > 0 ? steps : -steps;
    const QString original = text_;
    const int original_fill = fill_;
    // Pressed where the value is now: the fill ends about `margin` left of
    // the pointer that set it.
    int x = std::clamp(fill_ + margin, lo, hi);
    const QPointer<value_bar> alive(this);
    armed_ = on_press(x);
    if (!alive || !armed_) return;
    const int press_x = x;
    const bool press_kept = text_ == original;
    // Dragged on until the bar has shown `wanted` new values beyond the
    // one it started from. A drag may map the pointer a few pixels away
    // from where a press does, so the drag starts a little behind the
    // press and no value on the way is skipped.
    int taken = 0, settled_x = -1;
    QString last = original;
    for (int at = std::clamp(x - dir * run_up, lo, hi); at >= lo && at <= hi && taken < wanted; at += dir) {
        if (on_drag) on_drag(at);
        if (!alive) return;
        x = at;
        if (text_ == original && taken == 0) settled_x = at;
        const bool beyond = dir > 0 ? fill_ > original_fill : fill_ < original_fill;
        if (beyond && text_ != last && text_ != original) {
            ++taken;
            last = text_;
            settled_x = at;
        }
    }
    // Where nothing more is shown (an end), the value goes back to the last
    // one counted, or to the one it started from.
    if (settled_x >= 0 && settled_x != x && on_drag) {
        on_drag(settled_x);
        if (!alive) return;
        x = settled_x;
    } else if (settled_x < 0 && press_kept && text_ != original) {
        armed_ = on_press(press_x);
        if (!alive || !armed_) return;
        x = press_x;
    }
    armed_ = false;
    if (on_release) on_release(Qt::LeftButton, x);
}

void value_bar::set_fill(int fill) {
    fill_ = fill;
    update();
}

void value_bar::set_fill_colour(QRgb colour) {
    fill_colour_ = colour;
    update();
}

void value_bar::set_text(const QString& text) {
    text_ = text;
    update();
}

void value_bar::set_value(int value, int minimum, int maximum) {
    const bool changed = value != value_;
    value_ = value;
    minimum_ = minimum;
    maximum_ = maximum;
    if (changed) announce_value(this, value);
}

void value_bar::set_active(bool active) {
    if (active != active_) {
        QAccessible::State s;
        s.disabled = true;
        announce_state(this, s);
    }
    active_ = active;
    if (!active) armed_ = false;
    update();
}

void value_bar::set_text_colour_over_fill(std::optional<QRgb> colour) {
    text_over_fill_ = colour;
    update();
}

QFont value_bar::text_font() const {
    QFont f = font();
    f.setBold(true);
    return f;
}

QRgb value_bar::text_colour() const {
    if (!active_) return inactive_text;
    if (text_over_fill_) {
        const int text_w = QFontMetrics(text_font()).horizontalAdvance(text_);
        if (fill_ >= (width() - text_w) / 2) return *text_over_fill_;
    }
    return 0xFFFFFF;
}

void value_bar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(QColor(background));
    p.drawRect(0, 0, width() - 1, height() - 1);
    const QRect inner(QPoint(margin, margin), QPoint(width() - margin - 1, height() - margin - 1));
    if (!active_) {
        p.fillRect(inner, QColor(inactive_fill));
    } else if (fill_ >= margin) {
        p.fillRect(QRect(QPoint(margin, margin), QPoint(std::min(fill_, width() - margin) - 1, height() - margin - 1)),
                   QColor(fill_colour_));
    }
    p.setFont(text_font());
    p.setPen(QColor(text_colour()));
    p.drawText(rect(), Qt::AlignCenter, text_);
    cursor_->paint(p);
}

void value_bar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !active_) return;
    const int x = int(e->position().x());
    armed_ = on_press ? on_press(x) : false;
}

void value_bar::mouseMoveEvent(QMouseEvent* e) {
    if (armed_ && on_drag) on_drag(int(e->position().x()));
}

void value_bar::mouseReleaseEvent(QMouseEvent* e) {
    if (!armed_) return;
    armed_ = false;
    if (on_release) on_release(e->button(), int(e->position().x()));
}

} // namespace qvk
