#pragma once
// What screen readers learn about the tool's drawn controls. Qt describes
// its own widgets; a control the tool paints itself has no text, role or
// state Qt could read, so each kind of drawn control gets an accessible
// interface here: a name in the window's language, a role, a value where it
// has one, states, and a press action that acts as a left click.
//
// A drawn control whose parts are not widgets of their own (the cells of a
// selector strip) implements drawn_items; its parts then appear as child
// items with their own names and states.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace qvk {

// A text ID and its built-in default, for what a screen reader says.
struct spoken_text {
    uint32_t id;
    const char* def;
};

// Said after the name of what holds an edit the keyboard does not have.
constexpr spoken_text unsaved_edit_text{9828, "有未保存的修改"};

// The text in the language of the window that shows `w` (the built-in
// default outside a window of the tool).
QString spoken(const QWidget* w, spoken_text t);

// "#RRGGBB" of a 0xRRGGBB colour.
QString colour_words(QRgb rrggbb);

// What an item of a drawn control is now.
struct drawn_item_state {
    bool chosen = false; // the selected cell
    bool marked = false; // holds an edit the keyboard does not have
};

// Items of a drawn control, as its accessible interface asks for them.
class drawn_items {
public:
    virtual int item_count() const = 0;
    // The item's rectangle in the control's own coordinates.
    virtual QRect item_rect(int i) const = 0;
    virtual QString item_text(int i) const = 0;
    virtual drawn_item_state item_state(int i) const = 0;

protected:
    ~drawn_items() = default;
};

// Tells screen readers that a control (or one of its items) changed.
void announce_name(QObject* control, int item = -1);
void announce_state(QObject* control, QAccessible::State changed, int item = -1);
void announce_value(QObject* control, int value);
// Items came or went.
void announce_reorder(QObject* control);
// The keyboard's cursor is on that item of a control that has the focus:
// a screen reader follows it there as it follows focus between widgets.
void announce_focus(QObject* control, int item);
// Hears every change announced, screen reader or not (a display without
// one, as the offscreen one, drops Qt's events unheard); null stops.
using announcement_listener = void (*)(QAccessibleEvent*);
void listen_to_announcements(announcement_listener listener);

// The accessible interface of a drawn control: its name is the name the
// page gave it (its label's caption), else its hint, else a word for its
// kind; its press and menu actions click it with the left and the right
// button. When the widget implements drawn_items, its items are its
// children (each pressed with a click at its centre).
class drawn_accessible : public QAccessibleWidget {
public:
    drawn_accessible(QWidget* w, QAccessible::Role role, spoken_text kind);
    ~drawn_accessible() override;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

    // The control's own name without the details its kind adds.
    QString base_name() const;
    QString say(spoken_text t) const { return spoken(widget(), t); }
    drawn_items* items() const;
    // A click of a button at a point of the control, delivered once the
    // screen reader's request is done (a click may open a dialog).
    void click(Qt::MouseButton button, QPoint at) const;

    // The role and name of item i, for controls that have items.
    virtual QAccessible::Role item_role() const { return QAccessible::ListItem; }
    virtual QString item_name(int i) const;

protected:
    // What the kind adds to the name (its colour, its state, ...).
    virtual QString details() const { return {}; }
    QWidget* control() const { return widget(); }

private:
    spoken_text kind_;
    mutable std::vector<QAccessible::Id> item_ids_;
};

// The interface of a drawn control of src/ui (keys, grid positions,
// swatches, palettes, value bars, switches, click panels, selector strips);
// null for any other object.
QAccessibleInterface* ui_control_accessible(QObject* o);

} // namespace qvk
