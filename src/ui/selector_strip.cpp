/*
 * Lays out a strip of equal-width labelled cells and keeps one of them selected. `place` derives
 * the cell width from the cells per row, and `cell_rect`, `cell_at` and painting all reuse that
 * width and the fixed margin, so `set_cells` re-places the strip whenever the count can change.
 * Per-cell colours and marks sit in vectors sized to the labels. A left click only reports a cell
 * through `on_select`; the selection changes only through `set_selected`. Screen readers are told
 * of reorders, selection and mark changes.
 */
#include "ui/selector_strip.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/drawn_cursor.h"

namespace qvk {

namespace {
constexpr int margin = 2;
} // namespace

selector_strip::selector_strip(QWidget* parent) : QWidget(parent), cursor_(new drawn_cursor(this)) {
    // The cursor asks the strip for its count and rectangles through these callbacks, so it
    // follows the current layout.
    cursor_->item_count = [this] { return cell_count(); };
    cursor_->item_rect = [this](int cell) { return cell_rect(cell); };
}

// With no cells there is no focused cell, whatever the cursor holds.
int selector_strip::focused_cell() const { return cell_count() > 0 ? cursor_->current() : -1; }

int selector_strip::per_row() const {
    const int n = cell_count();
    // two_rows puts the larger half on top: 5 labels give 3 per row, cells 0–2 above and 3–4
    // below.
    return arrangement_ == arrangement::two_rows ? (n + 1) / 2 : n;
}

void selector_strip::set_cells(const QStringList& labels, arrangement a) {
    labels_ = labels;
    arrangement_ = a;
    // Colours and marks are reset for every cell, so earlier per-cell settings are lost.
    colours_.assign(size_t(labels.size()), background);
    marked_.assign(size_t(labels.size()), false);
    if (selected_ >= cell_count()) selected_ = -1;
    cursor_->set_current(cursor_->current());
    // The cell width depends on the new per-row count, so the strip is re-placed at its current
    // geometry once it has a width.
    if (width() > 0) place(x(), y(), width(), height());
    update();
    announce_reorder(this);
}

void selector_strip::place(int x, int y, int width, int height) {
    const int n = per_row();
    // Width 101 with 3 per row gives (101 − 4) / 3 = 32, and the strip becomes 3 × 32 + 4 = 100
    // wide.
    cell_w_ = n > 0 ? std::max(0, (width - 2 * margin) / n) : 0;
    setGeometry(x, y, n > 0 ? n * cell_w_ + 2 * margin : width, height);
    update();
}

void selector_strip::set_selected(int cell) {
    if (cell == selected_) return;
    const int was = selected_;
    selected_ = cell;
    // The keyboard's focus starts on the selected cell.
    if (!hasFocus() && cell >= 0) cursor_->set_current(cell);
    update();
    QAccessible::State s;
    s.selected = true;
    // Both the old and the new cell are announced, skipping -1 and any cell outside the labels.
    for (int c : {was, cell})
        if (c >= 0 && c < cell_count()) announce_state(this, s, c);
}

void selector_strip::set_cell_colour(QRgb colour) {
    colours_.assign(colours_.size(), colour);
    update();
}

void selector_strip::set_cell_colour(int cell, QRgb colour) {
    if (cell >= 0 && cell < int(colours_.size())) colours_[size_t(cell)] = colour;
    update();
}

void selector_strip::set_cell_marked(int cell, bool marked) {
    // An out-of-range cell or an unchanged mark returns without a repaint or an announcement.
    if (cell < 0 || cell >= int(marked_.size()) || marked_[size_t(cell)] == marked) return;
    marked_[size_t(cell)] = marked;
    update();
    announce_name(this, cell);
}

bool selector_strip::cell_marked(int cell) const {
    return cell >= 0 && cell < int(marked_.size()) && marked_[size_t(cell)];
}

QString selector_strip::cell_text(int cell) const {
    if (cell < 0 || cell >= cell_count()) return {};
    return cell_marked(cell) ? labels_[cell] + QStringLiteral(" *") : labels_[cell];
}

QString selector_strip::item_text(int cell) const {
    // Screen readers get the bare label; the mark reaches them through `item_state`.
    return cell >= 0 && cell < cell_count() ? labels_[cell] : QString();
}

QRect selector_strip::cell_rect(int cell) const {
    const int n = per_row();
    if (cell < 0 || cell >= cell_count() || n == 0) return {};
    const int h = height();
    const int row = cell / n, column = cell % n;
    int top = margin, bottom = h - margin;
    if (arrangement_ == arrangement::upper_half) bottom = h / 2 - margin;
    if (arrangement_ == arrangement::two_rows) {
        // With height 40, row 0 spans y 2..18 and row 1 spans 22..38.
        top = row * (h / 2) + margin;
        bottom = (row + 1) * (h / 2) - margin;
    }
    // Neighbouring cells share their x boundary; painting shrinks each rectangle by one pixel.
    return QRect(QPoint(margin + column * cell_w_, top), QPoint(margin + (column + 1) * cell_w_, bottom));
}

int selector_strip::cell_at(QPoint p) const {
    const int n = per_row();
    if (n == 0 || cell_w_ == 0 || p.x() < margin || p.x() > width() - margin) return -1;
    if (arrangement_ == arrangement::upper_half && p.y() > height() / 2 - margin) return -1;
    const int column = (p.x() - margin) / cell_w_;
    // A pixel on a boundary belongs to no cell.
    if ((p.x() - margin) % cell_w_ == 0 || column >= n) return -1;
    const int row = arrangement_ == arrangement::two_rows && p.y() > height() / 2 ? 1 : 0;
    const int cell = row * n + column;
    // With an odd count in two_rows, the last column of the lower row has no cell.
    return cell < cell_count() ? cell : -1;
}

void selector_strip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The outer frame borders the page: the skin's Mid colour shows on
    // light and dark pages; the cells keep their own colours.
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(QColor(background));
    p.drawRect(0, 0, width() - 1, height() - 1);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    for (int i = 0; i < cell_count(); ++i) {
        const QRect r = cell_rect(i);
        const bool sel = i == selected_;
        p.setPen(QColor(sel ? selected_pen : frame));
        // The selected cell ignores its own colour and is drawn in the selection colours.
        p.setBrush(QColor(sel ? selected_fill : colours_[size_t(i)]));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, cell_text(i));
    }
    if (arrangement_ == arrangement::upper_half && paint_lower)
        paint_lower(p, QRect(QPoint(margin, height() / 2), QPoint(width() - margin, height() - margin)));
    // The cursor is drawn last so that it lies over the cells.
    cursor_->paint(p);
}

void selector_strip::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    const int cell = cell_at(e->position().toPoint());
    // Clicks on no cell or on the selected cell are dropped, and the strip never selects by
    // itself.
    if (cell < 0 || cell == selected_) return;
    if (on_select) on_select(cell);
}

} // namespace qvk
