/*
 * Builds the shared strip on a panel: the tile row placed at the scale, then four buttons in one
 * row below it. Each button reports its own event through report with index and state 0, while a
 * tile press goes to the derived tile_pressed. Tiles are drawn from the state and hint the derived
 * strip gives, and every text comes from the converter by id, with its default.
 */
#include "layers/layer_strip.h"

#include <QPushButton>

#include "layers/layer_texts.h"
#include "link/keyboard_records.h"

namespace qvk {

layer_strip::layer_strip(QWidget* panel, float scale, uint8_t* layer_state, const key_code_convert& texts,
                         layer_strip_callback callback, const std::array<strip_button_def, button_count>& buttons)
    : panel_(panel), scale_(scale), state_(layer_state), texts_(texts), callback_(std::move(callback)),
      button_defs_(buttons), tiles_(panel) {
    tiles_.place(scale);
    tiles_.set_on_press([this](unsigned layer, Qt::MouseButton b) { tile_pressed(layer, b); });
    const float s = scale;
    const int w = int(80 * s), h = int(24 * s);
    // At scale 1 the buttons are 80 by 24 and their top is 20 + 24 + 12 = 56.
    const int top = int(20 * s) + h + 12;
    for (unsigned i = 0; i < button_count; ++i) {
        auto* b = new QPushButton(panel);
        b->setObjectName(QStringLiteral("layer_strip_button_%1").arg(button_defs_[i].event));
        // At scale 1 the buttons start at x 12, 104, 196 and 288, which leaves 12 between buttons
        // 80 wide.
        b->setGeometry(int(i) * w + int(12 * s) + int(12 * s * float(i)), top, w, h);
        const int event = button_defs_[i].event;
        // The event id is captured by value, and the button is the connection's context, so the
        // connection goes with the button.
        QObject::connect(b, &QPushButton::clicked, b, [this, event] { report(0, 0, event); });
        buttons_[i] = b;
    }
    for (unsigned i = 0; i < layer_tile_row::count; ++i) tiles_.tile(i)->show();
    for (QPushButton* b : buttons_) b->show();
}

layer_strip::~layer_strip() {
    // Tiles and buttons are children of the panel, which stays; deleting them here takes them off
    // the panel together with the strip.
    for (unsigned i = 0; i < layer_tile_row::count; ++i) delete tiles_.tile(i);
    for (QPushButton* b : buttons_) delete b;
}

QString layer_strip::text(const strip_text& t) const { return layer_text(texts_, t.id, t.def); }

void layer_strip::apply_texts() {
    for (unsigned i = 0; i < button_count; ++i) {
        buttons_[i]->setText(text(button_defs_[i].caption));
        buttons_[i]->setToolTip(text(button_defs_[i].hint));
    }
    redraw_tiles();
}

void layer_strip::draw_tile(unsigned layer) {
    const int s = tile_state(layer);
    tiles_.tile(layer)->set_state(s, text(tile_hint(s)));
}

void layer_strip::redraw_tiles() {
    for (unsigned i = 0; i < layer_tile_row::count; ++i) draw_tile(i);
}

// QRect::bottom is top + height - 1, so the 1 gives the first row below the buttons: 56 + 24 = 80
// at scale 1.
int layer_strip::buttons_bottom() const { return buttons_[0]->geometry().bottom() + 1; }
int layer_strip::buttons_left() const { return buttons_[0]->x(); }

void layer_strip::show_unsaved(const keyboard_records& rec, record_kind kind) {
    for (unsigned i = 0; i < layer_tile_row::count; ++i)
        if (layer_tile* t = tile(i)) t->set_unsaved(rec.differs(record_ref{kind, i}));
}

} // namespace qvk
