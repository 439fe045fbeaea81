/*
 * Builds the rhythm page's widgets in one top-to-bottom column and runs a background sound capture
 * while the rhythm switch is on. The capture and the default-output check each post through a
 * relay sink with a fresh tag. `snap_message` drops any message whose tag no longer matches, so a
 * replaced capture cannot act. A precise timer ticks the spectrum meter, which decides when to
 * check the default output and when to send a frame, and draws the spectrum unless the host is in
 * the tray. The six setting bars edit either the display settings, saved to a file on release, or
 * the two gains kept in the lighting record, sent to the keyboard on release.
 */
#include "music/music_page.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "lighting/led_state.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "link/link_messages.h"
#include "link/packet.h"
#include "music/audio_messages.h"
#include "music/music_texts.h"
#include "music/my_audio_snap.h"
#include "ui/caption_fit.h"
#include "ui/dialogs.h"
#include "ui/message_relay.h"
#include "ui/toggle_switch.h"
#include "ui/page_host.h"
#include "ui/value_bar.h"

namespace qvk {

namespace {

namespace txt = music_text;

// Design sizes at scale 1.
constexpr int left = 16;
constexpr int picture_height = 370; // a full-scale tone reaches about 320
constexpr int bar_width = 400;
constexpr int bar_height = 26;
constexpr int label_height = 40;
constexpr int gap = 8;
constexpr int switch_width = 90;
constexpr int switch_height = 26;
constexpr int button_width = 200;
constexpr int button_height = 30;

constexpr QRgb grid_colour = 0x054F05;
constexpr QRgb grid_text_colour = 0x446403;
constexpr QRgb bar_colour = 0x0080FF;
constexpr QRgb peak_colour = 0xFFFF00;
// With `k` from 1 to 6, the grid labels read `60 - 10k`: 50dB down to 0dB.
constexpr int grid_lines = 6;
constexpr int restart_interval_ms = 3000;

// Indexed by `setting_tag`, so entry `t` names bar `t`. The same holds for the range and format
// tables below.
const char* const setting_names[Tmusic_spectrum_frame::setting_tag_count] = {
    "ui_spec_gain_adj",          "ui_spec_top_line_hold_time_adj", "ui_spec_top_line_down_pix_adj",
    "ui_spec_band_bar_down_pix", "kb_spec_vu_level_gain_adj",      "kb_spec_gain_adj"};

// Range of each setting bar by Tag.
constexpr music::bar_range setting_ranges[Tmusic_spectrum_frame::setting_tag_count] = {
    {50, 2000}, {100, 1000}, {2, 12}, {4, 20}, {10, 1000}, {30, 2000}};
// Gains are shown in thousandths as "%0.3f", the others as whole numbers.
constexpr bool shown_as_thousandths[Tmusic_spectrum_frame::setting_tag_count] = {true, false, false,
                                                                                 false, true, true};

} // namespace

Tmusic_spectrum_frame::Tmusic_spectrum_frame(page_host& host, QWidget* canvas)
    : lighting_part_page(host, led::part_rhythm_gains), canvas_(canvas), scale_(host.scale()),
      relay_(std::make_unique<message_relay>([this](unsigned tag, uint32_t message, uintptr_t wparam) {
          // Only audio capture messages reach the page; the relay's other messages are ignored
          // here.
          if (message == msg::audio_snap) snap_message(tag, wparam);
      })) {
    // Scales a design size and truncates it: at scale 1.5, `px(26)` is 39.
    auto px = [this](int v) { return int(float(v) * scale_); };
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(canvas_);
        labels_[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        labels_[i]->setWordWrap(true);
    }
    rhythm_switch_ = new toggle_switch(canvas_);
    rhythm_switch_->setObjectName(QStringLiteral("ToggleSwitch1"));
    QObject::connect(rhythm_switch_, &QAbstractButton::clicked, rhythm_switch_, [this](bool on) { switch_clicked(on); });
    spectrum_picture_ = new QLabel(canvas_);
    spectrum_picture_->setObjectName(QStringLiteral("pb1"));
    for (int t = 0; t < setting_tag_count; ++t) {
        auto* b = new value_bar(canvas_);
        b->setObjectName(QString::fromLatin1(setting_names[t]));
        // Each bar's handlers capture their tag, so one set of methods serves all six bars. The
        // press result is false while the rhythm switch is off.
        b->on_press = [this, t](int x) { return setting_press(t, x); };
        b->on_drag = [this, t](int x) { setting_drag(t, x); };
        b->on_release = [this, t](Qt::MouseButton button, int x) { setting_release(t, button, x); };
        setting_bars_[size_t(t)] = b;
    }
    previous_button_ = new QPushButton(canvas_);
    previous_button_->setObjectName(QStringLiteral("Button1"));
    // Previous steps the effect with value 0 and next with value 1. `send` drops both while the
    // switch is off.
    QObject::connect(previous_button_, &QPushButton::clicked, previous_button_, [this] { send(type_step, 0); });
    next_button_ = new QPushButton(canvas_);
    next_button_->setObjectName(QStringLiteral("Button2"));
    QObject::connect(next_button_, &QPushButton::clicked, next_button_, [this] { send(type_step, 1); });
    timer_top_point_down_ = new QTimer(canvas_);
    timer_top_point_down_->setObjectName(QStringLiteral("timer_top_point_down"));
    timer_top_point_down_->setInterval(music::tick_ms);
    timer_top_point_down_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_top_point_down_, &QTimer::timeout, timer_top_point_down_,
                     [this] { timer_top_point_downTimer(); });
    timer_re_start_snap_ = new QTimer(canvas_);
    timer_re_start_snap_->setObjectName(QStringLiteral("timer_re_start_snap"));
    timer_re_start_snap_->setInterval(restart_interval_ms);
    QObject::connect(timer_re_start_snap_, &QTimer::timeout, timer_re_start_snap_,
                     [this] { timer_re_start_snapTimer(); });

