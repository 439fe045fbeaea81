/*
 * Reads the default output's volume through its own worker. Each job writes atomic fields that
 * level() reads on the caller's thread and then posts its result message. open() connects and
 * reads once; refresh() reuses that connection, and reading_ allows at most one outstanding read.
 */
#include "music/sys_volume.h"

#include <algorithm>
#include <optional>

#include "music/audio_messages.h"
#include "music/pulse_session.h"
#include "music/pulse_worker.h"

namespace qvk::music {

namespace {
constexpr const char* client_name = "qvk system volume";
// 2.0 lies outside the 0..1 range of a real reading, so callers can tell that the reader is not
// open.
constexpr float no_volume = 2.0f;

// Clamped to 0..1, so a sink boosted to 1.5 reads as 1.0.
float volume_of(const output_device& d) { return static_cast<float>(std::clamp(d.volume, 0.0, 1.0)); }
} // namespace

my_audio_snap_get_sys_volume::my_audio_snap_get_sys_volume(link_message_sink& window)
    : window_(window), worker_(std::make_unique<pulse_worker>()) {}

my_audio_snap_get_sys_volume::~my_audio_snap_get_sys_volume() = default;

void my_audio_snap_get_sys_volume::open() {
    worker_->post([this](pulse_session& session) {
        std::optional<output_device> device;
        if (session.connect(client_name)) device = session.default_output();
        if (device) {
            level_ = volume_of(*device);
            open_ = true;
        }
        window_.post_message(msg::sys_volume, device ? volume_result::opened : volume_result::open_failed, 0);
    });
}

void my_audio_snap_get_sys_volume::refresh() {
    // exchange() sets the flag and reports its old value in one step; when a read is already
    // queued or running, nothing more is posted.
    if (reading_.exchange(true)) return;
    worker_->post([this](pulse_session& session) {
        // The default output may have changed since the last read: ask again,
        // for as long as the server takes.
        const std::optional<output_device> device =
            session.connected() ? session.default_output(pulse_session::no_limit) : std::nullopt;
        if (device) level_ = volume_of(*device);
        // The flag is cleared before the message is posted, so a refresh() made in answer to that
        // message queues a new read.
        reading_ = false;
        if (device) window_.post_message(msg::sys_volume, volume_result::read, 0);
    });
}

float my_audio_snap_get_sys_volume::level() const { return open_ ? level_.load() : no_volume; }

} // namespace qvk::music
