#pragma once
// Reads the master volume of the default output device. The sound server is
// asked on a worker thread of the reader's own, so the caller never waits:
// every answer arrives as message 3126 through the sink given at
// construction, and level() holds the latest volume read.

#include <atomic>
#include <memory>

#include "link/link_messages.h"

namespace qvk::music {

class pulse_worker;

class my_audio_snap_get_sys_volume {
public:
    explicit my_audio_snap_get_sys_volume(link_message_sink& window);
    // Ends any wait on the server at once and joins the worker.
    ~my_audio_snap_get_sys_volume();
    my_audio_snap_get_sys_volume(const my_audio_snap_get_sys_volume&) = delete;
    my_audio_snap_get_sys_volume& operator=(const my_audio_snap_get_sys_volume&) = delete;

    // Connects to the sound server and reads the volume once: wParam 0
    // (opened) or 1 (the server or its default output cannot be reached).
    void open();
    // Reads the default output's volume again: wParam 2 once the server has
    // answered. While one reading is outstanding, asking again adds none;
    // a server that does not answer keeps the last value.
    void refresh();
    // The last volume read, 0.0..1.0 (louder than nominal counts as 1.0),
    // or 2.0 while not open.
    float level() const;

private:
    link_message_sink& window_;
    std::atomic<bool> open_{false};
    std::atomic<bool> reading_{false};
    std::atomic<float> level_{0.0f};
    // Declared last: goes first, so its jobs never see the rest gone.
    std::unique_ptr<pulse_worker> worker_;
};

} // namespace qvk::music
