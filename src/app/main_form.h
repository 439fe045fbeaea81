#pragma once
// The main window: title bar, navigation menu, card panel with one page per
// task, tray icon, busy state, and the owner of everything that outlives a
// page visit (key tables and texts, discovery, the links, the records read
// from the keyboard).

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <atomic>
#include <bitset>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "ui/dialogs.h"
#include "link/keyboard_records.h"
#include "link/kept_edits.h"
#include "link/record_writes.h"
#include "link/save_check.h"
#include "link/status_gate.h"
#include "app/main_form_texts.h"
#include "link/device_lock.h"
#include "link/hid_detect_dev.h"
#include "link/hidconnect.h"
#include "link/initial_read.h"
#include "link/reply_reassembly.h"
#include "link/transport.h"
#include "ui/keyboard_page.h"
#include "ui/page_host.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QSystemTrayIcon;
class QTimer;

namespace qvk {

class busy_indicator;
class device_list_view;
class key_code_convert;
class ui_batt_disp;
class nav_menu;
class qt_link_sink;

// Cards of the page panel, in panel order.
enum card_index : int {
    c_device_list = 0,
    c_device_config,
    c_flayer_edit,
    c_tlayer_edit,
    c_bkl_lig_edit,
    c_bkl_custom_edit,
    c_bkl_ws_edit,
    c_bkl_indicator_edit,
    c_bkl_user_led_edit,
    c_indicator_edit,
    c_music_spectrum,
    c_macro_edit,
    c_kb_mgr,
    c_driver_cfg,
    card_count
};

struct dpi_info {
    int dpi_x = 96;
    int dpi_y = 96;
    float scale = 1.0f;
};

namespace timing {
constexpr int detect_interval_ms = 1000;   // searching for keyboards
constexpr int redetect_interval_ms = 500;  // after a lost link or a refresh
constexpr int probe_pause_ms = 50;         // before asking a probed device its name
constexpr int search_again_ms = 1000;      // after a device did not tell its name
} // namespace timing

constexpr const char* app_title = "QVK Dual Mode Keyboard Tools V1.1";

class Tmain_form final : public QMainWindow, public page_host {
    Q_OBJECT
public:
    struct options {
        std::string exe_dir;                  // where the tool's files live
        std::string config_dir;               // where its settings go (empty: exe_dir)
        bool demo = false;                    // the demo keyboard from the start (--demo)
        std::shared_ptr<device_bus> bus;      // where keyboards are looked for
        bool start_hidden = false;            // the "-hide" switch
        int tray_available = -1;              // -1 ask the desktop, 0 no, 1 yes
        dialog_service* dialogs = nullptr;    // null: the real dialogs
    };
    explicit Tmain_form(options opts, QWidget* parent = nullptr);
    ~Tmain_form() override;

    // Busy state shared by everything that talks to the keyboard.
    void set_task_busy(bool on);
    void set_busy(int mode, uint8_t awaiting) override;
    bool is_task_busy() const override { return task_busy_; }
    bool is_busy() const override;
    uint8_t awaiting_reply() const { return awaiting_reply_; }

    // Navigation: the actions by name (device_list, fl_3, drive_config, ...).
    QAction* action(const QString& name) const;
    QString current_page_label() const;
    int current_card() const;
    bool menu_open() const { return menu_open_; }
    void toggle_menu();

    // Texts.
    key_code_convert& texts() override { return *key_code_convert_; }
    QString lng(uint32_t id, const char* default_text) const override;
    bool first_notice(const std::string& notice) override { return notices_told_.insert(notice).second; }
    void apply_ui_texts();

    // Device link.
    hid_detect_dev* detector() const { return detector_.get(); }
    hidconnect* active_link() const { return active_link_.get(); }
    hidconnect* probe_link() const { return probe_link_.get(); }
    uint32_t current_index() const { return current_index_; }
    QString device_name(uint32_t i) const;
    uint16_t device_version(uint32_t i) const;
    // connect(index): false when connected.
    bool connect_device(uint32_t index);
    void disconnect_device();
    bool closing() const override { return closing_; }
    uint32_t link_kind() const override;
    QString connected_device_name() const override { return device_name(current_index_); }
    uint16_t connected_device_version() const override { return device_version(current_index_); }
    void rename_connected_device(const QString& name) override;
    void reset_sent_count() override;
    void draw_entry(uint32_t index, bool connected);
    void draw_list();
    // Destroys the pages of the connection that ended; while a dialog is
    // open (its opener's code is still on the stack) it only marks them to
    // go once the outermost dialog has returned to the main event loop.
    void teardown_pages();
    // Pages of a lost connection wait for a dialog to close.
    bool teardown_pending() const { return teardown_pending_; }
    void BitBtn1Click();
    // The double click on the picture of entry index.
    void device_picture_double_click(uint32_t index);
    device_list_view& device_list() { return *device_list_; }
    // Adds the demo keyboard (once) and connects it as soon as it is
    // listed: the empty list's demo button.
    void connect_demo_keyboard();
    // The short note that the chosen page needs a keyboard.
    QLabel* page_note() const { return page_note_; }
    QProgressBar* read_progress_bar() const { return read_progress_bar_; }
    // How long a found device may take to tell its name before detection
    // starts over (tests shorten it).
    void set_probe_timeout(int ms) { probe_timeout_ms_ = ms; }

