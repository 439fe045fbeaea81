#pragma once
// Answers the next function picker a window opens: once it is the modal
// window, `answer` runs on it (it clicks a button or closes the picker).

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <functional>

#include "functions/func_sel.h"
#include "ui/choice_grid.h"

namespace qvk::testing {

class next_picker {
public:
    explicit next_picker(std::function<void(Tfunc_sel&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* picker = qobject_cast<Tfunc_sel*>(QApplication::activeModalWidget());
            if (!picker || answered_) return;
            answered_ = true;
            poll_.stop();
            answer_(*picker);
        });
        poll_.start(1);
    }
    bool done() const { return answered_ && !QApplication::activeModalWidget(); }
    bool opened() const { return answered_; }

private:
    std::function<void(Tfunc_sel&)> answer_;
    QTimer poll_;
    bool answered_ = false;
};

// Something of the picker a user clicks: a button, or an item of a grid of
// choices (a key of the on-screen keyboard, an entry of a button list).
struct picker_target {
    QWidget* w = nullptr;
    QRect r; // on w
};

// The button or grid item of that name in root; w is null when none.
inline picker_target picker_target_named(QWidget& root, const QString& name) {
    if (auto* b = root.findChild<QAbstractButton*>(name)) return {b, b->rect()};
    for (choice_grid* g : root.findChildren<choice_grid*>())
        if (const int i = g->index_of(name); i >= 0) return {g, g->item_rect(i)};
    return {};
}

// Clicks it the way the user does: scrolled into view first.
inline void click_target(const picker_target& t) {
    for (QWidget* p = t.w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p); area && area->widget()) {
            QWidget* content = area->widget();
            const QPoint at = content == t.w ? t.r.center() : t.w->mapTo(content, t.r.center());
            area->ensureVisible(at.x(), at.y(), t.r.width() / 2, t.r.height() / 2);
        }
    QCoreApplication::processEvents();
    QTest::mouseClick(t.w, Qt::LeftButton, Qt::NoModifier, t.r.center());
}

// Clicks a button or grid item on a page of the picker.
inline std::function<void(Tfunc_sel&)> press_in_picker(func_sel_page page, const char* button) {
    return [=](Tfunc_sel& p) {
        p.pages()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const picker_target t = picker_target_named(p, QString::fromLatin1(button));
        if (t.w) click_target(t);
        else p.reject();
    };
}

} // namespace qvk::testing
