/*
 * Draws the label's text with the drawn cursor's frame painted over it, and passes each mouse
 * press to on_press with the button pressed.
 */
#include "ui/click_panel.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/drawn_cursor.h"

namespace qvk {

click_panel::click_panel(QWidget* parent) : QLabel(parent), cursor_(new drawn_cursor(this)) {
    cursor_->right_click_clears = true;
}

void click_panel::paintEvent(QPaintEvent* e) {
    QLabel::paintEvent(e);
    QPainter p(this);
    cursor_->paint(p);
}

void click_panel::mousePressEvent(QMouseEvent* e) {
    if (on_press) {
        const auto act = on_press; // the handler may rebuild the panel's page
        act(e->button());
    }
}

} // namespace qvk
