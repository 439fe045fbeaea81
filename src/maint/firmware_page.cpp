/*
 * Builds the maintenance page and runs firmware updates, mode switches, factory defaults and
 * whole-keyboard backup and restore through the page_host. An update goes through these steps.
 * Button7Click loads and checks a file into file_. Button8Click offers a backup and then calls
 * start_update. On a bootloader link the image is sent at once; on other links prepare_firmware is
 * sent and the page waits for the ready_for_image status. Once send_progress has counted every
 * report of the image, a single-shot timer starts, and image_stored, data_error or the timer's
 * expiry ends the wait. file_accepted_ controls the start button throughout. Backup and restore
 * run as host jobs whose callbacks check a QPointer to root_, so they do nothing once the page's
 * widgets are gone.
 */
#include "maint/firmware_page.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "common/text_format.h"
#include "maint/backup_file.h"
#include "maint/firmware_file.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"

namespace qvk {

namespace {

// Links a widget, found by its object name, to a translatable text id and its default text;
// apply_texts walks these entries.
struct page_text {
    const char* object_name;
    uint32_t id;
    const char* default_text;
};

// Each object_name must match a name given in build(). An unmatched name finds no widget, neither
// cast succeeds, and the entry is silently skipped.
const page_text page_texts[] = {
    {"Label33", 80,
     "键盘更新固件：选择一个固件文件（扩展名是.qvk的文件），用于升级键盘的固件。选择完毕后点击开始升级，将会启动固件升级过程。"
     "注意：这里仅仅只会传送固件文件给键盘，并非真正升级，当传送完毕后，键盘会自动重启，此时才会真正启动升级过程，升级需要较长时间。"
     "升级时，不要开启键盘的任何功能，不要操作键盘，防止升级失败。   "},
    {"Label35", 81,
     "提示：如果固件升级失败，可给键盘断电，并按住左上角的按键（通常是ESC键），插入USB插口，此时将强制进入Bootloader模式，"
     "在这个模式下，可再次启动升级任务。 蓝牙、USB、Bootloader三种模式，均可以升级固件。"},
    {"Button7", 82, "选择固件文件"},
    {"Button8", 83, "开始升级"},
    {"Label36", 84,
     "切换键盘的工作模式，当键盘处于Bootloader模式时（仅USB模式可进入Bootloader），蓝牙不可使用，此时可以对键盘进行数据管理。"
     "键盘模式为可使用的模式，USB以及蓝牙均可连接。"},
    {"Button9", 85, "切换到Bootloader模式"},
    {"Button10", 86, "切换到键盘模式"},
    {"Label37", 87,
     "恢复默认值：当键盘处于Bootloader模式时，可进行默认值的恢复，恢复默认值会先擦除存储器后再恢复预置的配置，需要一些时间，"
     "请耐心等待。当完成后，会有提示，这时可切换到键盘模式，即恢复到出厂状态了。"},
    {"Button11", 88, "恢复默认值"},
    {"backup_label", 9729,
     "备份键盘：把键盘中保存的全部数据（功能层、触发层、宏、灯光、自定义图片和设备设置）保存到一个文件；"
     "恢复时逐项写入键盘，并读回校验。"},
    {"backup_button", 9700, "备份键盘"},
    {"restore_button", 9701, "恢复备份"},
    {"job_cancel_button", 9702, "取消"},
};

namespace txt {
// Text ids passed to host().lng together with the default text of the same name below; each id
// must stay paired with its text.
constexpr uint32_t defaults_question = 345;
constexpr uint32_t dangerous = 346;
constexpr uint32_t defaults_done = 347;
constexpr uint32_t reminder = 348;
constexpr uint32_t updated = 349;
constexpr uint32_t data_error = 350;
constexpr uint32_t hardware_erased = 351;
constexpr uint32_t backup_cleared = 352;
constexpr uint32_t stored = 353;
constexpr uint32_t open_failed = 354;
constexpr uint32_t read_failed = 355;
constexpr uint32_t generator = 356;
constexpr uint32_t unrecognised = 357;
constexpr uint32_t damaged = 358;
constexpr uint32_t older = 359;
constexpr uint32_t checksum = 360;
constexpr uint32_t start_ble = 361;
constexpr uint32_t start = 362;
// Whole-keyboard backup and restore.
constexpr uint32_t backup_caption = 9700;
constexpr uint32_t cancel = 9702;
constexpr uint32_t backup_filter = 9703;
constexpr uint32_t backup_save_title = 9704;
constexpr uint32_t backup_open_title = 9705;
constexpr uint32_t backup_saved = 9706;
constexpr uint32_t backup_not_written = 9707;
constexpr uint32_t not_a_backup = 9708;
constexpr uint32_t newer_backup = 9709;
constexpr uint32_t damaged_backup = 9710;
constexpr uint32_t backup_open_failed = 9711;
constexpr uint32_t other_layout = 9712;
constexpr uint32_t restore_question = 9713;
constexpr uint32_t restored = 9714;
constexpr uint32_t differed = 9715;
constexpr uint32_t skipped = 9716;
constexpr uint32_t link_lost = 9717;
constexpr uint32_t no_answer = 9718;
constexpr uint32_t broken_reply = 9719;
constexpr uint32_t not_sent = 9720;
constexpr uint32_t backup_cancelled = 9721;
constexpr uint32_t restore_cancelled = 9722;
constexpr uint32_t backup_failed = 9723;
constexpr uint32_t restore_stopped = 9724;
constexpr uint32_t backup_before_update = 9725;
constexpr uint32_t backup_before_bootloader = 9726;
constexpr uint32_t do_backup = 9727;
constexpr uint32_t no_backup = 9728;
constexpr uint32_t not_firmware = 9653;
constexpr uint32_t not_confirmed = 9870;
} // namespace txt

const char* const text_defaults_question =
    "这将恢复所有配置为出厂预置状态，存储区的数据将被覆盖（宏会被清空），请确认！";
const char* const text_dangerous = "危险的操作！";
const char* const text_defaults_done = "已经成功恢复默认值，是否启动键盘模式？";
const char* const text_reminder = "提醒";
const char* const text_updated = "固件已经更新完成，是否启动新的固件？";
const char* const text_data_error = "固件更新出现了数据错误！";
const char* const text_hardware_erased = "硬件配置擦除完成！";
const char* const text_backup_cleared = "备份区域已被清空！";
const char* const text_stored =
    "固件文件已经保存到键盘，是否立即开始升级固件？\r\n如果开始升级，键盘将重启，并自动开始升级。";
const char* const text_open_failed = "固件文件打开失败！";
const char* const text_read_failed = "固件文件读取失败！";
const char* const text_not_firmware = "不是固件文件 (.qvk)";
const char* const text_generator = "固件文件生成器版本不匹配！";
const char* const text_unrecognised = "未能识别的固件文件！";
const char* const text_damaged = "固件文件已损坏！";
const char* const text_older = "所选固件的版本，比当前正在运行的固件老!\r\n这可能会导致问题！仍然要更新吗？";
const char* const text_checksum = "固件文件校验失败！";
const char* const text_not_confirmed = "键盘没有确认收到固件，更新没有完成。请检查连接后重新开始更新。";
const char* const text_start_ble =
    "蓝牙模式升级固件速度较慢，并且由于无线的不确定性，可能会出错！建议使用USB模式升级。\r\n"
    "升级大约需要1分钟左右，请耐心等待，请勿中断！\r\n确认开始更新固件吗？";
const char* const text_start = "确认开始更新固件吗？";

const char* const text_backup_caption = "备份键盘";
const char* const text_cancel = "取消";
const char* const text_backup_filter = "键盘备份文件(*.qvkbak);;所有文件(*.*)";
const char* const text_backup_save_title = "保存键盘备份";
const char* const text_backup_open_title = "选择键盘备份";
const char* const text_backup_saved = "键盘的全部数据已备份到：\r\n%s";
const char* const text_backup_not_written = "备份文件无法写入：\r\n%s";
const char* const text_not_a_backup = "这不是键盘备份文件，没有发送任何数据。";
const char* const text_newer_backup = "这个备份由更新版本的工具生成，没有发送任何数据。";
const char* const text_damaged_backup = "备份文件已损坏，没有发送任何数据。";
const char* const text_backup_open_failed = "备份文件打开失败，没有发送任何数据。";
const char* const text_other_layout = "这个备份属于按键布局不同的键盘，没有发送任何数据。";
const char* const text_restore_question = "恢复将覆盖键盘中保存的全部数据，确认吗？";
const char* const text_restored = "%u 项数据已写入键盘并读回校验。";
const char* const text_differed = "以下数据写入后，键盘中保存的是其他内容：\r\n%s";
const char* const text_skipped = "这个键盘没有以下数据，未写入：\r\n%s";
const char* const text_link_lost = "键盘已断开连接。";
const char* const text_no_answer = "键盘没有应答。";
const char* const text_broken_reply = "键盘的应答数据不完整。";
const char* const text_not_sent = "数据未能发送。";
const char* const text_backup_cancelled = "备份已取消。";
const char* const text_restore_cancelled = "恢复已取消。";
const char* const text_backup_failed = "备份失败：%s";
const char* const text_restore_stopped = "恢复中断：%s";
const char* const text_backup_before_update = "在更新固件之前，是否先备份键盘的全部数据？";
const char* const text_backup_before_bootloader =
    "在切换到Bootloader模式之前，是否先备份键盘的全部数据？（恢复默认值会清空键盘中的数据）";
const char* const text_do_backup = "备份";
const char* const text_no_backup = "不备份";

// The file dialog's title and filter are shown as written and are not passed through lng.
const char* const file_filter = "firmware file(*.qvk);;all file(*.*)";
const char* const file_title = "choice a firmware file...";

// Ceiling division. With a chunk of N bytes, N bytes take one report, N+1 bytes take two, and 0
// bytes take none.
int reports_for(size_t bytes) {
    return int((bytes + packet::chunk_data_max - 1) / packet::chunk_data_max);
}

// Why a job stopped, in the window's language.
QString stop_text(page_host& h, backup::keyboard_job::stop_reason r) {
    using reason = backup::keyboard_job::stop_reason;
    // does_not_fit reuses the other-layout text; send_refused and none fall through to the generic
    // not-sent text.
    switch (r) {
    case reason::link_lost: return h.lng(txt::link_lost, text_link_lost);
    case reason::no_answer: return h.lng(txt::no_answer, text_no_answer);
    case reason::broken_reply: return h.lng(txt::broken_reply, text_broken_reply);
    case reason::does_not_fit: return h.lng(txt::other_layout, text_other_layout);
    case reason::send_refused:
    case reason::none: break;
    }
    return h.lng(txt::not_sent, text_not_sent);
}

QString filled(page_host& h, uint32_t id, const char* text, const std::vector<format_value>& values) {
    // Looks up the translated template, then lets format_template substitute the values in order.
    return QString::fromStdString(format_template(h.lng(id, text).toStdString(), values));
}

// What a restore did, in a few lines: how many records went in and were
// checked, which differed afterwards, which the keyboard does not have.
QString restore_report(page_host& h, const backup::restore_job& job) {
    using outcome = backup::restore_job::outcome;
    int64_t written = 0;
    QStringList differed, skipped;
    for (const backup::restore_job::entry& e : job.report()) {
        // A record counts as written whether it was read back and verified or only sent.
        if (e.what == outcome::verified || e.what == outcome::sent) ++written;
        if (e.what == outcome::differed) differed << h.name_of_record(e.ref);
        if (e.what == outcome::skipped) skipped << h.name_of_record(e.ref);
    }
    QStringList lines;
    // The report begins with the cancelled or stopped line, then the count, then the list of
    // records that differed and the list that was skipped.
    if (job.cancelled())
        lines << h.lng(txt::restore_cancelled, text_restore_cancelled);
    else if (!job.succeeded())
        lines << filled(h, txt::restore_stopped, text_restore_stopped, {stop_text(h, job.failure_kind()).toStdString()});
    lines << filled(h, txt::restored, text_restored, {written});
    if (!differed.isEmpty())
        lines << filled(h, txt::differed, text_differed, {differed.join(QStringLiteral(", ")).toStdString()});
    if (!skipped.isEmpty())
        lines << filled(h, txt::skipped, text_skipped, {skipped.join(QStringLiteral(", ")).toStdString()});
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

firmware_page::firmware_page(page_host& host, QWidget* panel) : keyboard_page(host), panel_(panel) {
    // build() must run first: apply_texts finds widgets by the object names build() gives them.
    build();
    apply_texts();
    set_buttons_by_kind();
}

firmware_page::~firmware_page() {
    // root_ is a child of panel_. If the panel has already deleted it, the QPointer reads null and
    // this delete does nothing; otherwise it removes the page's widgets together with the timer.
    delete root_.data();
}

void firmware_page::build() {
    root_ = new QWidget(panel_);
    root_->setObjectName(QStringLiteral("kb_mgr_page"));
    // Parented to root_ and connected with root_ as context, so the timer and its connection end
    // with the page's widgets.
    confirm_timer_ = new QTimer(root_);
    confirm_timer_->setSingleShot(true);
    confirm_timer_->setInterval(confirmation_timeout_ms);
    QObject::connect(confirm_timer_, &QTimer::timeout, root_, [this] { confirmation_missing(); });
    // The panel may have no layout yet; one is created so that root_ can be added to it.
    if (!panel_->layout()) new QVBoxLayout(panel_);
    panel_->layout()->addWidget(root_);
    auto* lay = new QVBoxLayout(root_);
    // Scales with the display, for example 18 px at a scale of 1.5.
    const int margin = int(12.0f * host().scale());
    lay->setContentsMargins(margin, margin, margin, margin);
    auto label = [&](const char* name) {
        auto* l = new QLabel(root_);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        lay->addWidget(l);
        return l;
    };
    auto button = [&](const char* name) {
        auto* b = new QPushButton(root_);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    auto row = [&](std::initializer_list<QWidget*> ws) {
        auto* h = new QHBoxLayout;
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch();
        lay->addLayout(h);
    };
    label("Label33");
    choose_button_ = button("Button7");
    start_button_ = button("Button8");
    row({choose_button_, start_button_});
    pb_send_pos_ = new QProgressBar(root_);
    pb_send_pos_->setObjectName(QStringLiteral("pb_send_pos"));
    // Stays hidden until show_progress sets its range for an image.
    pb_send_pos_->hide();
    lay->addWidget(pb_send_pos_);
    label("Label35");
    label("Label36");
    bootloader_button_ = button("Button9");
    keyboard_mode_button_ = button("Button10");
    row({bootloader_button_, keyboard_mode_button_});
    label("Label37");
    defaults_button_ = button("Button11");
    row({defaults_button_});
    label("backup_label");
    backup_button_ = button("backup_button");
    restore_button_ = button("restore_button");
    job_cancel_button_ = button("job_cancel_button");
    // Shown only while a job runs, as set_buttons_by_kind decides.
    job_cancel_button_->hide();
    row({backup_button_, restore_button_, job_cancel_button_});
    job_progress_bar_ = new QProgressBar(root_);
    job_progress_bar_->setObjectName(QStringLiteral("job_progress_bar"));
    job_progress_bar_->hide();
    lay->addWidget(job_progress_bar_);
    lay->addStretch();

    QObject::connect(choose_button_, &QPushButton::clicked, root_, [this] { Button7Click(); });
    QObject::connect(start_button_, &QPushButton::clicked, root_, [this] { Button8Click(); });
    QObject::connect(bootloader_button_, &QPushButton::clicked, root_, [this] { Button9Click(); });
    QObject::connect(keyboard_mode_button_, &QPushButton::clicked, root_, [this] { Button10Click(); });
    QObject::connect(defaults_button_, &QPushButton::clicked, root_, [this] { Button11Click(); });
    QObject::connect(backup_button_, &QPushButton::clicked, root_, [this] { backup_click(); });
    QObject::connect(restore_button_, &QPushButton::clicked, root_, [this] { restore_click(); });
    // The host ends the job, and the job's finish callback then calls job_ended.
    QObject::connect(job_cancel_button_, &QPushButton::clicked, root_, [this] { host().cancel_job(); });
}

void firmware_page::apply_texts() {
    for (const page_text& t : page_texts) {
        QWidget* w = root_->findChild<QWidget*>(QString::fromLatin1(t.object_name));
        const QString text = host().lng(t.id, t.default_text);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
            // The tooltip repeats the full text, so long wrapped labels can still be read whole.
            l->setToolTip(text);
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setText(text);
        }
    }
}

void firmware_page::open(int) { set_buttons_by_kind(); }

void firmware_page::set_buttons_by_kind() {
    const uint32_t kind = host().link_kind();
    choose_button_->setEnabled(true);
    // Start stays on only for a file that passed every check.
    start_button_->setEnabled(file_accepted_);
    // The bootloader and keyboard-mode buttons follow the link kind. Factory defaults are offered
    // only on the USB bootloader, and backup and restore only on keyboard links with no job
    // running.
    bootloader_button_->setEnabled(kind == kind_usb || kind == kind_rf_receiver);
    keyboard_mode_button_->setEnabled(kind == kind_usb_boot || kind == kind_rf_boot);
    defaults_button_->setEnabled(kind == kind_usb_boot);
    const bool job = host().job_running();
    backup_button_->setEnabled(is_keyboard_kind(kind) && !job);
    restore_button_->setEnabled(is_keyboard_kind(kind) && !job);
    job_cancel_button_->setVisible(job);
}

bool firmware_page::ask(uint32_t caption_id, const char* caption, uint32_t text_id, const char* text) {
    // Returns true only when the user answers yes.
    const bool yes = host().dialogs().ask_yes_no(host().lng(caption_id, caption), host().lng(text_id, text));
    return yes;
}

// ---------------------------------------------------------------- choosing a file

void firmware_page::Button7Click() {
    // Does nothing without a link. A cancelled dialog returns before load_and_check, so the file
    // accepted earlier is kept.
    if (host().link_kind() == kind_none) return;
    const QString path = host().dialogs().open_file_name(QString::fromLatin1(file_title), QString::fromLatin1(file_filter));
    if (path.isEmpty()) return;
    file_accepted_ = load_and_check(path);
    start_button_->setEnabled(file_accepted_);
}

bool firmware_page::load_and_check(const QString& path) {
    // Whatever happens below, the file chosen before is gone and nothing can
    // be started until this one has passed every check; a refused file's
    // bytes are not kept.
    release_file();
    const uint32_t kind = host().link_kind();
    // QFile::encodeName gives the path in the local file-name encoding, so the std::string names
    // the same file.
    if (!tell_fault(firmware::load_file(QFile::encodeName(path).toStdString(), kind, file_))) return false;
    // The older-version question comes after every file check and before check_fields; declining
    // drops the file.
    if (firmware::older_than_running(file_, kind, host().connected_device_version()) &&
        !ask(txt::dangerous, text_dangerous, txt::older, text_older)) {
        release_file();
        return false;
    }
    // check_fields runs only after the version question was passed or not needed.
    const firmware::fault fields = firmware::check_fields(file_);
    if (fields != firmware::fault::none) release_file();
    return tell_fault(fields);
}

// Returns true only for fault::none. Size, marker and field faults share the damaged-file text,
// and a target fault shows the unrecognised-file text.
bool firmware_page::tell_fault(firmware::fault f) {
    struct fault_text {
        uint32_t id;
        const char* text;
    };
    fault_text t{};
    switch (f) {
    case firmware::fault::none: return true;
    case firmware::fault::open: t = {txt::open_failed, text_open_failed}; break;
    case firmware::fault::read: t = {txt::read_failed, text_read_failed}; break;
    case firmware::fault::not_firmware: t = {txt::not_firmware, text_not_firmware}; break;
    case firmware::fault::generator: t = {txt::generator, text_generator}; break;
    case firmware::fault::target: t = {txt::unrecognised, text_unrecognised}; break;
    case firmware::fault::crc: t = {txt::checksum, text_checksum}; break;
    case firmware::fault::size:
    case firmware::fault::markers:
    case firmware::fault::fields: t = {txt::damaged, text_damaged}; break;
    }
    host().dialogs().show_message(host().lng(t.id, t.text));
    return false;
}

// ---------------------------------------------------------------- sending

void firmware_page::Button8Click() {
    const uint32_t kind = host().link_kind();
    // Besides an accepted file, requires at least one payload byte after the 32-byte header.
    if (kind == kind_none || !file_accepted_ || file_.size() <= firmware::header_size) return;
    // start_update runs either right away or only after a backup was saved, depending on the
    // user's choice.
    offer_backup_then(txt::backup_before_update, text_backup_before_update, [this] { start_update(); });
}

void firmware_page::start_update() {
    const uint32_t kind = host().link_kind();
    // Checked again because a backup may have run in between, during which the link or the file
    // could have changed.
    if (kind == kind_none || !file_accepted_ || file_.size() <= firmware::header_size) return;
    // A Bluetooth link gets the longer warning text in place of the plain question.
    if (!ask(txt::reminder, text_reminder, kind == kind_ble ? txt::start_ble : txt::start,
             kind == kind_ble ? text_start_ble : text_start))
        return;
    // Start stays off while sending. It comes back through offer_update_again, link_idle, or a
    // failed prepare command.
    start_button_->setEnabled(false);
    switch (kind) {
    // A USB bootloader takes the whole file at once, and the 2.4 GHz bootloader takes the receiver
    // header and then the payload; every other link must first be asked to prepare.
    case kind_usb_boot: send_image(); break;
    case kind_rf_boot: send_receiver_image(); break;
    default:
        // The keyboard answers with status 31 when it is ready for the image.
        if (host().send_command(cmd::prepare_firmware, 0, 0, 0, cmd::maintenance_status, true) != 0)
            start_button_->setEnabled(file_accepted_);
        else
            awaiting_ready_ = true;
        break;
    }
}

void firmware_page::show_progress(size_t image_bytes) {
    // The range counts reports rather than bytes, matching what send_progress receives.
    pb_send_pos_->setRange(0, reports_for(image_bytes));
    pb_send_pos_->setValue(0);
    pb_send_pos_->show();
}

void firmware_page::release_file() {
    file_.clear();
    // shrink_to_fit returns the memory too; clear() alone would keep the capacity of the image.
    file_.shrink_to_fit();
    file_accepted_ = false;
    start_button_->setEnabled(false);
}

void firmware_page::send_image() {
    // Refused while the host is busy. The sent count is reset before the block, so send_progress
    // counts this image from zero.
    if (host().link_kind() == kind_none || host().is_busy() || host().is_task_busy() || !file_accepted_) return;
    show_progress(file_.size());
    host().reset_sent_count();
    // The wait for confirmation begins only when the block was accepted for sending.
    if (host().send_block(cmd::firmware_image, 0, file_.data(), uint32_t(file_.size()), 0, true) == 0)
        await_confirmation(reports_for(file_.size()));
}

void firmware_page::await_confirmation(int image_reports) {
    // The file stays until the keyboard says it stored the image, so that
    // an update it never confirmed may be started again.
    image_reports_ = image_reports;
    awaiting_confirmation_ = true;
    // The timer is only armed here; send_progress starts it once the last report has gone out.
    confirm_timer_->stop();
}

void firmware_page::confirmation_heard() {
    awaiting_confirmation_ = false;
    image_reports_ = 0;
    confirm_timer_->stop();
}

void firmware_page::offer_update_again() {
    // The file is kept and start re-enabled, so the same image can be sent again.
    confirmation_heard();
    pb_send_pos_->hide();
    start_button_->setEnabled(file_accepted_);
}

void firmware_page::confirmation_missing() {
    // A timeout arriving after the wait has already ended is ignored.
    if (!awaiting_confirmation_) return;
    offer_update_again();
    host().dialogs().show_message(host().lng(txt::not_confirmed, text_not_confirmed));
}

void firmware_page::set_confirmation_timeout(int ms) { confirm_timer_->setInterval(ms); }

void firmware_page::send_receiver_image() {
    // Only the 2.4 GHz bootloader takes this path. Both the receiver header and the payload must
    // be non-empty before anything is sent.
    if (host().link_kind() != kind_rf_boot || host().is_busy() || host().is_task_busy() || !file_accepted_) return;
    const auto header = firmware::receiver_header(file_, kind_rf_boot);
    const auto image = firmware::image_to_send(file_, kind_rf_boot);
    if (header.empty() || image.empty()) return;
    // The header waits in the queue until the image behind it wakes the writer.
    if (host().send_block(cmd::rf_firmware_header, 0, header.data(), uint32_t(header.size()), 0, false) != 0) return;
    show_progress(image.size());
    host().reset_sent_count();
    if (host().send_block(cmd::firmware_image, 0, image.data(), uint32_t(image.size()), 0, true) == 0)
        await_confirmation(reports_for(image.size()));
}

// May be called many times for one image.
void firmware_page::send_progress(intptr_t reports_sent) {
    // The count may include the 2.4 GHz header report written before the image.
    if (!pb_send_pos_->isHidden())
        pb_send_pos_->setValue(int(std::min<intptr_t>(reports_sent, pb_send_pos_->maximum())));
    // The whole image is out: the keyboard answers once it has stored it.
    if (awaiting_confirmation_ && reports_sent >= image_reports_ && !confirm_timer_->isActive())
        confirm_timer_->start();
}

// ---------------------------------------------------------------- statuses

void firmware_page::record_arrived(uint32_t command, uint32_t) {
    // The first byte of the maintenance status record carries the status code.
    if (command == cmd::maintenance_status) on_status(host().records().maintenance_status[0]);
}

// The keyboard never said it was ready (the window gave up waiting and
// said so): the update may be started again.
void firmware_page::link_idle() {
    // Acts only while the prepare command waits for its answer.
    if (!awaiting_ready_) return;
    awaiting_ready_ = false;
    start_button_->setEnabled(file_accepted_);
}

void firmware_page::on_status(uint8_t s) {
    // Any status ends the wait for readiness, so a later link_idle no longer re-enables start.
    awaiting_ready_ = false;
    dialog_service& d = host().dialogs();
    switch (s) {
    case status::defaults_restored:
        if (ask(txt::reminder, text_reminder, txt::defaults_done, text_defaults_done))
            host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
        break;
    // A new status case must be added here, since unknown codes fall to default and do nothing.
    case status::progress_hidden: pb_send_pos_->hide(); break;
    case status::firmware_updated:
        if (ask(txt::reminder, text_reminder, txt::updated, text_updated))
            host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
        break;
    case status::data_error:
        // The file is kept: the update may be started again.
        if (awaiting_confirmation_) offer_update_again();
        d.show_message(host().lng(txt::data_error, text_data_error));
        break;
    case status::hardware_erased: d.show_message(host().lng(txt::hardware_erased, text_hardware_erased)); break;
    case status::backup_cleared: d.show_message(host().lng(txt::backup_cleared, text_backup_cleared)); break;
    case status::ready_for_image:
        // Only keyboard links reach this after prepare; send_image checks the host's busy state
        // and the accepted file again.
        if (is_keyboard_kind(host().link_kind())) send_image();
        break;
    case status::image_stored:
        confirmation_heard();
        // The keyboard has stored the image, so the file's bytes are no longer needed before the
        // upgrade question.
        release_file();
        pb_send_pos_->hide();
        if (ask(txt::reminder, text_reminder, txt::stored, text_stored))
            host().send_command(cmd::start_upgrade, 0, 0, 0, 0, true);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- modes and defaults

void firmware_page::Button9Click() {
    // Only on USB. The lambda checks the link again because a backup may have run first.
    if (host().link_kind() != kind_usb) return;
    offer_backup_then(txt::backup_before_bootloader, text_backup_before_bootloader, [this] {
        if (host().link_kind() == kind_usb) host().send_command(cmd::start_bootloader, 0, 0, 0, 0, true);
    });
}

void firmware_page::Button10Click() {
    if (is_bootloader_kind(host().link_kind())) host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
}

void firmware_page::Button11Click() {
    // Only the USB bootloader can restore defaults, and only after the warning question is
    // answered yes.
    if (host().link_kind() != kind_usb_boot) return;
    if (ask(txt::dangerous, text_dangerous, txt::defaults_question, text_defaults_question))
        host().send_command(cmd::factory_defaults, 0, 0, 0, 0, true);
}

// ---------------------------------------------------------------- backup and restore

QString firmware_page::backups_folder() {
    // A folder under the platform's generic data location, created on demand by offer_backup_then.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/qvk-tools/backups");
}

void firmware_page::show_job_progress(size_t done, size_t total) {
    // The caller passes done 0 of total 1 at start to show an empty bar before the job reports.
    // Refreshing the buttons here disables backup and restore and shows cancel while the job runs.
    job_progress_bar_->setRange(0, int(total));
    job_progress_bar_->setValue(int(std::min(done, total)));
    job_progress_bar_->show();
    set_buttons_by_kind();
}

void firmware_page::job_ended() {
    job_progress_bar_->hide();
    set_buttons_by_kind();
}

bool firmware_page::run_backup(const QString& path, std::function<void()> saved) {
    // The callbacks may run after the page is destroyed; alive turns null then and they return.
    QPointer<QWidget> alive = root_;
    const bool started = host().start_backup(
        [this, alive](size_t done, size_t total) {
            if (alive) show_job_progress(done, total);
        },
        [this, alive, path, saved = std::move(saved)](const backup::backup_job& job) {
            if (!alive) return;
            job_ended();
            // Cancelled, failed and unwritten backups each show a message and return; saved runs
            // only after the file is on disk.
            if (job.cancelled()) {
                host().dialogs().show_message(host().lng(txt::backup_cancelled, text_backup_cancelled));
                return;
            }
            if (!job.succeeded()) {
                host().dialogs().show_message(filled(host(), txt::backup_failed, text_backup_failed,
                                                     {stop_text(host(), job.failure_kind()).toStdString()}));
                return;
            }
            if (!backup::save(QFile::encodeName(path).toStdString(), job.result())) {
                host().dialogs().show_message(
                    filled(host(), txt::backup_not_written, text_backup_not_written, {path.toStdString()}));
                return;
            }
            if (saved) saved();
        });
    // The return value tells callers whether the job started at all; a refused start shows no
    // progress.
    if (started) show_job_progress(0, 1);
    return started;
}

void firmware_page::backup_click() {
    if (!is_keyboard_kind(host().link_kind()) || host().job_running()) return;
    const QString path = host().dialogs().save_file_name(host().lng(txt::backup_save_title, text_backup_save_title),
                                                         host().lng(txt::backup_filter, text_backup_filter),
                                                         QStringLiteral("qvkbak"));
    if (path.isEmpty()) return;
    QPointer<QWidget> alive = root_;
    // The success message names the path the user chose.
    run_backup(path, [this, alive, path] {
        if (alive)
            host().dialogs().show_message(
                filled(host(), txt::backup_saved, text_backup_saved, {path.toStdString()}));
    });
}

void firmware_page::restore_click() {
    if (!is_keyboard_kind(host().link_kind()) || host().job_running()) return;
    const QString path = host().dialogs().open_file_name(host().lng(txt::backup_open_title, text_backup_open_title),
                                                         host().lng(txt::backup_filter, text_backup_filter));
    if (path.isEmpty()) return;
    // Every field and checksum is checked before anything is sent.
    backup::load_result loaded = backup::load(QFile::encodeName(path).toStdString());
    switch (loaded.error) {
    case backup::load_error::none: break;
    case backup::load_error::open_failed:
        host().dialogs().show_message(host().lng(txt::backup_open_failed, text_backup_open_failed));
        return;
    case backup::load_error::not_a_backup:
        host().dialogs().show_message(host().lng(txt::not_a_backup, text_not_a_backup));
        return;
    case backup::load_error::newer_version:
        host().dialogs().show_message(host().lng(txt::newer_backup, text_newer_backup));
        return;
    case backup::load_error::damaged:
        host().dialogs().show_message(host().lng(txt::damaged_backup, text_damaged_backup));
        return;
    }
    if (!ask(txt::backup_caption, text_backup_caption, txt::restore_question, text_restore_question)) return;
    // The modal question can outlast the page or the link, so both are checked again before
    // starting.
    if (!root_ || !is_keyboard_kind(host().link_kind())) return;
    QPointer<QWidget> alive = root_;
    const bool started = host().start_restore(
        std::move(loaded.backup),
        [this, alive](size_t done, size_t total) {
            if (alive) show_job_progress(done, total);
        },
        [this, alive](const backup::restore_job& job) {
            if (!alive) return;
            job_ended();
            // If the job refused the backup for another key layout, only that message is shown and
            // no report follows.
            if (!job.refused().empty()) {
                host().dialogs().show_message(host().lng(txt::other_layout, text_other_layout));
                return;
            }
            host().dialogs().show_message(restore_report(host(), job));
        });
    if (started) show_job_progress(0, 1);
}

void firmware_page::offer_backup_then(uint32_t text_id, const char* text, std::function<void()> go_on) {
    // Without a keyboard link, or before the first read of the keyboard finished, there is nothing
    // to back up, so the action goes on directly.
    if (!is_keyboard_kind(host().link_kind()) || !host().initial_read_finished()) {
        go_on();
        return;
    }
    const save_choice c = host().dialogs().ask_save_discard_cancel(
        host().lng(txt::backup_caption, text_backup_caption), host().lng(text_id, text),
        {host().lng(txt::do_backup, text_do_backup), host().lng(txt::no_backup, text_no_backup),
         host().lng(txt::cancel, text_cancel)});
    // Cancel, a destroyed page or a changed link drops the action entirely.
    if (!root_ || c == save_choice::cancel || !is_keyboard_kind(host().link_kind())) return;
    if (c == save_choice::discard) {
        go_on();
        return;
    }
    // Kept in the user's data folder, named after the keyboard and the time.
    const QString folder = backups_folder();
    QDir().mkpath(folder);
    QString name = host().connected_device_name();
    // Every character that is not a letter or digit becomes '_', so "My KB/2" becomes "My_KB_2"
    // and is usable as a file name.
    for (QChar& ch : name)
        if (!ch.isLetterOrNumber()) ch = QLatin1Char('_');
    // The file is named name-yyyyMMdd-HHmmss.qvkbak in the backups folder, using the current local
    // time.
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".qvkbak");
    // The unsanitised name is kept for offer_restore_on_return, which compares it with the
    // keyboard that connects next.
    const QString keyboard = host().connected_device_name();
    QPointer<QWidget> alive = root_;
    // go_on runs only after a backup was saved; a cancelled or failed backup leaves the update or
    // mode switch undone.
    run_backup(path, [this, alive, keyboard, path, go_on = std::move(go_on)] {
        // Registered even if the page is gone, so a restore can still be offered when the keyboard
        // returns.
        host().offer_restore_on_return(keyboard, path);
        if (alive) go_on();
    });
}

} // namespace qvk
