// The main window's device list: probing the found interfaces for their
// names, the entries, connecting and disconnecting, the title, the refresh
// button, what happens when a link is lost, what the list says while it is
// empty (the demo keyboard, keyboards this user may not open), and the note
// of a page that needs a keyboard.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

#include "app/demo_keyboard.h"
#include "app/device_list.h"
#include "app/link_event.h"
#include "app/main_form.h"
#include "ui/key_cap_pictures.h"
#include "app/ui_batt_disp.h"
#include "common/text_format.h"
#include "link/link_kind.h"
#include "link/udev_rule.h"

namespace qvk {

namespace {

// Texts of the device list's notices and of the note that a page needs a
// keyboard.
namespace first_run_txt {
constexpr uint32_t no_keyboard_title = 9600;
constexpr const char* no_keyboard_title_text = "未找到键盘";
constexpr uint32_t no_keyboard_body = 9601;
constexpr const char* no_keyboard_body_text =
    "请用数据线或2.4G接收器把键盘连接到这台电脑，或者通过蓝牙与这台电脑配对。找到的键盘会自动显示在这里。";
constexpr uint32_t demo_button = 9602;
constexpr const char* demo_button_text = "添加演示键盘";
constexpr uint32_t demo_hint = 9603;
constexpr const char* demo_hint_text = "添加一个虚拟键盘并连接它，无需真实键盘即可试用每个页面";
constexpr uint32_t connect_hint = 9604;
constexpr const char* connect_hint_text = "双击列表中的键盘即可连接；再次双击断开连接。";
constexpr uint32_t access_title = 9605;
constexpr const char* access_title_text = "找到了键盘，但当前用户没有打开它的权限";
constexpr uint32_t access_device = 9606;
constexpr const char* access_device_text = "%s %s：所有者 %s，用户组 %s，权限 %s";
constexpr uint32_t access_body = 9607;
constexpr const char* access_body_text =
    "请安装本工具附带的 udev 规则（在终端中运行下面的命令），然后重新插拔键盘或重新配对。获得权限后，键盘会自动出现在列表中。"
    "没有 logind 的系统请参阅 README 的“故障排除”一节。";
constexpr uint32_t page_needs_keyboard = 9608;
constexpr const char* page_needs_keyboard_text = "此页面需要已连接的键盘：请先在键盘列表中双击一个键盘。";
constexpr uint32_t page_needs_keyboard_mode = 9609;
constexpr const char* page_needs_keyboard_mode_text = "此页面需要处于键盘模式的键盘，当前连接的是引导程序。";
} // namespace first_run_txt

constexpr int page_note_ms = 4000;
constexpr int page_note_margin = 8;

} // namespace

void Tmain_form::build_page_note() {
    page_note_ = new QLabel(this);
    page_note_->setObjectName(QStringLiteral("page_note"));
    page_note_->setStyleSheet(QStringLiteral("background: #8a5a00; color: white; padding: 4px 10px;"));
    page_note_->hide();
    page_note_timer_ = new QTimer(this);
    page_note_timer_->setSingleShot(true);
    connect(page_note_timer_, &QTimer::timeout, page_note_, &QWidget::hide);
}

// A page that cannot open says why, where a user could change it; a busy
// link is a moment's wait and says nothing.
void Tmain_form::explain_refused_page(page_guard g) {
    if (g == page_guard::always) return;
    QString text;
    if (!active_link_)
        text = lng(first_run_txt::page_needs_keyboard, first_run_txt::page_needs_keyboard_text);
    else if ((g == page_guard::keyboard_page || g == page_guard::lighting_page) &&
             !is_keyboard_kind(active_link_->get_kind()))
        text = lng(first_run_txt::page_needs_keyboard_mode, first_run_txt::page_needs_keyboard_mode_text);
    if (text.isEmpty()) return;
    page_note_->setText(text);
    page_note_->adjustSize();
    // Bottom left of the page area, clear of the menu.
    const QPoint at = card_panel_->mapTo(this, QPoint(page_note_margin, card_panel_->height()));
    page_note_->move(at.x(), at.y() - page_note_->height() - page_note_margin);
    page_note_->raise();
    page_note_->show();
    page_note_timer_->start(page_note_ms);
}

void Tmain_form::add_demo_keyboard() {
    if (demo_transport_) return;
    demo_keyboard demo = make_demo_keyboard();
    demo_transport_ = demo.transport;
    demo_path_ = demo.open_path;
    opts_.bus->add(demo_transport_);
}

void Tmain_form::connect_demo_keyboard() {
    if (active_link_ || closing_) return;
    add_demo_keyboard();
    connect_demo_when_listed_ = true;
    // A search under way lists the demo keyboard with the next one.
    if (probe_link_) return;
    timer_detect_hid_deviceTimer();
}

// After a search: why the list is empty, and what to do; a keyboard this
// user may not open is explained also below the keyboards that are listed.
void Tmain_form::show_search_result() {
    using kind = device_list_view::notice_kind;
    if (!detector_ || (detector_->count() > 0 && detector_->denied().empty())) {
        device_list_->hide_notice();
        return;
    }
    device_list_view::notice_text t;
    t.demo_button = lng(first_run_txt::demo_button, first_run_txt::demo_button_text);
    t.demo_hint = lng(first_run_txt::demo_hint, first_run_txt::demo_hint_text);
    t.listed = detector_->count();
    const auto& denied = detector_->denied();
    if (denied.empty()) {
        t.title = lng(first_run_txt::no_keyboard_title, first_run_txt::no_keyboard_title_text);
        t.body = lng(first_run_txt::no_keyboard_body, first_run_txt::no_keyboard_body_text);
        device_list_->show_notice(kind::no_keyboard, t, dpi_.scale);
        return;
    }
    t.title = lng(first_run_txt::access_title, first_run_txt::access_title_text);
    t.body = lng(first_run_txt::access_body, first_run_txt::access_body_text);
    const std::string line = lng(first_run_txt::access_device, first_run_txt::access_device_text).toStdString();
    QStringList lines;
    for (const hid_detect_dev::denied_interface& d : denied)
        lines << QString::fromStdString(format_template(
                     line, {std::string(kind_list_tag(d.kind)), d.open_path, d.access.owner, d.access.group,
                            mode_text(d.access.mode)}));
    t.details = lines.join(QLatin1Char('\n'));
    t.commands = QString::fromStdString(
        udev_access_commands(opts_.exe_dir + "/udev/" + udev_rule_file, udev_rule_folders()));
    device_list_->show_notice(kind::access_denied, t, dpi_.scale);
}

void Tmain_form::apply_device_list_texts() {
    device_list_->set_connect_hint(lng(first_run_txt::connect_hint, first_run_txt::connect_hint_text), dpi_.scale);
    if (device_list_->shown_notice() != device_list_view::notice_kind::none) show_search_result();
}

QString Tmain_form::device_name(uint32_t i) const {
    return i < hid_detect_dev::max_entries ? device_names_[i] : QString();
}

uint16_t Tmain_form::device_version(uint32_t i) const {
    return i < hid_detect_dev::max_entries ? device_versions_[i] : 0;
}

void Tmain_form::start_detection(int interval_ms) { timer_detect_hid_device_->start(interval_ms); }

void Tmain_form::timer_detect_hid_deviceTimer() {
    timer_detect_hid_device_->setInterval(timing::detect_interval_ms);
    timer_detect_hid_device_->stop();
    // Searching rebuilds the device table, whose indices the connection
    // and the list rely on: only while nothing is connected.
    if (active_link_) return;
    // A keyboard found now could connect under the pages of the last one,
    // still waiting for a dialog to close: search once they have gone.
    if (teardown_pending_) return;
    if (!detector_)
        detector_ = std::make_unique<hid_detect_dev>(*opts_.bus);
    else
        detector_->reset();
    detector_->search();
    show_search_result();
    if (detector_->count() > 0) {
        set_task_busy(true);
        probe_next(true);
        return;
    }
    // Nothing to talk to: the search goes on quietly every second, with
    // the list saying why it is empty; a turning indicator would suggest
    // something is about to happen.
    set_task_busy(false);
    timer_detect_hid_device_->start();
}

void Tmain_form::probe_next(bool restart) {
    if (restart) probe_index_ = 0;
    if (!detector_) return;
    while (probe_index_ < detector_->count() && detector_->kind_of(probe_index_) == kind_none) ++probe_index_;
    if (probe_index_ < detector_->count()) {
        probe_link_.reset();
        probe_link_ = std::make_unique<hidconnect>(sink_.get(), detector_->kind_of(probe_index_), probe_index_,
                                                   detector_->open_path_of(probe_index_), *opts_.bus);
        if (probe_link_->is_open() && !probe_link_->start()) {
            QThread::msleep(timing::probe_pause_ms);
            probe_link_->queue_command(hidconnect::command_device_info, 0, 0, 0, true);
            timer_probe_timeout_->start(probe_timeout_ms_);
            return;
        }
        // The interface went away between the search and the probe.
        stop_probing_and_search_again();
        return;
    }
    probe_index_ = 0;
    probe_link_.reset();
    timer_probe_timeout_->stop();
    draw_list();
    // The list is complete and nothing talks to a keyboard: the list can be
    // refreshed and its devices connected.
    set_task_busy(false);
    if (connect_demo_when_listed_) {
        connect_demo_when_listed_ = false;
        for (uint32_t i = 0; i < detector_->count(); ++i) {
            if (detector_->kind_of(i) == kind_none || detector_->open_path_of(i) != demo_path_) continue;
            if (connect_device(i)) dialogs_->show_message(lng(txt::connect_failed, text_connect_failed));
            return;
        }
    }
    if (detector_->count() == 1 && auto_connect_box_->isChecked() && connect_device(0))
        dialogs_->show_message(lng(txt::connect_failed, text_connect_failed));
}

void Tmain_form::on_device_info(uint32_t index) {
    if (!probe_link_) return;
    if (index < hid_detect_dev::max_entries) {
        timer_probe_timeout_->stop();
        device_names_[index] = QString::fromStdString(probe_link_->device_name());
        device_versions_[index] = uint16_t(probe_link_->get_firmware_version());
        ++probe_index_;
        probe_next(false);
    }
}

// A probed device that never tells its name would leave the list empty and
// the tool busy for good; searching again finds it once it answers, and
// finds the others meanwhile only when it is gone.
void Tmain_form::on_probe_timeout() {
    if (probe_link_) stop_probing_and_search_again();
}

void Tmain_form::stop_probing_and_search_again() {
    timer_probe_timeout_->stop();
    probe_index_ = 0;
    probe_link_.reset();
    set_task_busy(false);
    start_detection(timing::search_again_ms);
}

bool Tmain_form::connect_device(uint32_t index) {
    if (!detector_ || index >= detector_->count() || detector_->kind_of(index) == kind_none || active_link_ ||
        teardown_pending_)
        return true;
    if (!take_device_lock(index)) return true;
    timer_detect_hid_device_->stop();
    current_index_ = index;
    active_link_ = std::make_unique<hidconnect>(sink_.get(), detector_->kind_of(index), index,
                                                detector_->open_path_of(index), *opts_.bus);
    if (active_link_->is_open() && !active_link_->start()) {
        draw_entry(index, true);
        set_title(index, true);
        set_task_busy(true);
        continue_initial_read();
        return false;
    }
    active_link_.reset();
    device_lock_.reset();
    current_index_ = hid_detect_dev::max_entries;
    return true;
}

void Tmain_form::disconnect_device() {
    hide_read_progress();
    if (!active_link_) return;
    end_job_with_link();
    active_link_.reset();
    device_lock_.reset();
    draw_entry(current_index_, false);
    set_title(current_index_, false);
    current_index_ = hid_detect_dev::max_entries;
    clear_read_state();
    set_task_busy(false);
    if (batt_) batt_->clear();
}

void Tmain_form::draw_entry(uint32_t index, bool connected) {
    if (!detector_ || index >= hid_detect_dev::max_entries) return;
    const uint32_t kind = detector_->kind_of(index);
    device_list_view::entry_text text;
    const QString& name = device_names_[index];
    text.caption = name + QString::fromLatin1(kind_list_tag(kind));
    const uint16_t v = device_versions_[index];
    text.hint = name +
                QString::fromStdString(format_template(" [FW:%u.%u] ", {int64_t(v >> 8), int64_t(v & 0xFF)})) +
                (connected ? lng(txt::entry_connected, text_entry_connected)
                           : lng(txt::entry_not_connected, text_entry_not_connected));
    device_list_->draw_entry(index, kind, connected, text, dpi_.scale);
}

void Tmain_form::rename_connected_device(const QString& name) {
    if (current_index_ >= hid_detect_dev::max_entries) return;
    device_names_[current_index_] = name;
    draw_entry(current_index_, active_link_ != nullptr);
    set_title(current_index_, active_link_ != nullptr);
}

void Tmain_form::draw_list() {
    for (uint32_t i = 0; i < hid_detect_dev::max_entries; ++i) {
        if (detector_ && detector_->kind_of(i) != kind_none)
            draw_entry(i, false);
        else
            device_list_->hide_entry(i);
    }
}

void Tmain_form::device_picture_double_click(uint32_t index) {
    // While the found devices are being asked for their names the list is
    // about to be redrawn; a connection made now would be drawn over.
    if (probe_link_) return;
    if (active_link_ && !edits_may_go()) return;
    if (index == current_index_ && active_link_) {
        teardown_pages();
        disconnect_device();
        return;
    }
    if (active_link_) {
        teardown_pages();
        disconnect_device();
    }
    if (connect_device(index)) dialogs_->show_message(lng(txt::connect_failed, text_connect_failed_keyboard_list));
}

void Tmain_form::BitBtn1Click() {
    if (is_task_busy()) return;
    if (!edits_may_go()) return;
    clear_read_state();
    teardown_pages();
    disconnect_device();
    timer_probe_timeout_->stop();
    probe_link_.reset();
    if (detector_) detector_->reset();
    draw_list();
    start_detection(timing::redetect_interval_ms);
}

// The pages that hold data of the connected keyboard go with it, but never
// under their own code: a link lost while a dialog is open is handled in
// that dialog's event loop, and the code that opened the dialog goes on
// when it returns. Meanwhile the pages see the link gone through the window
// (sends are refused, the link kind is none), and no keyboard connects, so
// nothing of the next connection reaches them.
void Tmain_form::teardown_pages() {
    if (dialog_open()) {
        teardown_pending_ = true;
        return;
    }
    destroy_pages();
}

bool Tmain_form::dialog_open() const {
    return dialogs_->open_count() > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

void Tmain_form::destroy_pages() {
    teardown_pending_ = false;
    timer_teardown_->stop();
    waiting_cards_.reset();
    // Later pages may hold pointers into earlier ones' widgets: last first.
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) it->reset();
}

void Tmain_form::teardown_when_dialogs_closed() {
    if (!teardown_pending_) return;
    // A modal widget or popup that did not go through the dialog service
    // (or a dialog opened right after the last one closed) keeps the pages
    // a little longer.
    if (dialog_open()) {
        timer_teardown_->start(20);
        return;
    }
    destroy_pages();
    // Detection held back while the pages waited.
    if (!active_link_ && !closing_ && !reconnect_pending_) start_detection(timing::redetect_interval_ms);
}

void Tmain_form::set_title(uint32_t index, bool connected) {
    const QString t = QString::fromUtf8(app_title);
    if (index >= hid_detect_dev::max_entries) {
        setWindowTitle(with_unsaved_mark(t + QStringLiteral("--->([!device_id_error])")));
        return;
    }
    if (!connected) {
        setWindowTitle(with_unsaved_mark(t + QStringLiteral("--->([!Disconnected])")));
        return;
    }
    const QString& name = device_names_[index];
    if (name.isEmpty()) {
        setWindowTitle(with_unsaved_mark(t + QStringLiteral("--->([!no name])")));
        return;
    }
    const uint32_t kind = active_link_ ? active_link_->get_kind() : (detector_ ? detector_->kind_of(index) : 0);
    setWindowTitle(with_unsaved_mark(t + QStringLiteral("--->(") + name + QString::fromLatin1(kind_title_tag(kind)) + QStringLiteral(")")));
}

void Tmain_form::on_link_lost(uint32_t index) {
    // A link that is already gone (replaced by a connection to another
    // device before its last message arrived) says nothing about the link
    // in use now.
    const bool active = active_link_ && active_link_->device_index() == index;
    const bool probing = probe_link_ && probe_link_->device_index() == index;
    if (!active && !probing) return;
    // The edits cannot be saved any more: they wait for the keyboard's
    // return, before the next connection forgets what it held.
    if (active) keep_edits_of_lost_link();
    disconnect_device();
    if (detector_) detector_->forget(index);
    if (probe_link_ && probe_link_->device_index() == index) {
        timer_probe_timeout_->stop();
        probe_link_.reset();
    }
    draw_list();
    page_label_->setText(actions_.at(QStringLiteral("device_list"))->text());
    card_panel_->setCurrentIndex(c_device_list);
    teardown_pages();
    start_detection(timing::redetect_interval_ms);
}

} // namespace qvk
