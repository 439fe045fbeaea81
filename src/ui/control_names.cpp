#include "ui/control_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <limits>

#include "ui/colour_swatch.h"
#include "ui/selector_strip.h"
#include "ui/value_bar.h"

namespace qvk {

namespace {

// Marks a name this helper gave, so that it may replace it later.
constexpr const char* given_name = "qvk_name_from_label";

bool needs_caption(const QWidget* w) {
    if (qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
        qobject_cast<const QAbstractItemView*>(w))
        return true;
    // Buttons say their text; one without text needs another name.
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text().isEmpty();
    // Drawn controls that stand alone (a palette's swatches say their place).
    if (dynamic_cast<const value_bar*>(w) || dynamic_cast<const selector_strip*>(w)) return true;
    if (dynamic_cast<const colour_swatch*>(w)) return !dynamic_cast<const colour_palette*>(w->parentWidget());
    return false;
}

QString caption_of(const QLabel* l) {
    QString t = l->text();
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(1), QLatin1Char('&'));
    t = t.simplified();
    while (t.endsWith(QLatin1Char(':')) || t.endsWith(QChar(0xFF1A))) t.chop(1);
    return t;
}

bool usable(const QLabel* l, const QWidget* for_widget) {
    return l && (!l->buddy() || l->buddy() == for_widget) && !caption_of(l).isEmpty();
}

QLabel* buddy_label(const QWidget* w) {
    if (!w->parentWidget()) return nullptr;
    for (QObject* o : w->parentWidget()->children())
        if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() == w) return l;
    return nullptr;
}

// The layout that holds w itself, searched from `in` down.
QLayout* layout_holding(QLayout* in, const QWidget* w) {
    if (!in) return nullptr;
    if (in->indexOf(const_cast<QWidget*>(w)) >= 0) return in;
    for (int i = 0; i < in->count(); ++i)
        if (QLayout* found = layout_holding(in->itemAt(i)->layout(), w)) return found;
    return nullptr;
}

// The label just before w in the layout that holds it.
QLabel* label_in_layout(const QWidget* w) {
    QLayout* l = w->parentWidget() ? layout_holding(w->parentWidget()->layout(), w) : nullptr;
    if (!l) return nullptr;
    const int index = l->indexOf(const_cast<QWidget*>(w));
    QWidget* before = nullptr;
    if (auto* form = qobject_cast<QFormLayout*>(l)) {
        before = form->labelForField(const_cast<QWidget*>(w));
    } else if (auto* grid = qobject_cast<QGridLayout*>(l)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        if (column > 0)
            if (QLayoutItem* item = grid->itemAtPosition(row, column - 1)) before = item->widget();
    } else if (index > 0) {
        before = l->itemAt(index - 1)->widget();
    }
    auto* label = qobject_cast<QLabel*>(before);
    return usable(label, w) ? label : nullptr;
}

// The nearest label to the left of w in its row, else the one just above;
// a caption rather than an explanation (a wrapped label) when there is one.
QLabel* label_placed_beside(const QWidget* w, bool wrapped_too) {
    if (!w->parentWidget()) return nullptr;
    const QRect r = w->geometry();
    QLabel* left = nullptr;
    QLabel* above = nullptr;
    int left_gap = std::numeric_limits<int>::max(), above_gap = std::numeric_limits<int>::max();
    for (QObject* o : w->parentWidget()->children()) {
        auto* l = qobject_cast<QLabel*>(o);
        if (!usable(l, w) || l->isHidden() || (l->wordWrap() && !wrapped_too)) continue;
        const QRect lr = l->geometry();
        if (lr.top() <= r.center().y() && lr.bottom() >= r.center().y() && lr.right() <= r.left() + 4) {
            const int gap = r.left() - lr.right();
            if (gap < left_gap) left_gap = gap, left = l;
        } else if (lr.bottom() <= r.top() + 4 && lr.left() < r.right() && lr.right() > r.left()) {
            const int gap = r.top() - lr.bottom();
            if (gap <= 2 * std::max(r.height(), lr.height()) && gap < above_gap) above_gap = gap, above = l;
        }
    }
    return left ? left : above;
}

void give_name(QWidget* w, const QString& name) {
    w->setAccessibleName(name);
    w->setProperty(given_name, !name.isEmpty());
}

void name_control(QWidget* w) {
    const bool ours = w->property(given_name).toBool();
    if (!w->accessibleName().isEmpty() && !ours) return; // the page named it
    if (buddy_label(w)) {
        if (ours) give_name(w, {});
        return;
    }
    if (QLabel* in_layout = label_in_layout(w)) {
        in_layout->setBuddy(w);
        if (ours) give_name(w, {});
        return;
    }
    QLabel* l = label_placed_beside(w, false);
    if (!l) l = label_placed_beside(w, true);
    if (l) {
        give_name(w, caption_of(l));
        return;
    }
    const QString hint = w->toolTip().section(QLatin1Char('\n'), 0, 0).simplified();
    if (!hint.isEmpty() || ours) give_name(w, hint);
}

// The parts of a list or spin box (its field, its drop-down) are not
// controls of their own.
bool inside_compound(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return true;
    return false;
}

} // namespace

void name_controls(QWidget* root) {
    if (!root) return;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (needs_caption(w) && !inside_compound(w, root)) name_control(w);
}

} // namespace qvk
