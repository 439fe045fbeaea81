/*
 * Keyboard handling for painted controls. drawn_key_of turns key events into a small set of
 * commands. A drawn_cursor filters its widget's events: it keeps a current item among the
 * rectangles its callbacks give, paints a focus frame around it, steps values, and turns
 * activation into synthesized clicks. A focus_row ties several widgets into one Tab stop, with the
 * arrows moving focus between them by position. add() sets the cursor's row_, and a cursor passes
 * arrows it cannot use inside its own control to that row.
 */
#include "ui/drawn_cursor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "ui/drawn_accessible.h"

namespace qvk {

drawn_key drawn_key_of(const QKeyEvent& e) {
    // The keypad flag is dropped so keypad keys act like the main ones.
    const Qt::KeyboardModifiers m = e.modifiers() & ~Qt::KeypadModifier;
    switch (e.key()) {
    case Qt::Key_Left: return drawn_key::left;
    case Qt::Key_Right: return drawn_key::right;
    case Qt::Key_Up: return drawn_key::up;
    case Qt::Key_Down: return drawn_key::down;
    case Qt::Key_Space:
    case Qt::Key_Return:
    // With Alt held these keys are left to the system.
    case Qt::Key_Enter: return (m & Qt::AltModifier) ? drawn_key::none : drawn_key::activate;
    case Qt::Key_Menu: return drawn_key::context;
    // Only Shift+F10 opens the context menu; plain F10 is left alone.
    case Qt::Key_F10: return m == Qt::ShiftModifier ? drawn_key::context : drawn_key::none;
    // Delete counts only when no modifier is held.
    case Qt::Key_Delete: return m == Qt::NoModifier ? drawn_key::clear : drawn_key::none;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return drawn_key::step_up;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return drawn_key::step_down;
    case Qt::Key_PageUp: return drawn_key::page_up;
    case Qt::Key_PageDown: return drawn_key::page_down;
    default: return drawn_key::none;
    }
}

// Unlike drawn_accessible::click, this sends the press and release at once, inside the current
// call.
void click_at(QWidget* w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (!w) return;
    // The press may rebuild the page the control is on.
    const QPointer<QWidget> alive(w);
    const QPointF local(at), global(w->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
    QCoreApplication::sendEvent(w, &press);
    // The release is skipped if the press destroyed the widget.
    if (!alive) return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(w, &release);
}

void paint_focus_frame(QPainter& p, const QWidget& w, const QRect& r) {
    // Two rings, the skin's highlight outside and its text-on-highlight
    // inside: one of them stands out on any fill the control draws.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(w.palette().color(QPalette::Highlight), 2));
    // The 2-pixel outer ring is inset by one pixel and the 1-pixel inner ring sits just inside it.
    p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(w.palette().color(QPalette::HighlightedText), 1));
    p.drawRect(r.adjusted(2, 2, -3, -3));
    p.restore();
}

// Picks the index of the candidate best reached from `from` when moving by (dx, dy), or -1 if none
// lies ahead. Moving right from a centre of (50,50), a candidate centred at (100,50) scores
// 50+2·0=50 and one at (80,70) scores 30+2·20=70, so the first wins. The side distance counts
// double, so straight lines are preferred.
int nearest_in_direction(const QRect& from, const std::vector<QRect>& candidates, int dx, int dy) {
    const QPoint c = from.center();
    int best = -1;
    long best_score = std::numeric_limits<long>::max();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const QRect& r = candidates[i];
        // Empty rectangles and the start rectangle itself are never chosen.
        if (r.isEmpty() || r == from) continue;
        bool ahead;
        // A sideways move also needs vertical overlap with `from`, which keeps it on the same row;
        // up and down moves need no horizontal overlap.
        if (dx > 0) ahead = r.left() >= c.x() && r.top() <= from.bottom() && r.bottom() >= from.top();
        else if (dx < 0) ahead = r.right() <= c.x() && r.top() <= from.bottom() && r.bottom() >= from.top();
        else if (dy > 0) ahead = r.top() >= c.y();
        else ahead = r.bottom() <= c.y();
        if (!ahead) continue;
        const QPoint d = r.center() - c;
        const long along = dx != 0 ? std::labs(d.x()) : std::labs(d.y());
        const long across = dx != 0 ? std::labs(d.y()) : std::labs(d.x());
        const long score = along + 2 * across;
        // A strict comparison keeps the earliest candidate on a tie.
        if (score < best_score) {
            best_score = score;
            best = int(i);
        }
    }
    return best;
}

