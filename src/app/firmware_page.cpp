/*
 * Runs the firmware maintenance page. It builds its widgets on a panel, fills their texts from the
 * host's language table, and enables buttons by the current link kind. A chosen file is loaded and
 * checked into file_, and only a file that passes every check sets file_accepted_ and enables
 * Start. Start sends the image at once over a bootloader link. Over other links it asks the
 * keyboard to prepare, and sends once status 31 arrives through record_arrived. Statuses of
 * command 4 then drive dialogs and follow-up commands, and each send releases the file, so another
 * send needs the file chosen again.
 */
#include "app/firmware_page.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "maint/firmware_file.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"

namespace qvk {

namespace {

// One widget's text: the child found by object_name gets host().lng(id, default_text).
struct page_text {
    const char* object_name;
    uint32_t id;
    const char* default_text;
};

// The object names here match those given in build. apply_texts skips any name with no child.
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
};

namespace txt {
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
constexpr uint32_t not_firmware = 9653;
} // namespace txt

// Default texts, passed to host().lng together with the matching ids in txt.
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
const char* const text_start_ble =
    "蓝牙模式升级固件速度较慢，并且由于无线的不确定性，可能会出错！建议使用USB模式升级。\r\n"
    "升级大约需要1分钟左右，请耐心等待，请勿中断！\r\n确认开始更新固件吗？";
const char* const text_start = "确认开始更新固件吗？";

const char* const file_filter = "firmware file(*.qvk);;all file(*.*)";
const char* const file_title = "choice a firmware file...";

// Maintenance statuses of command 4.
namespace status {
constexpr uint8_t defaults_restored = 3;
constexpr uint8_t progress_hidden = 4;
constexpr uint8_t firmware_updated = 5;
constexpr uint8_t data_error = 6;
constexpr uint8_t hardware_erased = 7;
constexpr uint8_t backup_cleared = 8;
constexpr uint8_t ready_for_image = 31;
constexpr uint8_t image_stored = 32;
} // namespace status

// Rounds up to whole reports. With chunk_data_max as c, 2c bytes take 2 reports and 2c + 1 bytes
// take 3. The result is the progress bar's range.
int reports_for(size_t bytes) {
    return int((bytes + packet::chunk_data_max - 1) / packet::chunk_data_max);
}

} // namespace

// Order matters: apply_texts and set_buttons_by_kind work on the widgets that build makes.
firmware_page::firmware_page(page_host& host, QWidget* panel) : keyboard_page(host), panel_(panel) {
    build();
    apply_texts();
    set_buttons_by_kind();
}

// root_ is a QPointer, so if the panel already destroyed the root, data() is null and the delete
// does nothing.
firmware_page::~firmware_page() {
    delete root_.data();
}

void firmware_page::build() {
    root_ = new QWidget(panel_);
    root_->setObjectName(QStringLiteral("kb_mgr_page"));
    // A panel without a layout gets a vertical one, so root_ can be added either way.
    if (!panel_->layout()) new QVBoxLayout(panel_);
    panel_->layout()->addWidget(root_);
    auto* lay = new QVBoxLayout(root_);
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
    // Puts the widgets side by side with a stretch after them, which keeps them at the left.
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
    // Hidden until a send starts. show_progress shows it, and statuses 4 and 32 hide it.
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
    lay->addStretch();

    // The connections use root_ as context, so they end when the page's widgets are deleted.
    QObject::connect(choose_button_, &QPushButton::clicked, root_, [this] { Button7Click(); });
    QObject::connect(start_button_, &QPushButton::clicked, root_, [this] { Button8Click(); });
    QObject::connect(bootloader_button_, &QPushButton::clicked, root_, [this] { Button9Click(); });
    QObject::connect(keyboard_mode_button_, &QPushButton::clicked, root_, [this] { Button10Click(); });
    QObject::connect(defaults_button_, &QPushButton::clicked, root_, [this] { Button11Click(); });
}