    // Command exchange: 0 queued, 1 refused (with a message where the user
    // can do something about it).
    int send_command(uint32_t command, uint8_t sub, uint16_t value16, uint32_t value32, uint8_t awaiting,
                     bool kick) override;
    int send_block(uint32_t command, uint8_t sub, const uint8_t* data, uint32_t length, uint8_t awaiting,
                   bool kick) override;
    int stream_command(uint32_t command, uint8_t sub, uint16_t value16, uint32_t value32) override;
    bool send_stream(uint32_t command, const uint8_t* data, uint32_t length) override;
    void continue_initial_read();
    void mark_read_done(unsigned step) { initial_read_.mark_read_done(step); }
    bool is_read_done(unsigned step) const { return initial_read_.is_read_done(step); }
    bool initial_read_finished() const override { return initial_read_.finished; }
    // Pages a reply of the read after connecting would have built, still
    // waiting to be built now that the read is over (or when first shown).
    bool pages_waiting() const { return waiting_cards_.any(); }
    void clear_read_state();
    // The tool's copy of the keyboard's records.
    keyboard_records& records() override { return *records_; }
    ui_batt_disp* battery() const { return batt_.get(); }
    // Asks the connected keyboard for its battery state.
    void request_battery_update();

    // The page of a card while it exists (from its first record or first
    // showing until the connection ends); null otherwise.
    keyboard_page* page(int card) const;

    // Settings and state.
    const dpi_info& dpi() const { return dpi_; }
    float scale() const override { return dpi_.scale; }
    app_settings& settings() { return settings_; }
    std::string settings_file() const override { return settings_.path(); }
    void settings_not_saved(const std::string& path) override;
    bool in_tray() const override { return in_tray_; }
    // The folder of the settings files (beside the program in a build
    // tree, the user's config folder when installed).
    std::string exe_dir() const override { return settings_dir(); }
    std::string settings_dir() const { return opts_.config_dir.empty() ? opts_.exe_dir : opts_.config_dir; }
    bool minimise_on_close() const { return minimise_on_close_; }
    // Every dialog goes through one counting service: the pages are never
    // torn down while one is open.
    dialog_service& dialogs() override { return *dialogs_; }
    QWidget* dialog_parent() override { return this; }
    void set_dialog_service(dialog_service* d);

