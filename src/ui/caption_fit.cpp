#include "ui/caption_fit.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QAbstractScrollArea>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <vector>

namespace qvk {

namespace {

// Where the page put a control, and where fitting put it last: a control
// found where fitting left it still has its page's rectangle; one found
// elsewhere was placed again by its page.
constexpr const char* design_property = "qvk_design_rect";
constexpr const char* fitted_property = "qvk_fitted_rect";

QRect design_rect(QWidget& w) {
    const QVariant design = w.property(design_property);
    const QVariant fitted = w.property(fitted_property);
    if (design.isValid() && fitted.isValid() && fitted.toRect() == w.geometry()) return design.toRect();
    w.setProperty(design_property, w.geometry());
    w.setProperty(fitted_property, QVariant());
    return w.geometry();
}

// The widest line of a caption ('&' before a shortcut letter takes no room).
int caption_text_width(const QFontMetrics& fm, QString text, bool mnemonics) {
    if (mnemonics) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QChar(1), QLatin1Char('&'));
    }
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

int label_width(const QLabel& l) {
    if (l.wordWrap() || l.text().isEmpty()) return 0;
    int text;
    if (l.textFormat() == Qt::RichText || (l.textFormat() == Qt::AutoText && Qt::mightBeRichText(l.text()))) {
        QTextDocument d;
        d.setDefaultFont(l.font());
        d.setDocumentMargin(0);
        d.setHtml(l.text());
        text = int(std::ceil(d.idealWidth()));
    } else {
        text = caption_text_width(l.fontMetrics(), l.text(), false);
    }
    // The frame and margins around the text.
    return text + 2 * l.margin() + std::max(0, l.indent()) + (l.width() - l.contentsRect().width());
}

int push_button_width(const QPushButton& b) {
    const QStyle* st = b.style();
    QStyleOptionButton o;
    o.initFrom(&b);
    const int icon = b.icon().isNull() ? 0 : b.iconSize().width() + 4;
    const int frame = st->pixelMetric(QStyle::PM_ButtonMargin, &o, &b) +
                      2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, &b);
    return caption_text_width(b.fontMetrics(), b.text(), true) + icon + frame;
}

bool is_panel(const QWidget& w) {
    if (w.isWindow() || w.layout()) return false;
    const QMetaObject* m = w.metaObject();
    return m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject || m == &QGroupBox::staticMetaObject;
}

struct placed {
    QWidget* widget;
    QRect design;
    int x;
    int width;
    bool captioned;
};

bool share_rows(const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); }

// Fits the children of a panel; returns how far its content grew to the
// right of the design.
int fit_children(QWidget& parent) {
    if (parent.layout()) return 0;
    std::vector<placed> row;
    for (QObject* o : parent.children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow()) continue;
        const QRect design = design_rect(*w);
        const int need = is_panel(*w) ? design.width() + fit_children(*w) : caption_width(*w);
        row.push_back({w, design, design.x(), std::max(design.width(), need), !is_panel(*w) && need > 0});
    }
    // Controls of one column (same place and width in the design) keep one
    // width.
    for (placed& a : row)
        for (const placed& b : row)
            if (a.captioned && b.captioned && a.design.x() == b.design.x() && a.design.width() == b.design.width())
                a.width = std::max(a.width, b.width);
    // Left to right: each control starts no sooner than the design gap after
    // every control before it in its rows; a column moves as one.
    std::stable_sort(row.begin(), row.end(), [](const placed& a, const placed& b) { return a.design.x() < b.design.x(); });
    for (size_t i = 0; i < row.size();) {
        size_t end = i;
        int x = row[i].design.x();
        while (end < row.size() && row[end].design.x() == row[i].design.x()) {
            for (size_t a = 0; a < i; ++a) {
                const placed& before = row[a];
                const int gap = row[end].design.x() - (before.design.x() + before.design.width());
                if (gap < 0 || !share_rows(before.design, row[end].design)) continue;
                x = std::max(x, before.x + before.width + gap);
            }
            ++end;
        }
        for (size_t k = i; k < end; ++k) row[k].x = x;
        i = end;
    }
    int design_right = 0, right = 0;
    for (const placed& p : row) {
        design_right = std::max(design_right, p.design.x() + p.design.width());
        right = std::max(right, p.x + p.width);
        const QRect r(p.x, p.design.y(), p.width, p.design.height());
        if (r != p.widget->geometry()) p.widget->setGeometry(r);
        p.widget->setProperty(fitted_property, r);
    }
    return std::max(0, right - design_right);
}

} // namespace

int caption_width(const QWidget& w) {
    const_cast<QWidget&>(w).ensurePolished();
    if (auto* b = qobject_cast<const QPushButton*>(&w)) return b->text().isEmpty() ? 0 : push_button_width(*b);
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w) ||
        qobject_cast<const QToolButton*>(&w))
        return static_cast<const QAbstractButton&>(w).text().isEmpty() ? 0 : w.sizeHint().width();
    if (w.metaObject() == &QLabel::staticMetaObject) return label_width(static_cast<const QLabel&>(w));
    return 0;
}

int fit_captions(QWidget* root) {
    if (!root) return 0;
    const QRect design = design_rect(*root);
    const int grown = fit_children(*root);
    // A page's own panel grows with its content; the panel a scroll box
    // holds is sized by the scroll box from its minimum size.
    const QWidget* parent = root->parentWidget();
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    if (root->isWindow() || root->layout() || (area && area->viewport() == parent)) return grown;
    const QRect r(design.topLeft(), QSize(design.width() + grown, design.height()));
    if (r != root->geometry()) root->setGeometry(r);
    root->setProperty(fitted_property, r);
    return grown;
}

void fit_caption(QWidget* control) {
    if (!control) return;
    const QRect design = design_rect(*control);
    const QRect r(design.topLeft(), QSize(std::max(design.width(), caption_width(*control)), design.height()));
    if (r != control->geometry()) control->setGeometry(r);
    control->setProperty(fitted_property, r);
}

} // namespace qvk