// A label also gets its text as tooltip, a button only as text. Children of other types, or
// missing ones, are left alone.
void firmware_page::apply_texts() {
    for (const page_text& t : page_texts) {
        QWidget* w = root_->findChild<QWidget*>(QString::fromLatin1(t.object_name));
        const QString text = host().lng(t.id, t.default_text);
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(text);
            l->setToolTip(text);
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setText(text);
        }
    }
}

// Each opening of the page sets the buttons again by the link kind at that moment.
void firmware_page::open(int) { set_buttons_by_kind(); }

void firmware_page::set_buttons_by_kind() {
    const uint32_t kind = host().link_kind();
    choose_button_->setEnabled(true);
    // Start stays on only for a file that passed every check.
    start_button_->setEnabled(file_accepted_);
    // Switching to the bootloader is enabled for USB and receiver links. Going back to keyboard
    // mode is enabled only for the two bootloader kinds, and factory defaults only for the USB
    // bootloader.
    bootloader_button_->setEnabled(kind == kind_usb || kind == kind_rf_receiver);
    keyboard_mode_button_->setEnabled(kind == kind_usb_boot || kind == kind_rf_boot);
    defaults_button_->setEnabled(kind == kind_usb_boot);
}

// Both texts are looked up in the host's language table. The result is true only when the user
// answers yes.
bool firmware_page::ask(uint32_t caption_id, const char* caption, uint32_t text_id, const char* text) {
    const bool yes = host().dialogs().ask_yes_no(host().lng(caption_id, caption), host().lng(text_id, text));
    return yes;
}

// ---------------------------------------------------------------- choosing a file

void firmware_page::Button7Click() {
    // Nothing happens without a link. A cancelled dialog returns an empty path and keeps whatever
    // file was accepted before.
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
    // load_file fills file_ for this link kind. Any fault is shown to the user and refuses the
    // file.
    if (!tell_fault(firmware::load_file(QFile::encodeName(path).toStdString(), kind, file_))) return false;
    // A file older than the running firmware is kept only if the user agrees. This question comes
    // before the field check.
    if (firmware::older_than_running(file_, kind, host().connected_device_version()) &&
        !ask(txt::dangerous, text_dangerous, txt::older, text_older)) {
        release_file();
        return false;
    }
    // A field fault also drops the bytes. tell_fault then returns true only for none.
    const firmware::fault fields = firmware::check_fields(file_);
    if (fields != firmware::fault::none) release_file();
    return tell_fault(fields);
}

// Shows the message for a fault and returns false. fault::none shows nothing and returns true.
// Size, marker and field faults share the damaged text.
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
    // A file no longer than its header has nothing to send, so it is ignored in the same way as no
    // link or no accepted file.
    if (kind == kind_none || !file_accepted_ || file_.size() <= firmware::header_size) return;
    // Over BLE the question carries the longer warning text.
    if (!ask(txt::reminder, text_reminder, kind == kind_ble ? txt::start_ble : txt::start,
             kind == kind_ble ? text_start_ble : text_start))
        return;
    // Start stays off while the send is under way, so it cannot be started a second time.
    start_button_->setEnabled(false);
    switch (kind) {
    case kind_usb_boot: send_image(); break;
    case kind_rf_boot: send_receiver_image(); break;
    default:
        // The keyboard answers with status 31 when it is ready for the image.
        if (host().send_command(cmd::prepare_firmware, 0, 0, 0, cmd::maintenance_status, true) != 0)
            start_button_->setEnabled(file_accepted_);
        break;
    }
}

void firmware_page::show_progress(size_t image_bytes) {
    pb_send_pos_->setRange(0, reports_for(image_bytes));
    pb_send_pos_->setValue(0);
    pb_send_pos_->show();
}

// Frees the buffer's memory as well as its contents, and keeps Start off until another file
// passes.
void firmware_page::release_file() {
    file_.clear();
    file_.shrink_to_fit();
    file_accepted_ = false;
    start_button_->setEnabled(false);
}

