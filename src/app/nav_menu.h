#pragma once
// The navigation menu on the left of the window: categories that fold open
// and shut, each with the buttons of its actions. In compact mode only the
// actions' icons show.

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/skins.h"

class QAction;
class QToolButton;
class QVBoxLayout;

namespace qvk {

class nav_menu final : public QWidget {
    Q_OBJECT
public:
    explicit nav_menu(QWidget* parent = nullptr);

    // Returns the category's index.
    int add_category(const QString& caption, QColor colour, bool expanded, const QList<QAction*>& actions);
    void set_category_caption(int category, const QString& caption);
    QString category_caption(int category) const;
    bool category_expanded(int category) const;
    void set_category_expanded(int category, bool expanded);
    int category_count() const { return int(categories_.size()); }
    void set_compact(bool compact);
    // Paints the menu, its headers and entries in a skin's colours.
    void set_colours(const skin_colours& colours);
    bool compact() const { return compact_; }
    // The button that stands for an action (for tests and hints).
    QToolButton* button_for(QAction* action) const;
    // The width that shows every header and entry whole when the menu is
    // open (folded categories included, so that the menu keeps its width as
    // they open and shut). Known once the menu has been open.
    int open_width() const { return open_width_; }

protected:
    // Enter and Return open a focused entry (or fold a focused category)
    // as Space and a click do.
    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    // The open width changed: captions or their language changed.
    void open_width_changed(int width);

private:
    struct category {
        QString caption;
        QColor colour;
        bool expanded = true;
        QToolButton* header = nullptr;
        QList<QToolButton*> buttons;
    };
    void refresh(int category);
    void measure_open_width();

    QVBoxLayout* layout_;
    QList<category> categories_;
    skin_colours colours_;
    bool compact_ = false;
    int open_width_ = 0;
};

// Small square icon with a letter, drawn in a colour; used for the menu
// actions so that the compact menu still tells them apart.
QIcon letter_icon(const QString& text, QColor background, int size = 24);

} // namespace qvk
