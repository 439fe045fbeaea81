#pragma once
// Many buttons on one drawn control: each item is a rectangle with a
// caption that stands for a value, drawn as the style draws a push button.
// A click on an item (or Space / Enter on the item the arrows reached)
// chooses its value. One widget instead of a widget per button makes a
// control of a hundred choices quick to build, show and paint, which is
// what opening the function picker waits for.

#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "ui/drawn_accessible.h"

namespace qvk {

class drawn_cursor;

class choice_grid : public QWidget, public drawn_items {
    Q_OBJECT
public:
    struct item {
        QRect rect;      // on the control
        QString caption; // as shown, on one or two lines
        QString hint;    // the whole caption, shown as a tooltip and read out; empty: the caption
        int value = 0;   // what a click chooses
        QString name;    // names the item to scripts and tests
        QFont font;
    };

    // `kind` is what screen readers call the control, `role` its role.
    choice_grid(QAccessible::Role role, spoken_text kind, QWidget* parent = nullptr);

    void add(item it);
    int count() const { return int(items_.size()); }
    const item& at(int i) const { return items_[size_t(i)]; }
    // The item of that name; -1 when none.
    int index_of(const QString& name) const;
    drawn_cursor& cursor() const { return *cursor_; }
    QAccessible::Role role() const { return role_; }
    spoken_text kind() const { return kind_; }

    std::function<void(int value)> on_choose;

    int item_count() const override { return count(); }
    QRect item_rect(int i) const override { return at(i).rect; }
    QString item_text(int i) const override;
    drawn_item_state item_state(int) const override { return {}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    bool event(QEvent* e) override;

private:
    int item_at(QPoint p) const;
    void set_hovered(int i);
    void repaint_item(int i);

    std::vector<item> items_;
    drawn_cursor* cursor_;
    QAccessible::Role role_;
    spoken_text kind_;
    int pressed_ = -1;      // the item the left button went down on
    bool pressed_in_ = false; // and the pointer is still on it
    int hovered_ = -1;
};

// Screen readers' view of a choice grid: the control in its role, its items
// buttons named by their whole captions.
QAccessibleInterface* choice_grid_accessible(QObject* o);

} // namespace qvk
