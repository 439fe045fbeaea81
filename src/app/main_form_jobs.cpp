// The window's side of the whole-keyboard jobs: a backup or restore runs
// over the active link while the busy state holds; the replies it waits for
// go to it, never into the tool's copy nor to the save check, and its writes
// go straight to the link, so the window's own check of saves does not read
// them back a second time. After a restore the tool's copy becomes what the
// keyboard sent back, and the pages redraw.

#include <QFileInfo>
#include <QTimer>

#include "app/main_form.h"
#include "common/text_format.h"
#include "common/kb_layout.h"
#include "link/link_kind.h"
#include "maint/job_feed.h"
#include "sim/virtual_keyboard.h"

namespace qvk {

namespace {

constexpr int restore_offer_retry_ms = 50;

constexpr uint32_t txt_restore_offer_caption = 9740;
constexpr const char* text_restore_offer_caption = "恢复备份";
constexpr uint32_t txt_restore_offer = 9741;
constexpr const char* text_restore_offer =
    "更新或恢复默认值之前为键盘 %s 保存了一份备份。是否现在把它恢复到键盘？";
constexpr uint32_t txt_restore_offer_failed = 9742;
constexpr const char* text_restore_offer_failed = "备份未能完整恢复，备份文件仍保存在：\r\n%s";
constexpr uint32_t txt_restore_offer_done = 9743;
constexpr const char* text_restore_offer_done = "备份已恢复到键盘。";
constexpr uint32_t txt_device_in_use = 9744;
constexpr const char* text_device_in_use = "这个键盘正在被另一个程序使用（进程 %u），请先关闭它。";

// Sends a job's requests on the window's active link.
class window_channel final : public backup::job_channel {
public:
    explicit window_channel(hidconnect* link) : link_(link) {}
    bool send_read(uint8_t command, uint8_t sub) override {
        return link_ && link_->queue_command(command, sub, 0, 0, true) == 0;
    }
    bool send_write(const record_write& w) override {
        if (!link_) return false;
        if (w.block.empty()) return link_->queue_command(w.command, w.sub, w.value16, w.value32, true) == 0;
        return link_->queue_block(w.command, w.sub, uint32_t(w.block.size()), w.block.data(), true) == 0;
    }

private:
    hidconnect* link_;
};

} // namespace

struct Tmain_form::running_job {
    std::unique_ptr<backup::keyboard_job> job;
    std::unique_ptr<window_channel> channel;
    backup::job_feed feed;
    job_progress progress;
    // Tells whoever started the job how it ended.
    std::function<void(const backup::keyboard_job&)> done;
    size_t reported = size_t(-1);
};

bool Tmain_form::start_backup(job_progress progress, std::function<void(const backup::backup_job&)> done) {
    if (!active_link_ || !initial_read_.finished) return false;
    const keyboard_records& rec = *records_;
    backup::keyboard_facts facts;
    facts.columns = rec.kb_layout[layout::off_columns];
    facts.rows = rec.kb_layout[layout::off_rows];
    facts.bluetooth = rec.ble_support != 0;
    // What the keyboard sent or confirmed in this connection is what it
    // holds: it is not read again. Unsaved edits are not in it.
    auto known = [this](record_ref r) -> std::optional<std::vector<uint8_t>> {
        if (!records_->sources.received(r)) return std::nullopt;
        const std::span<const uint8_t> held = records_->holds.get(r);
        if (held.empty()) return std::nullopt;
        return std::vector<uint8_t>(held.begin(), held.end());
    };
    auto j = std::make_shared<running_job>();
    j->job = std::make_unique<backup::backup_job>(device_name(current_index_).toStdString(),
                                                  device_version(current_index_), facts, known);
    j->progress = std::move(progress);
    j->done = [done = std::move(done)](const backup::keyboard_job& k) {
        if (done) done(static_cast<const backup::backup_job&>(k));
    };
    return start_job(std::move(j));
}

bool Tmain_form::start_restore(backup::contents contents, job_progress progress,
                               std::function<void(const backup::restore_job&)> done) {
    if (!active_link_ || !initial_read_.finished) return false;
    // The restore replaces what the pages show: unsaved edits are saved,
    // dropped or the restore waits, as the user says.
    if (!edits_may_go() || !active_link_) return false;
    const keyboard_records& rec = *records_;
    backup::keyboard_facts facts;
    facts.columns = rec.kb_layout[layout::off_columns];
    facts.rows = rec.kb_layout[layout::off_rows];
    facts.bluetooth = rec.ble_support != 0;
    auto j = std::make_shared<running_job>();
    j->job = std::make_unique<backup::restore_job>(std::move(contents), facts);
    j->progress = std::move(progress);
    j->done = [done = std::move(done)](const backup::keyboard_job& k) {
        if (done) done(static_cast<const backup::restore_job&>(k));
    };
    return start_job(std::move(j));
}

bool Tmain_form::start_job(std::shared_ptr<running_job> j) {
    if (!active_link_ || !active_link_->is_running() || !is_keyboard_kind(active_link_->get_kind())) {
        dialogs_->show_message(lng(txt::not_connected, text_not_connected));
        return false;
    }
    if (job_ || is_busy() || is_task_busy() || save_check_) {
        dialogs_->show_message(lng(txt::link_busy, text_link_busy));
        return false;
    }
    if (!job_timer_) {
        job_timer_ = new QTimer(this);
        job_timer_->setSingleShot(true);
        connect(job_timer_, &QTimer::timeout, this, [this] {
            if (!job_) return;
            job_->job->on_timeout();
            job_stepped();
        });
    }
    j->channel = std::make_unique<window_channel>(active_link_.get());
    job_ = std::move(j);
    set_task_busy(true);
    job_->job->start(*job_->channel);
    job_stepped();
    return true;
}

void Tmain_form::cancel_job() {
    if (job_) job_->job->cancel();
}

bool Tmain_form::take_job_reply(const packet::packet64& p) {
    if (!job_ || !job_->feed.feed(*job_->job, p.data())) return false;
    job_stepped();
    return true;
}

void Tmain_form::job_stepped() {
    if (!job_) return;
    if (job_->job->finished()) {
        end_job();
        return;
    }
    job_timer_->start(job_reply_timeout_ms_);
    if (job_->progress && job_->job->done() != job_->reported) {
        job_->reported = job_->job->done();
        job_->progress(job_->job->done(), job_->job->total());
    }
}

void Tmain_form::end_job_with_link() {
    if (!job_) return;
    job_->job->on_link_lost();
    end_job();
}

void Tmain_form::end_job() {
    if (!job_) return;
    job_timer_->stop();
    std::shared_ptr<running_job> j = std::move(job_);
    set_task_busy(false);
    // The keyboard sent these records back after the restore wrote them:
    // they are what it holds, and what the pages show from now on.
    if (auto* r = dynamic_cast<const backup::restore_job*>(j->job.get()); r && active_link_) {
        for (size_t i = 0; i < r->report().size(); ++i) {
            const record_ref ref = r->report()[i].ref;
            const std::vector<uint8_t>& bytes = r->read_back(i);
            const std::span<uint8_t> copy = records_->copy_of(ref);
            if (bytes.size() != copy.size() || copy.empty()) continue;
            std::copy(bytes.begin(), bytes.end(), copy.begin());
            records_->receive(ref);
            notify_pages(backup::read_command(ref), backup::read_sub(ref));
        }
        refresh_marks_soon();
    }
    if (!closing_ && j->done) j->done(*j->job);
}

// ---------------------------------------------------------------- one program per keyboard

bool Tmain_form::take_device_lock(uint32_t index) {
    device_lock_.reset();
    const std::string path = detector_->open_path_of(index);
    // A virtual keyboard belongs to this process alone.
    if (sim::virtual_keyboard::is_virtual_path(path)) return true;
    device_lock::refusal why;
    device_lock_ = device_lock::take(path, &why);
    if (device_lock_) return true;
    // Only another holder keeps the keyboard from this window; a lock that
    // cannot be made at all (no runtime folder) does not.
    if (!why.in_use) return true;
    dialogs_->show_message(QString::fromStdString(
        format_template(lng(txt_device_in_use, text_device_in_use).toStdString(), {int64_t(why.holder)})));
    return false;
}

// ---------------------------------------------------------------- the offer after an update or reset

void Tmain_form::offer_restore_on_return(const QString& keyboard_name, const QString& path) {
    restore_offer_name_ = keyboard_name;
    restore_offer_path_ = path;
}

void Tmain_form::offer_backup_restore() {
    if (restore_offer_path_.isEmpty() || closing_ || !active_link_ || !initial_read_.finished) return;
    if (device_name(current_index_) != restore_offer_name_) return;
    if (is_busy() || is_task_busy() || dialog_open() || job_) {
        QTimer::singleShot(restore_offer_retry_ms, this, [this] { offer_backup_restore(); });
        return;
    }
    const QString path = restore_offer_path_;
    restore_offer_path_.clear();
    const QString text = QString::fromStdString(format_template(
        lng(txt_restore_offer, text_restore_offer).toStdString(), {restore_offer_name_.toStdString()}));
    if (!dialogs_->ask_yes_no(lng(txt_restore_offer_caption, text_restore_offer_caption), text)) return;
    const backup::load_result loaded = backup::load(QFileInfo(path).absoluteFilePath().toStdString());
    auto failed = [this, path] {
        dialogs_->show_message(QString::fromStdString(format_template(
            lng(txt_restore_offer_failed, text_restore_offer_failed).toStdString(), {path.toStdString()})));
    };
    if (loaded.error != backup::load_error::none || !active_link_) {
        failed();
        return;
    }
    const bool started = start_restore(loaded.backup, {}, [this, failed](const backup::restore_job& r) {
        if (r.succeeded() && r.differed() == 0)
            dialogs_->show_message(lng(txt_restore_offer_done, text_restore_offer_done));
        else
            failed();
    });
    if (!started) failed();
}

} // namespace qvk
