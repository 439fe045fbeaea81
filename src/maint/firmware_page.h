#pragma once
// The maintenance page: choosing and checking a firmware file, sending it to
// the keyboard (or to the 2.4 GHz receiver's bootloader) while a progress
// bar follows the written reports, answering the keyboard's maintenance
// statuses, switching between keyboard mode and bootloader, and restoring
// the factory configuration.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "maint/firmware_file.h"
#include "ui/keyboard_page.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;

namespace qvk {

class firmware_page final : public keyboard_page {
public:
    firmware_page(page_host& host, QWidget* panel);
    ~firmware_page() override;

    void open(int tag) override;
    void record_arrived(uint32_t command, uint32_t sub) override;
    void link_idle() override;
    void send_progress(intptr_t reports_sent) override;
    void apply_texts() override;

    void Button7Click(); // choose a file
    void Button8Click(); // start
    void Button9Click(); // to the bootloader
    void Button10Click(); // to keyboard mode
    void Button11Click(); // factory defaults

    QPushButton* choose_button() const { return choose_button_; }
    QPushButton* start_button() const { return start_button_; }
    QPushButton* bootloader_button() const { return bootloader_button_; }
    QPushButton* keyboard_mode_button() const { return keyboard_mode_button_; }
    QPushButton* defaults_button() const { return defaults_button_; }
    QProgressBar* progress_bar() const { return pb_send_pos_; }
    bool file_loaded() const { return !file_.empty(); }
    // Whole-keyboard backup and restore.
    void backup_click();
    void restore_click();
    QPushButton* backup_button() const { return backup_button_; }
    QPushButton* restore_button() const { return restore_button_; }
    QPushButton* job_cancel_button() const { return job_cancel_button_; }
    QProgressBar* job_progress_bar() const { return job_progress_bar_; }
    // Where backups made before an update or reset are kept.
    static QString backups_folder();
    QWidget* root() const { return root_; }
    // How long the keyboard may take to say it stored a sent image (15 s).
    void set_confirmation_timeout(int ms);
    static constexpr int confirmation_timeout_ms = 15000;

private:
    void build();
    void set_buttons_by_kind();
    // Reads and checks the chosen file; true when it may be sent.
    bool load_and_check(const QString& path);
    // Shows the text of a failed check; true when there is none.
    bool tell_fault(firmware::fault f);
    void send_image();
    void send_receiver_image();
    void show_progress(size_t image_bytes);
    void release_file();
    // The image of that many reports was queued: wait for the keyboard to
    // say it stored it (or found it broken) once it is all written.
    void await_confirmation(int image_reports);
    void confirmation_heard();
    // The image was not stored: the bar goes, the kept file may be sent again.
    void offer_update_again();
    // No word from the keyboard in time: say so; the update may start again.
    void confirmation_missing();
    void on_status(uint8_t status);
    // Before an update or the switch to the bootloader: a backup first
    // (then `go_on` once it is saved), no backup (`go_on` now), or neither.
    void offer_backup_then(uint32_t text_id, const char* text, std::function<void()> go_on);
    // Runs a backup into `path`; `saved` runs when the file is written.
    bool run_backup(const QString& path, std::function<void()> saved);
    void show_job_progress(size_t done, size_t total);
    void job_ended();
    void start_update();
    // A Yes/No question; false also when the page went away meanwhile.
    bool ask(uint32_t caption_id, const char* caption, uint32_t text_id, const char* text);

    QWidget* panel_;
    QPointer<QWidget> root_;
    QPushButton* choose_button_ = nullptr;
    QPushButton* start_button_ = nullptr;
    QPushButton* bootloader_button_ = nullptr;
    QPushButton* keyboard_mode_button_ = nullptr;
    QPushButton* defaults_button_ = nullptr;
    QProgressBar* pb_send_pos_ = nullptr;
    QPushButton* backup_button_ = nullptr;
    QPushButton* restore_button_ = nullptr;
    QPushButton* job_cancel_button_ = nullptr;
    QProgressBar* job_progress_bar_ = nullptr;

    // The chosen file, from reading it until it is sent or replaced; only a
    // file that passed every check is kept and may be sent.
    std::vector<uint8_t> file_;
    bool file_accepted_ = false;
    // The keyboard was asked to get ready for an image and has not answered.
    bool awaiting_ready_ = false;
    // An image was sent and the keyboard has not said whether it stored it.
    bool awaiting_confirmation_ = false;
    int image_reports_ = 0;
    QTimer* confirm_timer_ = nullptr;
};

} // namespace qvk