    // Top to bottom: switch, spectrum, the six setting bars, the buttons.
    const int picture_width = int(scale_ * 800 + 200 + 1);
    // Only the 800 part of the picture width scales, giving 1001 px at scale 1 and 1401 px at
    // scale 1.5. The picture sits below `labels_[0]` and the switch.
    int y = px(gap);
    labels_[0]->setGeometry(px(left), y, picture_width, px(label_height));
    y += px(label_height);
    rhythm_switch_->setGeometry(px(left), y, px(switch_width), px(switch_height));
    y += px(switch_height) + px(gap);
    spectrum_picture_->setGeometry(px(left), y, picture_width, px(picture_height));
    y += px(picture_height) + px(gap);
    // Label `t + 1` sits above bar `t`, so the seven labels are one for the switch and one per
    // bar.
    for (int t = 0; t < setting_tag_count; ++t) {
        labels_[size_t(t + 1)]->setGeometry(px(left), y, picture_width, px(label_height));
        y += px(label_height);
        setting_bars_[size_t(t)]->setGeometry(px(left), y, px(bar_width), px(bar_height));
        y += px(bar_height) + px(gap);
    }
    previous_button_->setGeometry(px(left), y, px(button_width), px(button_height));
    next_button_->setGeometry(px(left + button_width + gap), y, px(button_width), px(button_height));
    y += px(button_height) + px(gap);
    // Reserves room for every row laid out above, plus a left margin on both sides.
    canvas_->setMinimumSize(px(left) * 2 + picture_width, y);
    for (QWidget* w : {static_cast<QWidget*>(rhythm_switch_), static_cast<QWidget*>(spectrum_picture_),
                       static_cast<QWidget*>(previous_button_), static_cast<QWidget*>(next_button_)})
        w->show();
    for (QLabel* l : labels_) l->show();
    for (value_bar* b : setting_bars_) b->show();

    // Loaded before the bars are drawn, because `setting_value` reads `settings_` for the four
    // display settings.
    settings_ = music::load_display_settings(settings_path());
    // Must follow the geometry, since the background image takes the picture label's current size.
    draw_background();
    picture_ = background_;
    spectrum_picture_->setPixmap(QPixmap::fromImage(picture_));
    for (int t = 0; t < setting_tag_count; ++t) draw_setting(t);
    apply_texts();
}

// Deleting a Qt child removes it from its parent, so the canvas does not delete these widgets a
// second time.
Tmusic_spectrum_frame::~Tmusic_spectrum_frame() {
    // The capture's threads end before anything they post to goes.
    capture_.reset();
    probe_.reset();
    delete timer_top_point_down_;
    delete timer_re_start_snap_;
    for (QLabel* l : labels_) delete l;
    delete rhythm_switch_;
    delete spectrum_picture_;
    for (value_bar* b : setting_bars_) delete b;
    delete previous_button_;
    delete next_button_;
    // Gives back the room the constructor reserved on the shared canvas.
    canvas_->setMinimumSize(0, 0);
}

// Points into the host's lighting record. The two gains are read and written there as 16-bit
// values at fixed offsets.
uint8_t* Tmusic_spectrum_frame::led() { return host().records().lighting.data(); }
bool Tmusic_spectrum_frame::master_on() { return led::master_on(led()); }

