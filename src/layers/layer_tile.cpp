/*
 * Draws the layer tiles of a strip and turns their mouse events into callbacks. A layer_tile
 * paints a fill chosen by its state, a two-pixel frame, a centred caption, a star when unsaved and
 * its drawn cursor, and it reports state and unsaved changes to the accessibility layer.
 * layer_tile_row creates the eight tiles under one parent, registers them in a single focus_row
 * and places them by scale. It also keeps the hover outline: each tile's enter and leave callbacks
 * go back to the row, which recolours the outlines and tracks which tiles it has flagged.
 */
#include "layers/layer_tile.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "ui/drawn_accessible.h"
#include "ui/drawn_cursor.h"

namespace qvk {

namespace {
constexpr QRgb fill_closed = 0xBBBBBB;
constexpr QRgb fill_open = 0x73E199;
constexpr QRgb fill_default = 0xFF8040;
} // namespace

layer_tile::layer_tile(unsigned layer, QWidget* parent)
    : QWidget(parent), layer_(layer), cursor_(new drawn_cursor(this)) {
    setObjectName(QStringLiteral("layer_tile_%1").arg(layer));
    // The paint event fills the whole rectangle before drawing anything, so Qt need not clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Any state other than 1 or 2, including a negative one, gets the closed fill.
QRgb layer_tile::fill_of(int state) {
    switch (state) {
    case 1: return fill_open;
    case 2: return fill_default;
    default: return fill_closed;
    }
}

void layer_tile::set_state(int state, const QString& hint) {
    const int was = state_;
    state_ = state;
    setToolTip(hint);
    update();
    // The tooltip and repaint happen even when the state is unchanged; the announcements happen
    // only on a real change.
    if (state == was) return;
    // Checked follows state != 0, so only a move between 0 and non-zero changes it; a move from 1
    // to 2 changes only the spoken name.
    if ((was != 0) != (state != 0)) {
        QAccessible::State s;
        s.checked = true;
        announce_state(this, s);
    }
    announce_name(this);
}

void layer_tile::set_outline(QRgb colour) {
    if (outline_ == colour) return;
    outline_ = colour;
    update();
}

void layer_tile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    p.fillRect(rect(), QColor(fill_of(state_)));
    p.setPen(QColor(outline_));
    // With a one-pixel pen, a rectangle reaching w - 1 lands on the outermost pixels; the inner
    // frame sits one pixel inside it.
    p.drawRect(0, 0, w - 1, h - 1);
    p.setPen(QColor(inner_frame));
    p.drawRect(1, 1, w - 3, h - 3);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    const QString caption = QStringLiteral("L%1").arg(layer_);
    const QFontMetrics fm(f);
    const int tw = fm.horizontalAdvance(caption);
    const int th = fm.height();
    // The caption is centred by hand: for w = 80 and a caption 20 pixels wide, x = 30.
    p.drawText(QRect((w - tw) / 2, (h - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignTop, caption);
    if (unsaved_) p.drawText(QRect(3, 1, w - 6, th), Qt::AlignRight | Qt::AlignTop, QStringLiteral("*"));
    // The cursor is painted last, so it lies over the fill and the text.
    cursor_->paint(p);
}

void layer_tile::set_unsaved(bool on) {
    if (unsaved_ == on) return;
    unsaved_ = on;
    update();
    announce_name(this);
}

// What a press does may open a message box, and the link may be lost (and
// the strip with this tile torn down) while it is open; so the action runs
// once the press event is done with this tile. A tile destroyed before then
// drops it.
void layer_tile::mousePressEvent(QMouseEvent* e) {
    if (!on_press) return;
    const Qt::MouseButton button = e->button();
    // The button is copied now because the event object is gone when the queued call runs; with
    // this as context, Qt drops the call if the tile is destroyed first.
    QTimer::singleShot(0, this, [this, button] {
        if (!on_press) return;
        const auto act = on_press; // the tile may be gone when it returns
        act(layer_, button);
    });
}

void layer_tile::enterEvent(QEnterEvent*) {
    if (on_enter) on_enter(layer_);
}

void layer_tile::leaveEvent(QEvent*) {
    if (on_leave) on_leave(layer_);
}

// The tiles are children of parent and so owned by it; the row keeps only pointers to them and the
// focus_row.
layer_tile_row::layer_tile_row(QWidget* parent) : row_(std::make_unique<focus_row>()) {
    for (unsigned i = 0; i < count; ++i) {
        tiles_[i] = new layer_tile(i, parent);
        row_->add(tiles_[i], &tiles_[i]->cursor());
        // These lambdas capture the row, so the row must outlive every enter or leave event of its
        // tiles.
        tiles_[i]->on_enter = [this](unsigned l) { entered(l); };
        tiles_[i]->on_leave = [this](unsigned) { left(); };
    }
}

layer_tile_row::~layer_tile_row() = default;

void layer_tile_row::place(float s) {
    // For s = 1, tile 2 starts at 2*80 + 12 + 24 = 196. Each term is rounded on its own, so at
    // fractional scales the sum can be a pixel off 12*s*(i + 1).
    const int w = int(80 * s), h = int(24 * s), top = int(20 * s);
    for (unsigned i = 0; i < count; ++i)
        tiles_[i]->setGeometry(int(i) * w + int(12 * s) + int(12 * s * float(i)), top, w, h);
}

void layer_tile_row::set_on_press(const std::function<void(unsigned, Qt::MouseButton)>& f) {
    // Every tile gets the same function; the layer argument tells the tiles apart.
    for (layer_tile* t : tiles_) t->on_press = f;
}

void layer_tile_row::entered(unsigned layer) {
    // Other tiles keep their hovered flag but go back to the idle outline; left() clears the flags
    // later.
    for (unsigned i = 0; i < count; ++i)
        if (i != layer && hovered_[i]) tiles_[i]->set_outline(layer_tile::outline_idle);
    hovered_[layer] = true;
    tiles_[layer]->set_outline(layer_tile::outline_hover);
}

// Resets every flagged tile to the idle outline and clears all flags, whichever tile raised the
// leave.
void layer_tile_row::left() {
    for (unsigned i = 0; i < count; ++i) {
        if (!hovered_[i]) continue;
        tiles_[i]->set_outline(layer_tile::outline_idle);
        hovered_[i] = false;
    }
}

} // namespace qvk