namespace {

// Scrolls the page that holds w so that w is in view.
void bring_into_view(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            // Only the nearest enclosing scroll area scrolls, with an 8-pixel margin.
            area->ensureWidgetVisible(w, 8, 8);
            return;
        }
}

// Scrolls the area that holds w so that the part r of w is in view.
void bring_into_view(QWidget* w, const QRect& r) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            QWidget* content = area->widget();
            // Nothing scrolls when w is not inside that area's content.
            if (!content || (content != w && !content->isAncestorOf(w))) return;
            const QPoint at = content == w ? r.center() : w->mapTo(content, r.center());
            // The margins are half the rectangle plus 8, so the whole part and 8 pixels around it
            // come into view.
            area->ensureVisible(at.x(), at.y(), r.width() / 2 + 8, r.height() / 2 + 8);
            return;
        }
}

} // namespace

// ---------------------------------------------------------------- cursor

drawn_cursor::drawn_cursor(QWidget* w) : QObject(w), w_(w) {
    // Parented to w, so the cursor is deleted with its control. StrongFocus lets both Tab and
    // clicks focus the control.
    w->setFocusPolicy(Qt::StrongFocus);
    w->installEventFilter(this);
}

// Without an item_count callback, the whole widget is one item whose rectangle is the widget's.
int drawn_cursor::count() const { return item_count ? item_count() : 1; }

QRect drawn_cursor::rect_of(int item) const { return item_rect ? item_rect(item) : w_->rect(); }

QRect drawn_cursor::current_rect() const {
    const int n = count();
    // The clamp covers a current_ left beyond the count after items went away.
    return n > 0 ? rect_of(std::clamp(current_, 0, n - 1)) : QRect();
}

void drawn_cursor::set_current(int item) {
    const int n = count();
    const int was = current_;
    // With no items the current index rests at 0. The focus is announced only when the index
    // really changes.
    current_ = n > 0 ? std::clamp(item, 0, n - 1) : 0;
    if (current_ != was) announce_item_focus();
    // The focused item of a control larger than its scrolled view stays in view.
    if (w_->hasFocus() && n > 0) bring_into_view(w_, current_rect());
    w_->update();
}

void drawn_cursor::announce_item_focus() const {
    // Only controls whose items a screen reader sees one by one.
    if (w_->hasFocus() && count() > 0 && dynamic_cast<drawn_items*>(w_)) announce_focus(w_, current_);
}

void drawn_cursor::paint(QPainter& p) const {
    if (!w_->hasFocus() || count() == 0) return;
    paint_focus_frame(p, *w_, current_rect());
}

// Distance is to the item's edges, 0 inside it, counted as dx+dy. The first closest item wins, and
// with no items the index becomes 0.
void drawn_cursor::enter_near(QPoint global) {
    const QPoint at = w_->mapFromGlobal(global);
    int best = 0;
    long best_d = std::numeric_limits<long>::max();
    for (int i = 0; i < count(); ++i) {
        const QRect r = rect_of(i);
        const long dx = at.x() < r.left() ? r.left() - at.x() : at.x() > r.right() ? at.x() - r.right() : 0;
        const long dy = at.y() < r.top() ? r.top() - at.y() : at.y() > r.bottom() ? at.y() - r.bottom() : 0;
        if (dx + dy < best_d) {
            best_d = dx + dy;
            best = i;
        }
    }
    set_current(best);
}