std::string Tmusic_spectrum_frame::settings_path() const {
    return host().exe_dir() + "/" + music::display_settings_file;
}

// Redraws every bar from current values, since the gains in the record may have changed while the
// page was closed.
void Tmusic_spectrum_frame::open(int) {
    for (int t = 0; t < setting_tag_count; ++t) draw_setting(t);
}

void Tmusic_spectrum_frame::apply_texts() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QString t = host().lng(txt::labels[i].id, txt::labels[i].text);
        labels_[i]->setText(t);
        labels_[i]->setToolTip(t);
    }
    previous_button_->setText(host().lng(txt::previous_effect.id, txt::previous_effect.text));
    next_button_->setText(host().lng(txt::next_effect.id, txt::next_effect.text));
    fit_captions(canvas_);
}

void Tmusic_spectrum_frame::record_arrived(uint32_t command, uint32_t sub) {
    if (command == cmd::rhythm_state) {
        // The keyboard switches the rhythm off (0), on (1) or over (2).
        if (sub == 0) set_switch(false);
        if (sub == 1) set_switch(true);
        // Sub 2 flips whatever the switch shows now.
        if (sub == 2) set_switch(!rhythm_switch_->isChecked());
    } else if (command == cmd::bkl_master_switch && !master_on()) {
        set_switch(false);
    }
}

// ---------------------------------------------------------------- switch, start and stop

void Tmusic_spectrum_frame::set_switch(bool on) {
    // `setChecked` does not emit `clicked`, so the click handler is called directly to start or
    // stop.
    rhythm_switch_->setChecked(on);
    switch_clicked(on);
}

void Tmusic_spectrum_frame::switch_clicked(bool on) {
    // With the master light off, the switch snaps back off and everything stops, whatever was
    // asked.
    if (!master_on()) {
        rhythm_switch_->setChecked(false);
        stop();
        return;
    }
    if (on)
        start();
    else
        stop();
}

// Opens a capture in the background; its answer comes as a message.
void Tmusic_spectrum_frame::start_capture(bool report_failure) {
    // A fresh tag per attempt lets `snap_message` drop late messages from a capture this one
    // replaces.
    capture_tag_ = ++last_tag_;
    capture_sink_ = relay_->sink(capture_tag_);
    capture_ = std::make_unique<music::my_audio_snap>(*capture_sink_, packet::read_u16(led() + led::off_vu_gain));
    // Stays false until the started answer comes, so spectra and ticks are ignored meanwhile.
    running_ = false;
    report_failure_ = report_failure;
    capture_->start();
}

void Tmusic_spectrum_frame::capture_started() {
    running_ = true;
    device_id_ = capture_->device_id();
    timer_top_point_down_->start();
    // A running capture needs no restart attempts.
    timer_re_start_snap_->stop();
}

void Tmusic_spectrum_frame::capture_failed() {
    // Dropping the capture lets the restart timer's next tick try again, since that tick skips
    // whenever a capture exists.
    capture_.reset();
    // A restart attempt fails quietly: the timer stays on for the next one.
    if (!report_failure_) return;
    device_id_.clear();
    timer_re_start_snap_->stop();
    // `setChecked` alone does not run `switch_clicked`, and nothing else needs stopping because
    // the tick timer never started.
    rhythm_switch_->setChecked(false);
    host().dialogs().show_message(host().lng(txt::start_failed.id, txt::start_failed.text));
}

void Tmusic_spectrum_frame::start() {
    // Does nothing while a capture runs or is still being opened.
    if (capture_) return;
    start_capture(true);
}

// Leaves the switch as it is: callers that stop for a lost device keep it on and start the restart
// timer.
void Tmusic_spectrum_frame::stop() {
    timer_top_point_down_->stop();
    timer_re_start_snap_->stop();
    device_id_.clear();
    capture_.reset();
    probe_.reset();
    running_ = false;
    meter_.clear();
    picture_ = background_;
    spectrum_picture_->setPixmap(QPixmap::fromImage(picture_));
}

void Tmusic_spectrum_frame::timer_re_start_snapTimer() {
    if (capture_) return;
    start_capture(false);
}

void Tmusic_spectrum_frame::snap_message(unsigned tag, uintptr_t wparam) {
    // Probe answers are handled first. Any probe message other than the two answers is ignored.
    if (probe_ && tag == probe_tag_) {
        if (wparam == audio_result::device_found || wparam == audio_result::no_device)
            default_device_known(wparam == audio_result::device_found);
        return;
    }
    if (!capture_ || tag != capture_tag_) return;
    switch (wparam) {
    case audio_result::started: capture_started(); break;
    case audio_result::start_failed: capture_failed(); break;
    case audio_result::spectrum_ready:
        if (running_) meter_.take(capture_->spectrum());
        break;
    // `stop` stops the restart timer, so the timer must be started after it.
    case audio_result::device_gone:
        stop();
        timer_re_start_snap_->start();
        break;
    default: break;
    }
}

