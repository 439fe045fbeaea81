/*
 * Supplies the building blocks of the function picker's pages. Free helpers escape '&' in
 * captions, fit a caption onto two lines or elide it, and list numbers in decimal. page_builder
 * creates labels, lists, buttons and radio buttons parented to one page and stacks them in that
 * page's vertical layout, with every size scaled through px. A page is built by creating controls,
 * grouping them with row or add, and finishing with end. button_list is a scroll area around a
 * choice_grid that places buttons in ten columns and passes the chosen value on to its own
 * on_choose.
 */
#include "functions/func_sel_widgets.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

namespace qvk {

QString button_text(const QString& caption) {
    QString s = caption;
    // Each '&' is doubled so Qt shows it literally instead of taking the next letter as a
    // shortcut: "A&B" becomes "A&&B" and is drawn as "A&B".
    return s.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString fit_caption(const QString& caption, const QFontMetrics& fm, int width) {
    // A caption that already fits comes back unchanged, on one line.
    if (fm.horizontalAdvance(caption) <= width) return caption;
    // Where a line may break: at a space (which goes), after a '/', or
    // between a word and the number that ends it ("International" "1").
    const auto may_break = [&caption](int i) {
        // The loop starts at 1, so caption[i - 1] always exists.
        const QChar before = caption[i - 1], at = caption[i];
        return at == ' ' || before == '/' || (before.isLetter() && at.isDigit());
    };
    QString best;
    int best_width = 0;
    for (int i = 1; i < caption.size(); ++i) {
        if (!may_break(i)) continue;
        // The space at a break is dropped: "Page Up" split at i=4 gives "Page" and "Up". A '/'
        // stays on the first line: "A/B" gives "A/" and "B".
        const QString first = caption.left(i), second = caption.mid(caption[i] == ' ' ? i + 1 : i);
        const int w = std::max(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        // The break that leaves the longer line shortest.
        if (w <= width && (best.isEmpty() || w < best_width)) {
            best = first + '\n' + second;
            best_width = w;
        }
    }
    // When no split keeps both lines within width, the caption stays on one line and is cut at the
    // right with an ellipsis.
    return best.isEmpty() ? fm.elidedText(caption, Qt::ElideRight, width) : best;
}

QStringList number_items(int first, int last) {
    QStringList items;
    // max(0, ...) gives an empty list when last < first; (1, 3) yields "1", "2", "3".
    items.reserve(std::max(0, last - first + 1));
    for (int i = first; i <= last; ++i) items << QString::number(i);
    return items;
}

page_builder::page_builder(QWidget* page, QVBoxLayout* layout, lookup tx, float scale)
    : page_(page), layout_(layout), tx_(std::move(tx)), scale_(scale) {}

QLabel* page_builder::explain(text_ref t) {
    // A little air between one function and the next.
    if (layout_->count() > 0) layout_->addSpacing(px(6));
    QLabel* l = label(tx_(t));
    l->setWordWrap(true);
    l->setToolTip(l->text());
    layout_->addWidget(l);
    return l;
}

QLabel* page_builder::label(const QString& text) {
    auto* l = new QLabel(text, page_);
    // Plain text keeps captions containing '<' from being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

QComboBox* page_builder::list(const char* name, const QStringList& items) {
    auto* c = new QComboBox(page_);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(false);
    c->setMinimumWidth(px(70));
    c->setMaxVisibleItems(16);
    c->addItems(items);
    if (!items.isEmpty()) c->setCurrentIndex(0);
    return c;
}

QPushButton* page_builder::button(const char* name, text_ref t, std::function<void()> on_click) {
    return button(name, tx_(t), std::move(on_click));
}

QPushButton* page_builder::button(const char* name, const QString& text, std::function<void()> on_click) {
    auto* b = new QPushButton(button_text(text), page_);
    b->setObjectName(QString::fromLatin1(name));
    // Without this, the button could become a dialog's default button when it takes focus and be
    // triggered by Enter.
    b->setAutoDefault(false);
    // The button is at least 90 design pixels wide, or the unescaped text width plus 24 pixels of
    // padding if that is larger.
    b->setMinimumWidth(std::max(px(90), b->fontMetrics().horizontalAdvance(text) + px(24)));
    // page_ is the connection's context, so the handler is dropped when the page is destroyed.
    QObject::connect(b, &QPushButton::clicked, page_, std::move(on_click));
    return b;
}

QRadioButton* page_builder::radio(const char* name, text_ref t) {
    auto* r = new QRadioButton(tx_(t), page_);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

QWidget* page_builder::row(const std::vector<QWidget*>& widgets) {
    auto* w = new QWidget(page_);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(px(8));
    for (QWidget* c : widgets) {
        // Each widget is moved under the row widget, so it is deleted together with the row.
        c->setParent(w);
        h->addWidget(c);
    }
    // The trailing stretch keeps the widgets packed at the left.
    h->addStretch(1);
    layout_->addWidget(w);
    return w;
}

void page_builder::add(QWidget* w, int stretch) { layout_->addWidget(w, stretch); }

void page_builder::end() { layout_->addStretch(1); }

namespace {
constexpr spoken_text button_list_text{9800, "按钮列表"};
}

button_list::button_list(int list_width, float scale, QWidget* parent) : QScrollArea(parent) {
    // Ten columns: the 25 pixels leave room for the scroll bar.
    button_width_ = (list_width - int(25 * scale)) / 10;
    button_height_ = int(40 * scale);
    scale_ = scale;
    // Long usage names need two lines in a tenth of the page.
    font_ = font();
    // max(1, ...) keeps the pixel size valid at very small scales.
    font_.setPixelSize(std::max(1, int(13 * scale)));
    setFixedWidth(list_width);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    grid_ = new choice_grid(QAccessible::List, button_list_text);
    // on_choose is read at each choice, so it may be set after construction.
    grid_->on_choose = [this](int value) {
        if (on_choose) on_choose(value);
    };
    setWidget(grid_);
}

int button_list::count() const { return grid_->count(); }

void button_list::add(const QString& caption, int value, const QString& name) {
    const int i = count();
    choice_grid::item it;
    // The cell follows from the index: i = 23 gives column 3 and row 2, so x = 3 × width and y = 2
    // × height.
    it.rect = QRect((i % 10) * button_width_, (i / 10) * button_height_, button_width_, button_height_);
    // The caption is fitted 14 scaled pixels narrower than the button to leave a margin, then
    // escaped; the hint keeps the full caption.
    it.caption = button_text(fit_caption(caption, QFontMetrics(font_), button_width_ - int(14 * scale_)));
    it.hint = caption;
    it.value = value;
    it.name = name;
    it.font = font_;
    grid_->add(std::move(it));
    // The grid grows to the rows in use so the scroll area can scroll: 23 buttons need 3 rows.
    grid_->setMinimumSize(10 * button_width_, (i / 10 + 1) * button_height_);
}

} // namespace qvk
