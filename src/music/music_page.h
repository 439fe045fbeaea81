#pragma once
// The music rhythm page: the rhythm switch, the 200-bar spectrum of what the
// default output plays, the display settings and the keyboard's gains, and
// the buttons that step the keyboard's rhythm effect. While the rhythm runs,
// a 27-byte rhythm frame leaves every 40 ms, straight on the link, while the
// master light switch is on and the link is USB or Bluetooth LE. A capture
// that fails or loses its device is tried again every 3 s. The page never
// waits on the sound server: starting the capture and checking the default
// output are answered later, by the capture's messages.

#include <QImage>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "music/spectrum_display.h"
#include "lighting/lighting_part_page.h"
#include "ui/keyboard_page.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace qvk {

class toggle_switch;
class value_bar;

class link_message_sink;
class message_relay;

namespace music {
class my_audio_snap;
}

class Tmusic_spectrum_frame final : public lighting_part_page {
public:
    // Setting bars by Tag.
    enum setting_tag : int {
        tag_band_gain = 0,
        tag_hold_time,
        tag_peak_fall,
        tag_bar_fall,
        tag_vu_gain,
        tag_rhythm_gain,
        setting_tag_count
    };
    // Page callback types.
    enum callback_type : int { type_frame = 0, type_gains = 1, type_step = 2 };

    Tmusic_spectrum_frame(page_host& host, QWidget* canvas);
    ~Tmusic_spectrum_frame() override;

    void open(int tag) override;
    void record_arrived(uint32_t command, uint32_t sub) override;
    void apply_texts() override;
    // Undo or redo changed the gains in the lighting record.
    void record_edited(record_ref record) override;

    toggle_switch* rhythm_switch() const { return rhythm_switch_; }
    QLabel* spectrum_picture() const { return spectrum_picture_; }
    // The spectrum as last drawn.
    const QImage& picture() const { return picture_; }
    QPushButton* previous_button() const { return previous_button_; }
    QPushButton* next_button() const { return next_button_; }
    value_bar* setting_bar(int tag) const { return setting_bars_[size_t(tag)]; }
    QTimer* draw_timer() const { return timer_top_point_down_; }
    QTimer* restart_timer() const { return timer_re_start_snap_; }
    // A capture runs (its start has been answered).
    bool capturing() const { return capture_ != nullptr && running_; }
    // A capture is being opened, or the default output being asked for.
    bool starting() const { return capture_ != nullptr && !running_; }
    bool checking_device() const { return probe_ != nullptr; }
    const std::string& device_in_use() const { return device_id_; }
    const music::spectrum_meter& meter() const { return meter_; }
    const music::display_settings& display_settings() const { return settings_; }
    // One tick of the 20 ms timer (also driven by tests).
    void timer_top_point_downTimer();
    // One attempt of the 3 s restart timer.
    void timer_re_start_snapTimer();

private:
    // A gain bar's drag is one action, from press to release.
    std::optional<edit_scope> gain_drag_;

    uint8_t* led();
    std::string settings_path() const;
    bool master_on();

    void switch_clicked(bool on);
    void set_switch(bool on);
    void start();
    void start_capture(bool report_failure);
    void capture_started();
    void capture_failed();
    void stop();
    void snap_message(unsigned tag, uintptr_t wparam);
    void check_default_device();
    void default_device_known(bool found);
    void send(int type, uint32_t value);
    void send_frame();

    void draw_background();
    void draw_spectrum();
    void draw_setting(int tag);
    int setting_value(int tag);
    void store_setting(int tag, int value);
    bool setting_press(int tag, int x);
    void setting_drag(int tag, int x);
    void setting_release(int tag, Qt::MouseButton button, int x);
    void setting_set(int tag, int x);

    QWidget* canvas_;
    float scale_;
    toggle_switch* rhythm_switch_ = nullptr;
    QLabel* spectrum_picture_ = nullptr;
    QPushButton* previous_button_ = nullptr;
    QPushButton* next_button_ = nullptr;
    std::array<value_bar*, setting_tag_count> setting_bars_{};
    std::array<QLabel*, 7> labels_{}; // Label1 .. Label7
    QTimer* timer_top_point_down_ = nullptr;
    QTimer* timer_re_start_snap_ = nullptr;

    QImage background_;
    QImage picture_;
    music::display_settings settings_{};
    music::spectrum_meter meter_;
    // The capture's messages reach the page here, on the window thread.
    // Each capture and each default-output check posts through a sink of
    // its own tag, so a message of one already gone is told apart.
    std::unique_ptr<message_relay> relay_;
    unsigned last_tag_ = 0;
    unsigned capture_tag_ = 0;
    unsigned probe_tag_ = 0;
    std::unique_ptr<link_message_sink> capture_sink_;
    std::unique_ptr<link_message_sink> probe_sink_;
    // Declared after their sinks: they go first.
    std::unique_ptr<music::my_audio_snap> capture_;
    std::unique_ptr<music::my_audio_snap> probe_;
    bool running_ = false;        // the capture's start has been answered
    bool report_failure_ = false; // the user started it: a failure is shown
    std::string device_id_;
};

} // namespace qvk
