/*
 * Builds the folding navigation menu as a column of tool buttons. add_category puts a header
 * button and one button per action above a trailing stretch, so the entries pack at the top.
 * refresh sets each category's sign, its visibility and its compact or text style, and then
 * remeasures the open width. That width is emitted as open_width_changed whenever it moves.
 * set_colours restyles every existing header and entry. The event filter installed on each button
 * lets Enter and Return click it.
 */
#include "app/nav_menu.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qvk {

namespace {
constexpr int button_height = 32;
const QString open_sign = QStringLiteral("\u2212 ");
const QString shut_sign = QStringLiteral("+ ");
} // namespace

// Fills a rounded square inset by 1 px with corner radius 4, then centres the text in a bold font
// sized size*11/20 pixels. For the default size of 24 that is 264/20 = 13 px. The text is drawn
// black on backgrounds lighter than 140 and white otherwise.
QIcon letter_icon(const QString& text, QColor background, int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), 4, 4);
    QFont f = p.font();
    f.setPixelSize(size * 11 / 20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(background.lightness() > 140 ? Qt::black : Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, text);
    return QIcon(pm);
}

nav_menu::nav_menu(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The stretch stays last. add_category inserts each widget at count()-1, just before it.
    layout_->addStretch(1);
    setAutoFillBackground(true);
    // categories_ is still empty here, so this only sets the palette and stores colours_ for the
    // buttons added later.
    set_colours(skin_colours_of(0));
}

void nav_menu::set_colours(const skin_colours& colours) {
    colours_ = colours;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colours.menu);
    pal.setColor(QPalette::WindowText, colours.menu_text);
    setPalette(pal);
    const QString header = menu_header_sheet(colours), entry = menu_entry_sheet(colours);
    for (const category& c : categories_) {
        c.header->setStyleSheet(header);
        for (QToolButton* b : c.buttons) b->setStyleSheet(entry);
    }
}

int nav_menu::add_category(const QString& caption, QColor colour, bool expanded, const QList<QAction*>& actions) {
    category c;
    c.caption = caption;
    c.colour = colour;
    c.expanded = expanded;
    const int index = int(categories_.size());

    c.header = new QToolButton(this);
    c.header->setObjectName(QStringLiteral("nav_category_%1").arg(index));
    c.header->setToolButtonStyle(Qt::ToolButtonTextOnly);
    c.header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    c.header->setFixedHeight(button_height);
    c.header->setAutoRaise(true);
    c.header->installEventFilter(this);
    c.header->setStyleSheet(menu_header_sheet(colours_));
    // The index is captured by value. It stays valid because the class offers no way to remove a
    // category.
    connect(c.header, &QToolButton::clicked, this, [this, index] {
        set_category_expanded(index, !categories_[index].expanded);
    });
    layout_->insertWidget(layout_->count() - 1, c.header);

    for (QAction* a : actions) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        // Any change to the action, such as its text after a language switch, remeasures the open
        // width.
        connect(a, &QAction::changed, this, &nav_menu::measure_open_width);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFixedHeight(button_height);
        b->setAutoRaise(true);
        b->installEventFilter(this);
        b->setIconSize(QSize(20, 20));
        b->setStyleSheet(menu_entry_sheet(colours_));
        c.buttons.push_back(b);
        layout_->insertWidget(layout_->count() - 1, b);
    }
    categories_.push_back(c);
    // This runs after push_back because refresh reads the category through categories_[index].
    refresh(index);
    return index;
}

void nav_menu::set_category_caption(int i, const QString& caption) {
    if (i < 0 || i >= categories_.size()) return;
    categories_[i].caption = caption;
    refresh(i);
}

QString nav_menu::category_caption(int i) const {
    return i >= 0 && i < categories_.size() ? categories_[i].caption : QString();
}

bool nav_menu::category_expanded(int i) const { return i >= 0 && i < categories_.size() && categories_[i].expanded; }

void nav_menu::set_category_expanded(int i, bool expanded) {
    if (i < 0 || i >= categories_.size()) return;
    categories_[i].expanded = expanded;
    refresh(i);
}

void nav_menu::set_compact(bool compact) {
    compact_ = compact;
    for (int i = 0; i < categories_.size(); ++i) refresh(i);
}

QToolButton* nav_menu::button_for(QAction* action) const {
    for (const category& c : categories_)
        for (QToolButton* b : c.buttons)
            if (b->defaultAction() == action) return b;
    return nullptr;
}

bool nav_menu::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<const QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // The keypad modifier is masked off, so keypad Enter counts the same as Return.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (enter && mods == Qt::NoModifier && !k->isAutoRepeat()) {
            // Only an enabled tool button is clicked. The event is then consumed; anything else
            // goes on to QWidget.
            if (auto* b = qobject_cast<QToolButton*>(watched); b && b->isEnabled()) {
                b->click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void nav_menu::refresh(int i) {
    category& c = categories_[i];
    const QString& sign = c.expanded ? open_sign : shut_sign;
    // In compact mode the header shows only the trimmed sign, "+" or the minus sign. The tooltip
    // keeps the caption in both modes.
    c.header->setText(compact_ ? sign.trimmed() : sign + c.caption);
    c.header->setToolTip(c.caption);
    for (QToolButton* b : c.buttons) {
        b->setVisible(c.expanded);
        b->setToolButtonStyle(compact_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    measure_open_width();
}

void nav_menu::measure_open_width() {
    // In compact mode the last open measurement is kept, so open_width() still describes the open
    // menu.
    if (compact_) return;
    int width = 0;
    for (const category& c : categories_) {
        // A header is measured with the wider of its two signs.
        const QFontMetrics fm = c.header->fontMetrics();
        // sizeHint measures the header with its current sign. Adding the difference up to the
        // wider sign keeps the width from changing when the category folds or opens.
        const int sign = std::max(fm.horizontalAdvance(open_sign), fm.horizontalAdvance(shut_sign)) -
                         fm.horizontalAdvance(c.expanded ? open_sign : shut_sign);
        width = std::max(width, c.header->sizeHint().width() + sign);
        // Hidden buttons of folded categories are measured too, so opening a category does not
        // widen the menu.
        for (const QToolButton* b : c.buttons) width = std::max(width, b->sizeHint().width());
    }
    // The signal is emitted only when the width actually changes.
    if (width == open_width_) return;
    open_width_ = width;
    emit open_width_changed(width);
}

} // namespace qvk