int drawn_cursor::neighbour(int dx, int dy) const {
    std::vector<QRect> rects;
    for (int i = 0; i < count(); ++i) rects.push_back(rect_of(i));
    return nearest_in_direction(current_rect(), rects, dx, dy);
}

bool drawn_cursor::key(QKeyEvent& e) {
    const drawn_key k = drawn_key_of(e);
    int dx = 0, dy = 0;
    switch (k) {
    case drawn_key::left: dx = -1; break;
    case drawn_key::right: dx = 1; break;
    case drawn_key::up: dy = -1; break;
    case drawn_key::down: dy = 1; break;
    case drawn_key::activate:
        // The modifiers are kept, so Shift+Space gives a shift-click.
        click_at(w_, current_rect().center(), Qt::LeftButton, e.modifiers() & ~Qt::KeypadModifier);
        return true;
    case drawn_key::clear:
        if (!right_click_clears) return false;
        // With right_click_clears, Delete acts as a right click; otherwise it is not taken.
        [[fallthrough]];
    case drawn_key::context: click_at(w_, current_rect().center(), Qt::RightButton); return true;
    case drawn_key::step_up:
    case drawn_key::step_down:
    case drawn_key::page_up:
    case drawn_key::page_down:
        if (!on_step) return false;
        // Plus and minus step by 1 and the page keys by 10.
        on_step(k == drawn_key::step_up ? 1 : k == drawn_key::step_down ? -1 : k == drawn_key::page_up ? 10 : -10);
        return true;
    case drawn_key::none: return false;
    }
    // A value control: the arrows step it.
    if (on_step) {
        // Right and up step the value by +1; left and down by -1.
        on_step(dx + (dy != 0 ? -dy : 0) > 0 ? 1 : -1);
        return true;
    }
    // With no item further that way, the arrow is handed to the row, if any, to move focus to
    // another widget.
    if (const int n = neighbour(dx, dy); n >= 0) {
        set_current(n);
        return true;
    }
    if (row_) row_->move(w_, dx, dy);
    return true; // the arrows never scroll the page under a drawn control
}

bool drawn_cursor::eventFilter(QObject* watched, QEvent* e) {
    if (watched != w_) return false;
    switch (e->type()) {
    case QEvent::ShortcutOverride: {
        // The keys a drawn control answers are its own while it has focus.
        auto* ke = static_cast<QKeyEvent*>(e);
        const drawn_key k = drawn_key_of(*ke);
        const bool step = k == drawn_key::step_up || k == drawn_key::step_down || k == drawn_key::page_up ||
                          k == drawn_key::page_down;
        // Accepting the override makes Qt deliver the key as a KeyPress instead of firing a
        // shortcut. Ctrl combinations stay shortcuts, except for activation.
        const bool own = k != drawn_key::none && (k != drawn_key::clear || right_click_clears) && (!step || on_step) &&
                         !(ke->modifiers() & Qt::ControlModifier && k != drawn_key::activate);
        if (own) e->accept();
        return false;
    }
    case QEvent::KeyPress: {
        // Alt combinations are left for menus and mnemonics.
        if (!w_->isEnabled()) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->modifiers() & Qt::AltModifier) return false;
        return key(*ke);
    }
    case QEvent::FocusIn:
        // Tells a screen reader which item the cursor is on and repaints so the frame appears.
        announce_item_focus();
        w_->update();
        return false;
    case QEvent::FocusOut: w_->update(); return false;
    default: return false;
    }
}

// ---------------------------------------------------------------- row

focus_row::focus_row(QObject* parent) : QObject(parent) {}