void firmware_page::send_image() {
    // Returns without sending while the host or a task reports busy, or when no accepted file is
    // left.
    if (host().link_kind() == kind_none || host().is_busy() || host().is_task_busy() || !file_accepted_) return;
    show_progress(file_.size());
    host().reset_sent_count();
    // The whole of file_ is sent, and progress counts reports against reports_for of its size.
    host().send_block(cmd::firmware_image, 0, file_.data(), uint32_t(file_.size()), 0, true);
    // After this, a second Start needs the file chosen again.
    release_file();
}

void firmware_page::send_receiver_image() {
    if (host().link_kind() != kind_rf_boot || host().is_busy() || host().is_task_busy() || !file_accepted_) return;
    // The receiver header and image are taken from the file for kind_rf_boot. If either is empty,
    // nothing is queued.
    const auto header = firmware::receiver_header(file_, kind_rf_boot);
    const auto image = firmware::image_to_send(file_, kind_rf_boot);
    if (header.empty() || image.empty()) return;
    // The header waits in the queue until the image behind it wakes the writer.
    if (host().send_block(cmd::rf_firmware_header, 0, header.data(), uint32_t(header.size()), 0, false) != 0) return;
    // The range counts only the image's reports, so the header report can push the count one past
    // the range.
    show_progress(image.size());
    host().reset_sent_count();
    host().send_block(cmd::firmware_image, 0, image.data(), uint32_t(image.size()), 0, true);
    release_file();
}

// Moves only a visible bar, and clamps the count to the bar's maximum.
void firmware_page::send_progress(intptr_t reports_sent) {
    // The count may include the 2.4 GHz header report written before the image.
    if (!pb_send_pos_->isHidden())
        pb_send_pos_->setValue(int(std::min<intptr_t>(reports_sent, pb_send_pos_->maximum())));
}

// ---------------------------------------------------------------- statuses

void firmware_page::record_arrived(uint32_t command, uint32_t) {
    // Only maintenance statuses matter here, and the first byte of that record is the status.
    if (command == cmd::maintenance_status) on_status(host().records().maintenance_status[0]);
}

// Each known status shows a message, hides progress, or asks a question whose yes sends a
// follow-up command. Unknown values are ignored.
void firmware_page::on_status(uint8_t s) {
    dialog_service& d = host().dialogs();
    switch (s) {
    case status::defaults_restored:
        if (ask(txt::reminder, text_reminder, txt::defaults_done, text_defaults_done))
            host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
        break;
    case status::progress_hidden: pb_send_pos_->hide(); break;
    case status::firmware_updated:
        if (ask(txt::reminder, text_reminder, txt::updated, text_updated))
            host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
        break;
    case status::data_error: d.show_message(host().lng(txt::data_error, text_data_error)); break;
    case status::hardware_erased: d.show_message(host().lng(txt::hardware_erased, text_hardware_erased)); break;
    case status::backup_cleared: d.show_message(host().lng(txt::backup_cleared, text_backup_cleared)); break;
    // This status answers the prepare_firmware command sent by Button8Click. The image is sent
    // only over a keyboard link.
    case status::ready_for_image:
        if (is_keyboard_kind(host().link_kind())) send_image();
        break;
    // The image is now on the keyboard. The upgrade command goes out only if the user agrees.
    case status::image_stored:
        pb_send_pos_->hide();
        if (ask(txt::reminder, text_reminder, txt::stored, text_stored))
            host().send_command(cmd::start_upgrade, 0, 0, 0, 0, true);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- modes and defaults

void firmware_page::Button9Click() {
    // Sends only over a kind_usb link.
    if (host().link_kind() == kind_usb) host().send_command(cmd::start_bootloader, 0, 0, 0, 0, true);
}

void firmware_page::Button10Click() {
    if (is_bootloader_kind(host().link_kind())) host().send_command(cmd::start_keyboard, 0, 0, 0, 0, true);
}

// Factory defaults go only to a USB bootloader link, and only after the user confirms.
void firmware_page::Button11Click() {
    if (host().link_kind() != kind_usb_boot) return;
    if (ask(txt::dangerous, text_dangerous, txt::defaults_question, text_defaults_question))
        host().send_command(cmd::factory_defaults, 0, 0, 0, 0, true);
}

} // namespace qvk
