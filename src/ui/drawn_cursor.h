#pragma once
// Keyboard use of the drawn controls. A drawn control holds one or more
// items (cells of a strip, the halves of a key, a whole swatch) and answers
// the mouse; its cursor gives it a focused item and turns keys into what
// the mouse would do there:
//   arrows           move the focused item (past the last item in that
//                    direction: on to the nearest control of the same row);
//   Space, Enter     a left click on the focused item (keys held go along,
//                    so Ctrl+Space is a Ctrl+click);
//   Menu, Shift+F10  a right click;
//   Delete           a right click, on controls whose right click clears;
//   + - arrows       one step of a value control, Page Up / Down ten.
// Clicks are delivered as mouse events, so they take the same path as the
// user's own clicks. Controls of one row share a tab stop: Tab reaches the
// member focused last, the arrows move among the members.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

class QKeyEvent;
class QPainter;
class QWidget;

namespace qvk {

// What a key asks of a drawn control.
enum class drawn_key {
    none,
    left,
    right,
    up,
    down,
    activate,     // Space, Enter
    context,      // Menu, Shift+F10
    clear,        // Delete
    step_up,      // +
    step_down,    // -
    page_up,      // Page Up
    page_down,    // Page Down
};
drawn_key drawn_key_of(const QKeyEvent& e);

// A press and release of `button` at `at` on w, as the mouse would send.
void click_at(QWidget* w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The focus frame around r, in the colour the skin highlights with.
void paint_focus_frame(QPainter& p, const QWidget& w, const QRect& r);

class focus_row;

class drawn_cursor final : public QObject {
public:
    // Watches w's keys and focus; w paints the frame through paint().
    explicit drawn_cursor(QWidget* w);

    // The items: their count and where each lies on the control. Unset,
    // the control is one item filling it.
    std::function<int()> item_count;
    std::function<QRect(int)> item_rect;
    // A step of a value control: +1, -1, +10, -10. Unset, the control has
    // no value and the arrows only move.
    std::function<void(int)> on_step;
    // Delete gives a right click.
    bool right_click_clears = false;

    int current() const { return current_; }
    void set_current(int item);
    QRect current_rect() const;
    // The focus frame around the focused item while the control has focus.
    void paint(QPainter& p) const;
    // Moves the cursor onto the item nearest to `global` (a point on the
    // screen), as the focus arrives from a neighbouring control.
    void enter_near(QPoint global);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class focus_row;
    int count() const;
    QRect rect_of(int item) const;
    // The item next to the focused one in a direction; -1 when none.
    int neighbour(int dx, int dy) const;
    // Tells screen readers which item the cursor is on.
    void announce_item_focus() const;
    bool key(QKeyEvent& e);

    QWidget* w_;
    int current_ = 0;
    focus_row* row_ = nullptr;
};

// Controls of one row (the keys of a drawing, the tiles of a strip, the
// swatches of a palette, buttons of a grid): one tab stop for the row, the
// arrows move between members by where they lie. A member without a cursor
// (a push button) takes arrows and focus alone.
class focus_row final : public QObject {
public:
    explicit focus_row(QObject* parent = nullptr);
    void add(QWidget* member, drawn_cursor* cursor = nullptr);
    // The member nearest in a direction from `from`; moves focus there.
    bool move(QWidget* from, int dx, int dy);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void make_tab_stop(QWidget* member);
    drawn_cursor* cursor_of(QWidget* member) const;

    struct member {
        QPointer<QWidget> w;
        drawn_cursor* cursor;
    };
    std::vector<member> members_;
    QPointer<QWidget> tab_stop_;
};

// The member of a direction nearest to `from` among `candidates` (by their
// rectangles in one coordinate system): -1 when none lies that way.
int nearest_in_direction(const QRect& from, const std::vector<QRect>& candidates, int dx, int dy);

} // namespace qvk
