// The main window's guard on unsaved edits: before anything disconnects,
// reconnects or closes, the user is asked once what to do with the records
// that differ from what the keyboard holds (save them all, discard them, or
// stay). Edits of a link that was lost are kept with the keyboard's name and
// firmware version and offered back when that keyboard connects again.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>

#include "app/main_form.h"
#include "common/text_format.h"
#include "link/link_kind.h"
#include "link/record_writes.h"

namespace qvk {

namespace {

struct guard_text {
    uint32_t id;
    const char* text;
};

constexpr guard_text text_unsaved_caption{9400, "未保存的修改"};
constexpr guard_text text_unsaved{9401, "以下修改尚未保存到键盘：\n%s\n\n要先全部保存吗？"};
constexpr guard_text text_save_all{9402, "全部保存"};
constexpr guard_text text_discard{9403, "放弃修改"};
constexpr guard_text text_cancel{9404, "取消"};
constexpr guard_text text_save_failed{9405, "修改未能全部写入键盘，操作已取消，未保存的修改仍然保留。"};
constexpr guard_text text_write_back_failed{9408, "修改未能全部写回键盘，未写入的修改仍标记为未保存。"};
constexpr guard_text text_write_back_caption{9406, "写回修改"};
constexpr guard_text text_write_back{
    9407, "与键盘“%s”的连接断开时，以下修改尚未保存：\n%s\n\n现在把这些修改写回键盘吗？选“否”将放弃这些修改。"};

// The name each record goes by in the list of unsaved edits; numbered
// records show their number as the pages do.
struct record_name {
    record_kind kind;
    guard_text text;
};

constexpr record_name record_names[] = {
    {record_kind::scan_params, {9410, "按键扫描参数"}},
    {record_kind::ble_params, {9411, "蓝牙设置"}},
    {record_kind::layer_state, {9412, "默认层设置"}},
    {record_kind::flayer, {9413, "功能层%u"}},
    {record_kind::tlayer, {9414, "触发层%u"}},
    {record_kind::macro_group, {9415, "宏 第%u组"}},
    {record_kind::lighting, {9416, "灯光设置"}},
    {record_kind::indicator_actions, {9417, "指示灯动作"}},
    {record_kind::trigger_mode, {9418, "触发模式"}},
    {record_kind::custom_picture, {9419, "自定义背光图片%u"}},
};

// Save all gives up when no write has gone out for this long.
constexpr int write_wait_ms = 10000;
constexpr int write_back_retry_ms = 50;

} // namespace

QString Tmain_form::record_title(record_ref r) const {
    for (const record_name& n : record_names)
        if (n.kind == r.kind)
            return QString::fromStdString(
                format_template(lng(n.text.id, n.text.text).toStdString(), {int64_t(r.index)}));
    return {};
}

QString Tmain_form::unsaved_list(const std::vector<record_ref>& refs) const {
    QStringList names;
    for (const record_ref r : refs) names << record_title(r);
    return names.join(QLatin1Char('\n'));
}

bool Tmain_form::edits_may_go() {
    // A question already open (its event loop runs this again) or a save
    // still going out: nothing goes until it is answered.
    if (guarding_) return false;
    if (!active_link_) return true;
    const std::vector<record_ref> unsaved = records_->unsaved();
    if (unsaved.empty()) return true;
    guarding_ = true;
    const QString text = QString::fromStdString(format_template(
        lng(text_unsaved.id, text_unsaved.text).toStdString(), {unsaved_list(unsaved).toStdString()}));
    const save_choice choice = dialogs_->ask_save_discard_cancel(
        lng(text_unsaved_caption.id, text_unsaved_caption.text), text,
        {lng(text_save_all.id, text_save_all.text), lng(text_discard.id, text_discard.text),
         lng(text_cancel.id, text_cancel.text)});
    bool go = false;
    // The question's event loop may have ended the link: then the edits
    // were kept for the keyboard's return, and what was asked is moot.
    if (!active_link_)
        go = choice != save_choice::cancel;
    else if (choice == save_choice::discard) {
        discard_records(records_->unsaved());
        go = true;
    } else if (choice == save_choice::save_all) {
        go = write_records_and_wait(records_->unsaved());
        if (!go) dialogs_->show_message(lng(text_save_failed.id, text_save_failed.text));
    }
    guarding_ = false;
    return go;
}

void Tmain_form::discard_records(const std::vector<record_ref>& refs) {
    for (const record_ref r : refs) {
        records_->revert(r);
        // The pages redraw the record as after reading it.
        notify_pages(read_command_of(r.kind), r.index);
    }
}

bool Tmain_form::write_records_and_wait(const std::vector<record_ref>& refs) {
    // The same queue as Ctrl+S: each write checked before the next goes.
    save_records(refs);
    QElapsedTimer waited;
    waited.start();
    uint64_t writes_seen = save_writes_sent_;
    while (active_link_ && saving()) {
        if (writes_seen != save_writes_sent_) {
            writes_seen = save_writes_sent_;
            waited.restart();
        }
        if (waited.elapsed() > write_wait_ms) {
            fail_saves();
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return active_link_ && !save_failed_;
}

// ---------------------------------------------------------------- lost link

void Tmain_form::keep_edits_of_lost_link() {
    if (current_index_ >= hid_detect_dev::max_entries) return;
    kept_edits_.keep(device_name(current_index_).toStdString(), device_version(current_index_), *records_);
}

void Tmain_form::offer_write_back() {
    if (write_back_pending_ || !active_link_ || current_index_ >= hid_detect_dev::max_entries) return;
    if (!kept_edits_.has(device_name(current_index_).toStdString(), device_version(current_index_))) return;
    write_back_pending_ = true;
    // Asked from the event loop, once nothing is in flight.
    QTimer::singleShot(0, this, [this] { try_write_back_offer(); });
}

void Tmain_form::try_write_back_offer() {
    if (!active_link_ || closing_ || !initial_read_.finished || !is_keyboard_kind(active_link_->get_kind())) {
        write_back_pending_ = false;
        return;
    }
    if (is_busy() || dialog_open()) {
        QTimer::singleShot(write_back_retry_ms, this, [this] { try_write_back_offer(); });
        return;
    }
    write_back_pending_ = false;
    const QString name = device_name(current_index_);
    std::optional<kept_edits::keyboard> kept = kept_edits_.take(name.toStdString(), device_version(current_index_));
    if (!kept) return;
    std::vector<record_ref> refs;
    for (const kept_edits::record& r : kept->records) refs.push_back(r.ref);
    const QString text = QString::fromStdString(
        format_template(lng(text_write_back.id, text_write_back.text).toStdString(),
                        {name.toStdString(), unsaved_list(refs).toStdString()}));
    const bool yes = dialogs_->ask_yes_no(lng(text_write_back_caption.id, text_write_back_caption.text), text);
    // The question's event loop may have ended this connection: the edits
    // wait for the keyboard's next return.
    if (!active_link_ || device_name(current_index_) != name) {
        if (yes) kept_edits_.keep_keyboard(std::move(*kept));
        return;
    }
    if (!yes) return;
    const std::vector<record_ref> restored = kept_edits::restore(*kept, *records_);
    for (const record_ref r : restored) notify_pages(read_command_of(r.kind), r.index);
    if (!write_records_and_wait(restored))
        dialogs_->show_message(lng(text_write_back_failed.id, text_write_back_failed.text));
}

} // namespace qvk
