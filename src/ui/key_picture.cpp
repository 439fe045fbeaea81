/*
 * Paints the stored image with the cursor's focus frame on top, and passes mouse presses and
 * releases on to on_press and on_release when they are set. When its texts, colour or chosen state
 * change, it tells screen readers. Its cursor sees the widget as one item filling it, or as two
 * halves while halves_ is on.
 */
#include "ui/key_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/drawn_accessible.h"
#include "ui/drawn_cursor.h"

namespace qvk {

key_picture::key_picture(unsigned column, unsigned row, QWidget* parent)
    : QWidget(parent), column_(column), row_(row), cursor_(new drawn_cursor(this)) {
    setObjectName(QStringLiteral("key_%1_%2").arg(column).arg(row));
    cursor_->item_count = [this] { return halves_ ? 2 : 1; };
    // Both lambdas read halves_ and the size at each call, so set_halves and resizing take effect
    // without touching the cursor. With a height of 31, half is 15: the upper item is 15 pixels
    // high and the lower one gets the odd pixel, 16.
    cursor_->item_rect = [this](int i) {
        if (!halves_) return rect();
        const int half = height() / 2;
        return i == 0 ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
    };
}

void key_picture::set_shown_texts(const QString& upper, const QString& lower) {
    // If the texts are unchanged, it returns at once so screen readers are not told again.
    if (upper == upper_ && lower == lower_) return;
    upper_ = upper;
    lower_ = lower;
    announce_name(this);
}

void key_picture::set_shown_colour(QRgb rrggbb, bool chosen) {
    // Only the low 24 bits count, so 0xFF6AB5FF is stored and compared as 0x6AB5FF.
    rrggbb &= 0xFFFFFF;
    const bool chosen_changed = chosen != chosen_;
    if (colour_ == rrggbb && !chosen_changed) return;
    colour_ = rrggbb;
    chosen_ = chosen;
    announce_name(this);
    // The selected state is announced only when chosen flipped; a colour change alone only
    // re-announces the name.
    if (chosen_changed) {
        QAccessible::State s;
        s.selected = true;
        announce_state(this, s);
    }
}

void key_picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    cursor_->paint(p);
}

void key_picture::mousePressEvent(QMouseEvent* e) {
    if (on_press) on_press(*this, e->button(), e->position().toPoint());
}

void key_picture::mouseReleaseEvent(QMouseEvent* e) {
    if (on_release) on_release(*this, e->button(), e->position().toPoint());
}

} // namespace qvk
