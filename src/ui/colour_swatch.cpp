/*
 * Paints a swatch as a rectangle of its colour, framed in the text colour, with its cursor on top.
 * A palette lays swatches out in one row, and each swatch reports presses with its index.
 * set_colour announces the name only on a real change.
 */
#include "ui/colour_swatch.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/colour.h"
#include "ui/dialogs.h"
#include "ui/drawn_accessible.h"
#include "ui/drawn_cursor.h"

namespace qvk {

colour_swatch::colour_swatch(QWidget* parent) : QWidget(parent), cursor_(new drawn_cursor(this)) {}

void colour_swatch::set_colour(QRgb rrggbb) {
    const QRgb was = colour_;
    // Masking drops any alpha byte: 0xFF123456 becomes 0x123456.
    colour_ = rrggbb & 0xFFFFFF;
    update();
    if (colour_ != was) announce_name(this);
}

bool colour_swatch::pick(Qt::MouseButton button, dialog_service& dialogs) {
    if (button == Qt::LeftButton) {
        if (const auto c = dialogs.pick_colour(QColor(colour_))) set_colour(c->rgb());
        return true;
    }
    if (button == Qt::RightButton) {
        set_colour(colour::random_colour());
        return true;
    }
    return false;
}

void colour_swatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Framed in the page's text colour: dark on light skins, light on dark.
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(QColor(colour_));
    // Drawing to width() - 1 and height() - 1 keeps the frame's right and bottom edges inside the
    // widget.
    p.drawRect(0, 0, width() - 1, height() - 1);
    cursor_->paint(p);
}

void colour_swatch::mousePressEvent(QMouseEvent* e) {
    if (on_click) on_click(e->button());
}

colour_palette::colour_palette(int count, int side, int gap, QWidget* parent)
    : QWidget(parent), row_(new focus_row(this)) {
    for (int i = 0; i < count; ++i) {
        auto* s = new colour_swatch(this);
        row_->add(s, &s->cursor());
        s->setObjectName(QStringLiteral("icon_c%1").arg(i));
        // Swatch i starts at i * (side + gap); with side 16 and gap 4, the third starts at 40.
        s->setGeometry(i * (side + gap), 0, side, side);
        s->on_click = [this, i](Qt::MouseButton b) {
            if (on_click) on_click(i, b);
        };
        swatches_.push_back(s);
    }
    // No trailing gap: 3 swatches of 16 with gap 4 give 3 * 20 - 4 = 56; a count of 0 gives width
    // 0.
    resize(count > 0 ? count * (side + gap) - gap : 0, side);
}

colour_swatch* colour_palette::swatch(int i) const {
    return i >= 0 && i < count() ? swatches_[size_t(i)] : nullptr;
}

void colour_palette::randomise() {
    for (colour_swatch* s : swatches_) s->set_colour(colour::random_colour());
}

} // namespace qvk
