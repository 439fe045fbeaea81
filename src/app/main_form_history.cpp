// Undo and redo on the pages that edit the keyboard records: the shortcuts,
// the actions each page records, and telling the pages what changed.

#include <QKeySequence>
#include <QShortcut>

#include "app/main_form.h"

namespace qvk {

void Tmain_form::build_history_shortcuts() {
    auto bind = [this](QKeySequence keys, void (Tmain_form::*step)()) {
        auto* s = new QShortcut(keys, this);
        QObject::connect(s, &QShortcut::activated, this, step);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_Z), &Tmain_form::undo_edit);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &Tmain_form::redo_edit);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Y), &Tmain_form::redo_edit);
}

// An action belongs to the card its page sits on; a page the window does not
// hold records actions no shortcut reaches.
edit_scope Tmain_form::begin_edit(const keyboard_page& page, std::initializer_list<record_ref> records) {
    int owner = -1;
    for (size_t c = 0; c < pages_.size(); ++c)
        if (pages_[c].get() == &page) owner = int(c);
    return edit_scope(*records_, owner, records);
}

void Tmain_form::undo_edit() { step_history(false); }
void Tmain_form::redo_edit() { step_history(true); }

void Tmain_form::step_history(bool forward) {
    // A send in flight carries the bytes as they were; a dialog's opener
    // still works on them.
    if (closing_ || !active_link_ || is_busy() || dialog_open()) return;
    const int card = current_card();
    if (!page(card)) return;
    std::vector<record_ref> changed;
    const history_step done = forward ? records_->history.redo(*records_, card, changed)
                                      : records_->history.undo(*records_, card, changed);
    if (done != history_step::done) return;
    for (record_ref r : changed)
        for (auto& p : pages_)
            if (p) p->record_edited(r);
}

} // namespace qvk
