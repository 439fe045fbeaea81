#pragma once
// Records what the default output device plays (its monitor, never a
// microphone) as unsigned 8-bit stereo at 44100 Hz, and hands the packets to
// the analysis pipeline. The capture thread (a pulse_worker's) opens the
// output and then drives the sound server connection, so the caller never
// waits on the server: starting answers with message 3125 wParam 3
// (started) or 4 (failed); a running capture ends with wParam 1 when the
// device goes away, the default output changes or the server fails, and
// with wParam 2 when asked to stop.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "link/link_messages.h"
#include "music/audio_pipeline.h"

namespace qvk::music {

class pulse_session;
class pulse_worker;

class my_audio_snap {
public:
    static constexpr uint32_t sample_rate = 44100;
    static constexpr uint8_t channels = 2;

    // `vu_gain` is the keyboard's level gain in thousandths at the start;
    // set_vu_gain() passes later changes to the analysis.
    my_audio_snap(link_message_sink& window, uint16_t vu_gain);
    // Stops the capture and waits for both threads before anything is freed.
    ~my_audio_snap();
    my_audio_snap(const my_audio_snap&) = delete;
    my_audio_snap& operator=(const my_audio_snap&) = delete;

    // Opens the default output's monitor and starts capturing, in the
    // background: message 3125 wParam 3 when it runs, wParam 4 (with
    // everything released) when any step fails. Only the first call counts.
    void start();
    // Finds the default output device and reads its identifier, in the
    // background: message 3125 wParam 5 when known, 6 when there is none.
    void query_default_device();
    // The identifier read by start() or query_default_device(), valid once
    // their answer has arrived.
    std::string device_id() const;

    // The last spectrum and level (all zero before the first one).
    spectrum_snapshot spectrum() const;
    uint8_t vu_level() const { return spectrum().vu_level; }
    void set_vu_gain(uint16_t gain);

private:
    struct stream_state;
    void capture(pulse_session& session);
    bool open_stream(pulse_session& session);
    void end_capture(pulse_session& session, uintptr_t result);
    void set_device_id(std::string id);

    link_message_sink& window_;
    uint16_t vu_gain_;
    std::unique_ptr<audio_pipeline> pipeline_; // from start() on
    mutable std::mutex id_lock_;
    std::string device_id_;
    std::unique_ptr<stream_state> stream_; // the worker thread's
    // Declared last: goes first, ending the capture thread before anything
    // it uses.
    std::unique_ptr<pulse_worker> worker_;
};

} // namespace qvk::music