    // Controls the tests and later pages reach.
    busy_indicator* activity_indicator() const { return activity_indicator_; }
    QComboBox* skin_combo() const { return skin_combo_; }
    QComboBox* language_combo() const { return language_combo_; }
    QCheckBox* auto_connect_box() const { return auto_connect_box_; }
    QCheckBox* close_to_tray_box() const { return close_to_tray_box_; }
    QSystemTrayIcon* tray_icon() const { return tray_icon_; }
    QTimer* detect_timer() const { return timer_detect_hid_device_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QWidget* card(int index) const;
    // Where a page puts its controls: the scrolling panel of the card, or
    // the card itself.
    QWidget* page_panel(int index) const;
    QWidget* title_panel() const { return title_panel_; }
    QLabel* page_label() const { return page_label_; }
    QLabel* battery_image() const;

    // Tray.
    void restore_from_tray();
    void quit_from_tray();

    // Device detection tick (also driven by tests).
    void timer_detect_hid_deviceTimer();

    // ---- Unsaved edits: the guard before anything drops them, and the
    // edits of a lost link offered back when its keyboard returns
    // (main_form_guards.cpp).
    // True when nothing unsaved would be lost, or the user had the edits
    // saved or discarded; false to stay as things are (Cancel, or a save
    // that did not go out).
    bool edits_may_go();
    // The name an editable record goes by in the lists shown to the user.
    QString record_title(record_ref r) const;
    const kept_edits& edits_of_lost_links() const { return kept_edits_; }
    // Undo and redo (main_form_history.cpp): Ctrl+Z takes back the shown
    // page's last action, Ctrl+Shift+Z and Ctrl+Y do it again; neither
    // sends anything, and both wait while a send is in flight or a dialog
    // is open.
    edit_scope begin_edit(const keyboard_page& page, std::initializer_list<record_ref> records) override;
    void undo_edit();
    void redo_edit();
    // ---- Verified saves and unsaved marks (main_form_saves.cpp)
    // The short note that a save reached the keyboard.
    QLabel* saved_note() const { return saved_note_; }
    // How long the keyboard may take to send a saved record back.
    void set_save_check_timeout(int ms) { save_check_timeout_ms_ = ms; }
    // Writes the records one after another, each checked by reading it back.
    void save_records(const std::vector<record_ref>& list) override;
    void save_lighting(led::parts parts) override;
    // Redraws every unsaved mark from the event loop, once for many calls.
    void refresh_marks_soon();
    // ---- Whole-keyboard backup and restore (main_form_jobs.cpp)
    bool start_backup(job_progress progress, std::function<void(const backup::backup_job&)> done) override;
    bool start_restore(backup::contents backup, job_progress progress,
                       std::function<void(const backup::restore_job&)> done) override;
    void cancel_job() override;
    bool job_running() const override { return job_ != nullptr; }
    void offer_restore_on_return(const QString& keyboard_name, const QString& path) override;
    QString name_of_record(record_ref r) const override { return record_title(r); }
    // How long the keyboard may take with the next report of a job's reply.
    void set_job_reply_timeout(int ms) { job_reply_timeout_ms_ = ms; }
    // How long a read waits in silence for the keyboard's answer.
    void set_reply_timeout(int ms) { reply_timeout_ms_ = ms; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build_title_bar();
    void build_menu();
    void build_cards();
    void build_device_list_card();
    void build_driver_cfg_card();
    void build_tray();
    void build_history_shortcuts();
    void step_history(bool forward);
    void FormCreate();
    void FormClose();
    void FormResize();
    void measure_dpi();
    void fit_window_to_screen();
    void fit_menu_width();
    void widen_for_menu(int extra);

    bool guard_passes(page_guard g) const;
    void run_action(QAction* a);
    void show_page(QAction* a, int card);

    // Pages (main_form_cards.cpp).
    keyboard_page* ensure_page(int card);
    // Whether every page lets a reply of `command` for `sub` be stored.
    bool pages_accept(uint32_t command, uint32_t sub) const;
    // Creates the pages a reply of `command` brings and tells every page it
    // was stored.
    void notify_pages(uint32_t command, uint32_t sub);
    // Builds the first page that waited for the read to end; the next one
    // follows on the next turn of the event loop.
    void build_waiting_page();
    // A page built after replies it would have been told about: it is told
    // now, and that the read has finished if it has.
    void catch_up(keyboard_page& page);
    void on_layer_state(const uint8_t* payload, uint32_t command, bool initial_read_reply);

    void load_skin_settings();
    void load_auto_connect();
    void load_close_setting();
    void load_languages();
    void update_busy_colour();
    // Tells the pages, from the event loop, once nothing is in flight.
    void note_busy_changed();
    void restyle(int skin);
    void cb_skin_selectChange();
    void cb_lng_selectChange();
    void timer_skin_change_re_conn_deviceTimer();

    bool hide_to_tray();

    bool ready_to_send();
    // Refuses, with a message, a write of a record this keyboard has not sent.
    bool may_write(uint32_t command, uint8_t sub);
    // A lighting record that did not arrive: the user is asked whether to
    // read it again (once the read after connecting is over and nothing is
    // in flight).
    void offer_lighting_read_again();
    void try_lighting_offer();
    void ask_lighting_read_again();
    int queued_or_refused(int queue_result);
    // Link messages and replies.
    void on_report_queued();
    void route_keyboard_reply(const packet::packet64& p);
    void route_bootloader_reply(const packet::packet64& p);
    void on_maintenance_status(const packet::packet64& p);
    // Hands a status to the pages, then the one that waited behind it.
    void show_statuses(const packet::packet64& first);
    // Reassembles a chunked reply into `record`; true when it completed.
    bool reassemble(const packet::packet64& p, uint32_t capacity, std::vector<uint8_t>& record, uint32_t& sub,
                    bool& broke);
    void show_read_progress(unsigned step);
    void hide_read_progress();
    void on_probe_timeout();
    void stop_probing_and_search_again();
    void on_send_done(uintptr_t wparam);
    void on_send_progress(intptr_t lparam);
    void on_link_lost(uint32_t index);
    void on_device_info(uint32_t index);
    void probe_next(bool restart);
    void set_title(uint32_t index, bool connected);
    // Device list notices (main_form_devices.cpp): what the list area says
    // while no keyboard is listed, and why a chosen page did not open.
    void build_page_note();
    void add_demo_keyboard();
    void show_search_result();
    void apply_device_list_texts();
    void explain_refused_page(page_guard g);
    void start_detection(int interval_ms);
    // Whether page code may be on the stack under a dialog or popup.
    bool dialog_open() const;
    void destroy_pages();
    void teardown_when_dialogs_closed();

    // Unsaved edits (main_form_guards.cpp).
    QString unsaved_list(const std::vector<record_ref>& refs) const;
    // Writes each record with the writes its page's save uses, one after
    // the other; false when one was refused or the link went.
    bool write_records_and_wait(const std::vector<record_ref>& refs);
    void discard_records(const std::vector<record_ref>& refs);
    void keep_edits_of_lost_link();
    void offer_write_back();
    void try_write_back_offer();
    kept_edits kept_edits_;
    bool guarding_ = false;
    bool write_back_pending_ = false;
    int shown_skin_ = 0;
    // ---- Verified saves and unsaved marks (main_form_saves.cpp)
    void build_save_parts();
    // Sends one of a record's writes (a block, or a short command).
    int send_write(const record_write& w);
    // A write went into the queue: a record read back is checked once it
    // was sent; any other counts as saved now.
    void note_write_queued(uint32_t command, uint32_t sub, const uint8_t* data, uint32_t length);
    // The writer emptied its queue: the record is asked for.
    void save_send_done();
    // The reply the check waits for; true when it took the report.
    bool take_save_check_reply(const packet::packet64& p);
    void end_save_check(bool saved, std::span<const uint8_t> read_back = {});
    // The connection ended: nothing is checked or saved any more.
    void drop_save_check();
    void show_saved_note();
    // The save queue, shared by Ctrl+S and the guard's Save all: records
    // (of the lighting record the parts named) written one write at a time.
    struct queued_save {
        record_ref record;
        led::parts parts;
    };
    void queue_save(record_ref r, led::parts parts);
    void continue_saves();
    void continue_saves_soon(int delay_ms);
    // A save failed or the link went: the rest of the queue is dropped.
    void fail_saves();
    // Writes are queued or one is being checked.
    bool saving() const;
    void save_current_page();
    void refresh_marks();
    // The page title without its unsaved mark.
    QString page_title() const;
    QString with_unsaved_mark(const QString& title) const;
    void note_user_input(QEvent* e);
    std::optional<save_check> save_check_;
    bool save_check_reading_ = false;
    int save_check_timeout_ms_ = 3000;
    std::vector<queued_save> save_queue_;
    bool save_step_pending_ = false;
    bool save_failed_ = false;
    uint64_t save_writes_sent_ = 0;
    std::optional<std::pair<record_ref, record_write>> last_save_write_;
    bool marks_pending_ = false;
    QLabel* saved_note_ = nullptr;
    QTimer* saved_note_timer_ = nullptr;
    QTimer* save_check_timer_ = nullptr;
    // ---- Whole-keyboard backup and restore (main_form_jobs.cpp)
    struct running_job;
    bool start_job(std::shared_ptr<running_job> job);
    // A report of the job's awaited reply; true when the job took it.
    bool take_job_reply(const packet::packet64& p);
    // Moves the job on after it heard something: progress, or its end.
    void job_stepped();
    // The link is going: the job ends with it.
    void end_job_with_link();
    void end_job();
    // Offers the backup made before an update or reset to its keyboard.
    void offer_backup_restore();
    std::shared_ptr<running_job> job_;
    QTimer* job_timer_ = nullptr;
    int job_reply_timeout_ms_ = 3000;
    // The read the window waits for: the keyboard's silence ends it.
    void watch_reply(uint8_t command);
    void heard_reply(uint8_t command);
    void on_reply_timeout();
    QTimer* reply_timer_ = nullptr;
    int reply_timeout_ms_ = 3000;
    uint8_t watched_command_ = 0;
    // The step of the read after connecting that was asked for again.
    unsigned retried_step_ = unsigned(-1);
    QString restore_offer_name_, restore_offer_path_;
    // One program at a time talks to a keyboard: the connected one's lock.
    // False (and the user told which process has it) when another holds it.
    bool take_device_lock(uint32_t index);
    std::optional<device_lock> device_lock_;

    options opts_;
    app_settings settings_;
    std::unique_ptr<key_code_convert> key_code_convert_;
    std::unique_ptr<qt_link_sink> sink_;
    std::unique_ptr<qt_dialog_service> own_dialogs_;
    std::unique_ptr<counted_dialog_service> counted_dialogs_;
    counted_dialog_service* dialogs_ = nullptr;
    std::set<std::string> notices_told_; // notices told once per run
    dpi_info dpi_;

    bool in_tray_ = false;
    bool minimise_on_close_ = false;
    bool task_busy_ = false;
    uint8_t awaiting_reply_ = 0;
    bool menu_open_ = true;
    bool closing_ = false;
    bool closed_ = false;
    bool quitting_ = false;
    bool reconnect_pending_ = false;
    bool teardown_pending_ = false;
    bool idle_note_pending_ = false;
    uint32_t reconnect_index_ = 0;
    // Settings files the user has been told cannot be written.
    std::set<std::string> unsaved_settings_told_;

    // The demo keyboard's transport once added; its entry connects as soon
    // as it is listed when the demo button asked for it.
    std::shared_ptr<hid_transport> demo_transport_;
    std::string demo_path_;
    bool connect_demo_when_listed_ = false;
    QLabel* page_note_ = nullptr;
    QTimer* page_note_timer_ = nullptr;
    std::unique_ptr<hid_detect_dev> detector_;
    std::unique_ptr<hidconnect> probe_link_;
    std::unique_ptr<hidconnect> active_link_;
    uint32_t probe_index_ = 0;
    uint32_t current_index_ = hid_detect_dev::max_entries;
    std::array<QString, hid_detect_dev::max_entries> device_names_;
    std::array<uint16_t, hid_detect_dev::max_entries> device_versions_{};
    std::unique_ptr<keyboard_records> records_;
    initial_read_state initial_read_;
    reply_reassembly reassembly_;
    // At most one maintenance status is shown at a time; the newest that
    // arrived meanwhile waits here.
    status_gate status_gate_;
    std::optional<packet::packet64> waiting_status_;
    bool read_progress_placed_ = false;
    bool lighting_offer_pending_ = false;
    static constexpr int lighting_offer_retry_ms = 50;
    bool asking_lighting_read_ = false;
    int probe_timeout_ms_ = 3000;

    // Title bar.
    QWidget* title_panel_ = nullptr;
    QLabel* menu_image_ = nullptr;
    busy_indicator* activity_indicator_ = nullptr;
    QLabel* page_label_ = nullptr;
    QComboBox* skin_combo_ = nullptr;
    std::unique_ptr<ui_batt_disp> batt_;
    // Menu and pages.
    QWidget* menu_panel_ = nullptr;
    QScrollArea* menu_scroll_ = nullptr;
    bool shown_once_ = false;
    // How much wider than its design the window was made for the menu.
    int menu_widening_ = 0;
    nav_menu* nav_menu_ = nullptr;
    QStackedWidget* card_panel_ = nullptr;
    std::array<QWidget*, card_count> cards_{};
    std::array<QWidget*, card_count> card_panels_{};
    std::map<QString, QAction*> actions_;
    std::map<QAction*, const nav_action_def*> action_defs_;
    // Device list page.
    QPushButton* refresh_button_ = nullptr;
    QProgressBar* read_progress_bar_ = nullptr;
    std::unique_ptr<device_list_view> device_list_;
    // Driver settings page.
    QLabel* language_label_ = nullptr;
    QComboBox* language_combo_ = nullptr;
    QLabel* auto_connect_label_ = nullptr;
    QCheckBox* auto_connect_box_ = nullptr;
    QLabel* close_label_ = nullptr;
    QCheckBox* close_to_tray_box_ = nullptr;
    // Timers.
    QTimer* timer_detect_hid_device_ = nullptr;
    QTimer* timer_skin_change_re_conn_device_ = nullptr;
    QTimer* timer_probe_timeout_ = nullptr;
    // Retries a teardown that waits for a dialog or popup to close.
    QTimer* timer_teardown_ = nullptr;
    // The pages of the connected keyboard, by card.
    std::array<std::unique_ptr<keyboard_page>, card_count> pages_;
    // Cards whose page a reply of the read after connecting would have
    // built while the card was not shown.
    std::bitset<card_count> waiting_cards_;
    // Tray.
    QSystemTrayIcon* tray_icon_ = nullptr;
    QMenu* tray_menu_ = nullptr;
    QAction* tray_restore_action_ = nullptr;
    QAction* tray_exit_action_ = nullptr;
};

} // namespace qvk