void focus_row::add(QWidget* m, drawn_cursor* cursor) {
    // A widget already in the row is ignored.
    for (const member& existing : members_)
        if (existing.w == m) return;
    members_.push_back({m, cursor});
    if (cursor) cursor->row_ = this;
    m->installEventFilter(this);
    connect(m, &QObject::destroyed, this, [this](QObject* gone) {
        // Also drops members whose guarded pointer has already gone null.
        std::erase_if(members_, [gone](const member& x) { return !x.w || x.w.data() == gone; });
        if (!tab_stop_ || tab_stop_.data() == gone) {
            tab_stop_ = nullptr;
            for (const member& x : members_)
                if (!x.w->isHidden()) {
                    // The first member not hidden takes over as tab stop.
                    make_tab_stop(x.w);
                    break;
                }
        }
    });
    // The first member, or any added while the tab stop is hidden, becomes the tab stop. The
    // others get ClickFocus, so Tab passes over them.
    if (!tab_stop_ || tab_stop_->isHidden()) make_tab_stop(m);
    else m->setFocusPolicy(Qt::ClickFocus);
}

drawn_cursor* focus_row::cursor_of(QWidget* w) const {
    for (const member& m : members_)
        if (m.w == w) return m.cursor;
    return nullptr;
}

// Exactly one member keeps StrongFocus; every other live member gets ClickFocus.
void focus_row::make_tab_stop(QWidget* w) {
    tab_stop_ = w;
    for (const member& m : members_)
        if (m.w) m.w->setFocusPolicy(m.w == w ? Qt::StrongFocus : Qt::ClickFocus);
}

bool focus_row::move(QWidget* from, int dx, int dy) {
    const drawn_cursor* fc = cursor_of(from);
    // Movement starts from the current item of the widget's cursor, or else from the whole widget,
    // in screen coordinates.
    const QRect local = fc ? fc->current_rect() : from->rect();
    const QRect start(from->mapToGlobal(local.topLeft()), local.size());
    std::vector<QRect> rects;
    std::vector<QWidget*> ws;
    for (const member& m : members_) {
        // Hidden and disabled members are never reached by the arrows.
        if (!m.w || m.w == from || !m.w->isVisible() || !m.w->isEnabled()) continue;
        rects.emplace_back(m.w->mapToGlobal(QPoint(0, 0)), m.w->size());
        ws.push_back(m.w);
    }
    const int i = nearest_in_direction(start, rects, dx, dy);
    if (i < 0) return false;
    QWidget* to = ws[size_t(i)];
    // A target with a cursor puts its current item nearest to where the move started.
    if (drawn_cursor* tc = cursor_of(to)) tc->enter_near(start.center());
    make_tab_stop(to);
    bring_into_view(to);
    // Left and up report a backtab, and right and down a tab, as the focus reason.
    to->setFocus(dx < 0 || dy < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

bool focus_row::eventFilter(QObject* watched, QEvent* e) {
    auto* w = static_cast<QWidget*>(watched);
    switch (e->type()) {
    case QEvent::FocusIn:
        // The member last focused becomes the tab stop, so Tab later returns to it.
        if (tab_stop_ != w) make_tab_stop(w);
        return false;
    case QEvent::Show:
        // A shown member takes the tab stop when there is none or when the tab stop is hidden.
        if (!tab_stop_ || tab_stop_->isHidden()) make_tab_stop(w);
        return false;
    case QEvent::Hide:
        // Hidden itself, not with its page: the row keeps a tab stop.
        if (tab_stop_ == w && w->isHidden())
            for (const member& m : members_)
                if (m.w && m.w != w && !m.w->isHidden()) {
                    make_tab_stop(m.w);
                    break;
                }
        return false;
    case QEvent::KeyPress: {
        // Members without a cursor of their own (push buttons): the arrows
        // move along the row.
        if (cursor_of(w)) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        switch (ke->key()) {
        case Qt::Key_Left: move(w, -1, 0); return true;
        case Qt::Key_Right: move(w, 1, 0); return true;
        case Qt::Key_Up: move(w, 0, -1); return true;
        case Qt::Key_Down: move(w, 0, 1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A button that is not a dialog's default ignores Enter.
            if (auto* b = qobject_cast<QAbstractButton*>(w)) {
                // Enter clicks any button member directly.
                b->click();
                return true;
            }
            return false;
        default: return false;
        }
    }
    default: return false;
    }
}

} // namespace qvk