// Asks for the default output in the background; one question at a time.
void Tmusic_spectrum_frame::check_default_device() {
    // A check already under way is left to answer, and no second one starts.
    if (probe_) return;
    probe_tag_ = ++last_tag_;
    probe_sink_ = relay_->sink(probe_tag_);
    probe_ = std::make_unique<music::my_audio_snap>(*probe_sink_, 0);
    probe_->query_default_device();
}

void Tmusic_spectrum_frame::default_device_known(bool found) {
    // The id is read before the probe is destroyed.
    const std::string id = probe_->device_id();
    probe_.reset();
    // A failed question changes nothing.
    if (!found || !running_ || id == device_id_) return;
    // The default output changed while capturing: the capture is dropped and reopened on the new
    // output by the restart timer, with the switch left on.
    stop();
    timer_re_start_snap_->start();
}

// ---------------------------------------------------------------- the 20 ms tick

void Tmusic_spectrum_frame::timer_top_point_downTimer() {
    // Nothing happens before the capture's start is answered or after `stop`.
    if (!running_) return;
    // The rhythm runs only while the lights are on, whoever switched them off.
    if (!master_on()) {
        set_switch(false);
        return;
    }
    const music::spectrum_meter::tick_result r = meter_.tick(settings_);
    if (r.check_device) check_default_device();
    if (r.send_frame) send_frame();
    // In the tray, the meter still ticks and frames are still sent; only drawing is skipped.
    if (host().in_tray()) return;
    draw_spectrum();
}

void Tmusic_spectrum_frame::send_frame() {
    const music::rhythm_frame f = meter_.frame(packet::read_u16(led() + led::off_rhythm_gain));
    // The frame is built first but dropped when `stream_allowed` refuses it for this lighting
    // record and link kind.
    if (!stream_allowed(led(), host().link_kind())) return;
    host().send_stream(cmd::spectrum_frame, f.data(), uint32_t(f.size()));
}

