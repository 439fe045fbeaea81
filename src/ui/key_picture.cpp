#include "ui/key_picture.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/drawn_accessible.h"

namespace qvk {

key_picture::key_picture(unsigned column, unsigned row, QWidget* parent)
    : QWidget(parent), column_(column), row_(row) {
    setObjectName(QStringLiteral("key_%1_%2").arg(column).arg(row));
}

void key_picture::set_shown_texts(const QString& upper, const QString& lower) {
    if (upper == upper_ && lower == lower_) return;
    upper_ = upper;
    lower_ = lower;
    announce_name(this);
}

void key_picture::set_shown_colour(QRgb rrggbb, bool chosen) {
    rrggbb &= 0xFFFFFF;
    const bool chosen_changed = chosen != chosen_;
    if (colour_ == rrggbb && !chosen_changed) return;
    colour_ = rrggbb;
    chosen_ = chosen;
    announce_name(this);
    if (chosen_changed) {
        QAccessible::State s;
        s.selected = true;
        announce_state(this, s);
    }
}

void key_picture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void key_picture::mousePressEvent(QMouseEvent* e) {
    if (on_press) on_press(*this, e->button(), e->position().toPoint());
}

void key_picture::mouseReleaseEvent(QMouseEvent* e) {
    if (on_release) on_release(*this, e->button(), e->position().toPoint());
}

} // namespace qvk
