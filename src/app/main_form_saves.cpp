// The main window's saves: every write of a record the keyboard can read back
// is checked by reading it back and comparing byte for byte before the
// record counts as saved; a short note says so, a difference or silence says
// which record was not saved. The unsaved marks (window title, page title,
// the pages' own) are redrawn from what the keyboard holds after each user
// input and each stored reply. Ctrl+S saves the current page's records.

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>

#include "app/main_form.h"
#include "link/record_writes.h"

namespace qvk {

namespace {

constexpr uint32_t txt_saved_note = 9300;
constexpr const char* text_saved_note = "已保存到键盘";
constexpr uint32_t txt_not_saved = 9301;
constexpr const char* text_not_saved = "%1 未保存：键盘中保存的是其他内容";

constexpr int saved_note_ms = 3000;
// How often the save queue looks again while something else is in flight.
constexpr int save_retry_ms = 20;
constexpr int saved_note_margin = 8;

// Marks the page title of a page with unsaved records.
const QString page_mark = QStringLiteral(" *");

bool is_user_input(QEvent::Type t) {
    return t == QEvent::MouseButtonRelease || t == QEvent::KeyRelease || t == QEvent::Wheel ||
           t == QEvent::MouseButtonDblClick;
}

} // namespace

void Tmain_form::build_save_parts() {
    saved_note_ = new QLabel(this);
    saved_note_->setObjectName(QStringLiteral("saved_note"));
    saved_note_->setStyleSheet(QStringLiteral("background: #267397; color: white; padding: 4px 10px;"));
    saved_note_->hide();
    saved_note_timer_ = new QTimer(this);
    saved_note_timer_->setSingleShot(true);
    connect(saved_note_timer_, &QTimer::timeout, saved_note_, &QWidget::hide);
    save_check_timer_ = new QTimer(this);
    save_check_timer_->setSingleShot(true);
    connect(save_check_timer_, &QTimer::timeout, this, [this] { end_save_check(false); });
    auto* save_keys = new QShortcut(QKeySequence::Save, this);
    save_keys->setObjectName(QStringLiteral("save_shortcut"));
    connect(save_keys, &QShortcut::activated, this, [this] { save_current_page(); });
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- the check

void Tmain_form::note_write_queued(uint32_t command, uint32_t sub, const uint8_t* data, uint32_t length) {
    std::optional<save_check> check =
        save_check::for_write(command, sub, std::span<const uint8_t>(data, data ? length : 0));
    if (!check) {
        confirm_sent(*records_, command, sub);
        refresh_marks_soon();
        return;
    }
    save_check_ = std::move(check);
    save_check_reading_ = false;
    // The busy state lasts until the record came back: the send's end does
    // not end it.
    set_busy(2, save_check_->read_command());
}

void Tmain_form::save_send_done() {
    if (!save_check_) continue_saves_soon(0);
    if (!save_check_ || save_check_reading_ || !active_link_) return;
    save_check_reading_ = true;
    save_check_timer_->start(save_check_timeout_ms_);
    if (active_link_->queue_command(save_check_->read_command(), save_check_->read_sub(), 0, 0, true) != 0)
        end_save_check(false);
}

bool Tmain_form::take_save_check_reply(const packet::packet64& p) {
    if (!save_check_ || !save_check_reading_ || packet::command_of(p.data()) != save_check_->read_command())
        return false;
    if (!save_check_->chunked_reply()) {
        const uint8_t* payload = p.data() + packet::off_block_data;
        end_save_check(save_check_->matches(std::span<const uint8_t>(payload, save_check_->reply_size())),
                       std::span<const uint8_t>(payload, save_check_->reply_size()));
        return true;
    }
    std::vector<uint8_t> record;
    uint32_t sub = 0;
    bool broke = false;
    if (reassemble(p, uint32_t(save_check_->reply_size()), record, sub, broke)) {
        const bool same = sub == save_check_->read_sub() && save_check_->matches(record);
        end_save_check(same, record);
    } else if (broke) {
        end_save_check(false);
    }
    return true;
}

void Tmain_form::end_save_check(bool saved, std::span<const uint8_t> read_back) {
    if (!save_check_) return;
    const save_check check = *save_check_;
    save_check_.reset();
    save_check_reading_ = false;
    save_check_timer_->stop();
    if (saved) check.confirm(*records_, read_back);
    set_busy(1, 0);
    refresh_marks_soon();
    if (saved) {
        show_saved_note();
    } else {
        fail_saves();
        dialogs_->show_message(lng(txt_not_saved, text_not_saved).arg(record_title(check.record())));
        return;
    }
    continue_saves_soon(0);
}

void Tmain_form::drop_save_check() {
    save_check_.reset();
    save_check_reading_ = false;
    fail_saves();
    if (save_check_timer_) save_check_timer_->stop();
}

void Tmain_form::show_saved_note() {
    saved_note_->setText(lng(txt_saved_note, text_saved_note));
    saved_note_->adjustSize();
    saved_note_->move(width() - saved_note_->width() - saved_note_margin,
                      height() - saved_note_->height() - saved_note_margin);
    saved_note_->raise();
    saved_note_->show();
    saved_note_timer_->start(saved_note_ms);
}

// ---------------------------------------------------------------- the save queue

void Tmain_form::save_records(const std::vector<record_ref>& list) {
    for (const record_ref& r : list) queue_save(r, led::all_parts);
    continue_saves();
}

void Tmain_form::save_lighting(led::parts parts) {
    queue_save(record_ref::of(record_kind::lighting), parts);
    continue_saves();
}

void Tmain_form::queue_save(record_ref r, led::parts parts) {
    if (save_queue_.empty()) save_failed_ = false;
    for (queued_save& q : save_queue_)
        if (q.record == r) {
            q.parts |= parts;
            return;
        }
    save_queue_.push_back({r, parts});
}

bool Tmain_form::saving() const { return !save_queue_.empty() || save_check_.has_value(); }

void Tmain_form::continue_saves_soon(int delay_ms) {
    if (save_queue_.empty() || save_step_pending_) return;
    save_step_pending_ = true;
    QTimer::singleShot(delay_ms, this, [this] {
        save_step_pending_ = false;
        continue_saves();
    });
}

// One write at a time: the next goes once the one before has been sent and,
// where the keyboard can read it back, confirmed. A record written in parts
// (the lighting record) is looked at again after each part, so only what
// still differs is written.
void Tmain_form::continue_saves() {
    while (!save_queue_.empty()) {
        if (!active_link_ || closing_) {
            fail_saves();
            return;
        }
        if (save_check_) return; // goes on when the check ends
        if (is_busy()) {
            // Something else is in flight (a read, a page's own send).
            continue_saves_soon(save_retry_ms);
            return;
        }
        queued_save& q = save_queue_.front();
        std::vector<record_write> writes;
        if (records_->differs(q.record))
            writes = writes_of(q.record, records_->copy_of(q.record), records_->holds.get(q.record), q.parts);
        if (writes.empty()) {
            save_queue_.erase(save_queue_.begin());
            last_save_write_.reset();
            continue;
        }
        // The same write again right after it went out: the keyboard did not
        // take it, and sending it once more would never end.
        if (last_save_write_ && last_save_write_->first == q.record && last_save_write_->second == writes.front()) {
            dialogs_->show_message(lng(txt_not_saved, text_not_saved).arg(record_title(q.record)));
            fail_saves();
            return;
        }
        last_save_write_.emplace(q.record, writes.front());
        ++save_writes_sent_;
        if (send_write(writes.front()) != 0) {
            fail_saves();
            return;
        }
        // A write that is not read back goes on when it has been sent.
        if (!save_check_) return;
    }
}

void Tmain_form::fail_saves() {
    save_queue_.clear();
    last_save_write_.reset();
    save_failed_ = true;
}

int Tmain_form::send_write(const record_write& w) {
    return w.block.empty() ? send_command(w.command, w.sub, w.value16, w.value32, 0, true)
                           : send_block(w.command, w.sub, w.block.data(), uint32_t(w.block.size()), 0, true);
}

void Tmain_form::save_current_page() {
    if (keyboard_page* p = page(card_panel_->currentIndex())) p->save_unsaved();
}

// ---------------------------------------------------------------- marks

void Tmain_form::refresh_marks_soon() {
    if (marks_pending_) return;
    marks_pending_ = true;
    QTimer::singleShot(0, this, [this] {
        marks_pending_ = false;
        refresh_marks();
    });
}

void Tmain_form::refresh_marks() {
    if (closing_) return;
    QString title = windowTitle();
    if (title.startsWith(QLatin1Char('*'))) title.remove(0, 1);
    setWindowTitle(with_unsaved_mark(title));
    for (auto& p : pages_)
        if (p) p->show_marks();
    const QString base = page_title();
    keyboard_page* shown = page(card_panel_->currentIndex());
    const bool marked = active_link_ && shown && !shown->unsaved_records().empty();
    page_label_->setText(marked ? base + page_mark : base);
}

QString Tmain_form::page_title() const {
    const QString t = page_label_->text();
    return t.endsWith(page_mark) ? t.chopped(page_mark.size()) : t;
}

QString Tmain_form::with_unsaved_mark(const QString& title) const {
    return active_link_ && !records_->unsaved().empty() ? QStringLiteral("*") + title : title;
}

void Tmain_form::note_user_input(QEvent* e) {
    if (is_user_input(e->type())) refresh_marks_soon();
}

} // namespace qvk