void Tmusic_spectrum_frame::send(int type, uint32_t value) {
    switch (type) {
    case type_frame: send_frame(); break;
    case type_gains:
        // Sends the VU gain and the rhythm gain together in one command.
        host().send_command(cmd::rhythm_gains, 0, packet::read_u16(led() + led::off_vu_gain),
                            packet::read_u16(led() + led::off_rhythm_gain), 0, true);
        break;
    case type_step:
        if (rhythm_switch_->isChecked()) host().send_command(cmd::rhythm_step, uint8_t(value), 0, 0, 0, true);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- drawing

void Tmusic_spectrum_frame::draw_background() {
    const int w = spectrum_picture_->width(), h = spectrum_picture_->height();
    background_ = QImage(w, h, QImage::Format_RGB32);
    background_.fill(Qt::black);
    QPainter p(&background_);
    // Example: with a height of 370, the step is 53 and lines fall at y = 317, 264, … 52. Each
    // label is centred on its line and aligned right.
    const int step = h / 7 + 1;
    for (int k = 1; k <= grid_lines; ++k) {
        const int y = h - k * step;
        p.setPen(QColor(grid_colour));
        p.drawLine(2, y, w - 2, y);
        p.setPen(QColor(grid_text_colour));
        const QString label = QStringLiteral("%1dB").arg(60 - 10 * k);
        p.drawText(QRect(0, y - step / 2, w - 2, step), Qt::AlignRight | Qt::AlignVCenter, label);
    }
}

void Tmusic_spectrum_frame::draw_spectrum() {
    // Moves the bars and peaks on by one step before they are painted.
    meter_.rise(settings_, scale_);
    picture_ = background_;
    QPainter p(&picture_);
    const int h = picture_.height();
    // Each bar takes `w + 1` pixels: at scale 1, bar `i` starts at x = 5i + 1 and is 4 px wide.
    const int w = int(scale_ * 4);
    const int mark = int(scale_ * 4);
    for (unsigned i = 0; i < music::bar_count; ++i) {
        const music::spectrum_bar& b = meter_.bars()[i];
        const int x = int(i) * (w + 1) + 1;
        // Bars grow up from one pixel above the bottom. The peak mark is a short line at `h -
        // peak`.
        if (b.height > 0) p.fillRect(x, h - 1 - b.height, w, b.height, QColor(bar_colour));
        // Below scale 0.25 the mark is 0 px wide and is not drawn.
        if (mark > 0) {
            p.setPen(QColor(peak_colour));
            p.drawLine(x, h - b.peak, x + mark - 1, h - b.peak);
        }
    }
    p.end();
    spectrum_picture_->setPixmap(QPixmap::fromImage(picture_));
}

// ---------------------------------------------------------------- setting bars

int Tmusic_spectrum_frame::setting_value(int tag) {
    // The two gains live in the lighting record; the other four settings live in `settings_`.
    if (tag == tag_vu_gain) return packet::read_u16(led() + led::off_vu_gain);
    if (tag == tag_rhythm_gain) return packet::read_u16(led() + led::off_rhythm_gain);
    return settings_[size_t(tag)];
}

void Tmusic_spectrum_frame::store_setting(int tag, int value) {
    if (tag == tag_vu_gain) {
        packet::write_u16(led() + led::off_vu_gain, uint16_t(value));
        // A running or opening capture also takes the new VU gain at once.
        if (capture_) capture_->set_vu_gain(uint16_t(value));
    } else if (tag == tag_rhythm_gain) {
        packet::write_u16(led() + led::off_rhythm_gain, uint16_t(value));
    } else {
        settings_[size_t(tag)] = value;
    }
}

void Tmusic_spectrum_frame::record_edited(record_ref record) {
    if (record.kind != record_kind::lighting) return;
    // The capture follows the restored VU gain, and both gain bars are redrawn from the record.
    if (capture_) capture_->set_vu_gain(packet::read_u16(led() + led::off_vu_gain));
    draw_setting(tag_vu_gain);
    draw_setting(tag_rhythm_gain);
}

static QString setting_text(int tag, int value) {
    // Example: 1500 shows as "1.500".
    if (shown_as_thousandths[tag]) return QString::asprintf("%0.3f", double(value) / 1000.0);
    return QString::number(value);
}

void Tmusic_spectrum_frame::draw_setting(int tag) {
    value_bar* bar = setting_bars_[size_t(tag)];
    const int v = setting_value(tag);
    bar->set_fill(setting_ranges[tag].fill(v, bar->width()));
    bar->set_text(setting_text(tag, v));
    bar->set_value(v, setting_ranges[tag].minimum, setting_ranges[tag].maximum);
}

bool Tmusic_spectrum_frame::setting_press(int tag, int x) {
    // While the rhythm is off, the bars take no presses.
    if (!rhythm_switch_->isChecked()) return false;
    if (tag == tag_vu_gain || tag == tag_rhythm_gain) {
        // Any earlier scope ends before a new one opens on the lighting record. That scope is held
        // until release, so one drag makes one edit.
        gain_drag_.reset();
        gain_drag_.emplace(edit({record_ref::of(record_kind::lighting)}));
    }
    // Presses past `width - 2` only open the scope and change no value.
    if (x <= setting_bars_[size_t(tag)]->width() - 2) setting_set(tag, x);
    return true;
}

void Tmusic_spectrum_frame::setting_drag(int tag, int x) {
    if (x <= setting_bars_[size_t(tag)]->width() - 2) setting_set(tag, x);
}

void Tmusic_spectrum_frame::setting_set(int tag, int x) {
    value_bar* bar = setting_bars_[size_t(tag)];
    const std::optional<int> v = setting_ranges[tag].value_at(x, bar->width());
    // A position the range gives no value for changes nothing.
    if (!v) return;
    store_setting(tag, *v);
    // The fill follows the pointer at `x - 2` rather than being recomputed from the value.
    bar->set_fill(x - 2);
    bar->set_text(setting_text(tag, *v));
    bar->set_value(*v, setting_ranges[tag].minimum, setting_ranges[tag].maximum);
}

void Tmusic_spectrum_frame::setting_release(int tag, Qt::MouseButton button, int x) {
    const int w = setting_bars_[size_t(tag)]->width();
    // A release with another button, or outside `2..w-2`, ends the drag's scope without sending
    // the gains or saving. Values set while dragging stay stored.
    if (button != Qt::LeftButton || x < 2 || x > w - 2) {
        gain_drag_.reset();
        return;
    }
    setting_set(tag, x);
    // Gains end their scope and then go to the keyboard. The display settings are saved to the
    // file instead, and a failed save is reported through the host.
    if (tag == tag_vu_gain || tag == tag_rhythm_gain) {
        gain_drag_.reset();
        send(type_gains, 0);
    }
    else if (!music::save_display_setting(settings_path(), music::display_setting(tag), settings_[size_t(tag)]))
        host().settings_not_saved(settings_path());
}

} // namespace qvk
