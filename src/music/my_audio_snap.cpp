/*
 * Captures what the default output plays and feeds it to an audio_pipeline, with all sound server
 * work done on a pulse_worker's thread. start() makes the pipeline on the caller's thread and then
 * posts capture(). capture() opens the stream through open_stream() and posts the started or
 * failed answer. It then runs one loop round at a time until the worker stops, the stream is lost
 * or the loop fails, and end_capture() then releases the stream and stops the pipeline before
 * posting the closing answer. The stream_state callbacks run inside those rounds; they only feed
 * the pipeline or set the lost flag, which capture() checks between rounds. Besides the pipeline,
 * device_id_ is the only state both threads touch, and id_lock_ guards it.
 */
#include "music/my_audio_snap.h"

#include <pulse/pulseaudio.h>

#include "music/audio_messages.h"
#include "music/pulse_session.h"
#include "music/pulse_worker.h"

namespace qvk::music {

namespace {
constexpr const char* client_name = "qvk music rhythm";
// Ask the server for a packet about every 10 ms of audio.
constexpr uint32_t packet_bytes = my_audio_snap::sample_rate / 100 * my_audio_snap::channels;
} // namespace

// The record stream and what its callbacks need. The callbacks run on the
// capture thread, which drives the session.
struct my_audio_snap::stream_state {
    pa_stream* stream = nullptr;
    audio_pipeline* pipeline = nullptr;
    uint32_t sink_index = 0;
    std::string sink_name;
    bool lost = false;

    // The callbacks are cleared before the disconnect, so a state change raised while
    // disconnecting cannot reach a stream_state that is being destroyed.
    ~stream_state() {
        if (!stream) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }

    static void on_state(pa_stream* s, void* user) {
        const pa_stream_state_t state = pa_stream_get_state(s);
        // Only marks the stream lost; capture() sees the flag before its next round and ends with
        // device_gone.
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) static_cast<stream_state*>(user)->lost = true;
    }

    // Drains every fragment the server has buffered in one call and stops when peek reports zero
    // bytes. A fragment that is a hole (null data, nonzero size) must still be dropped, or the
    // next peek would return the same fragment again.
    static void on_read(pa_stream* s, size_t, void* user) {
        auto* st = static_cast<stream_state*>(user);
        for (;;) {
            const void* data = nullptr;
            size_t n = 0;
            if (pa_stream_peek(s, &data, &n) < 0) {
                st->lost = true;
                return;
            }
            if (n == 0) return;
            // A hole in the stream (no data) and digital silence count as
            // silent packets: they complete no block.
            if (data) {
                const std::span<const uint8_t> packet(static_cast<const uint8_t*>(data), n);
                st->pipeline->feed_packet(packet, is_digital_silence(packet));
            }
            pa_stream_drop(s);
        }
    }

    static void on_server(pa_context*, const pa_server_info* info, void* user) {
        auto* st = static_cast<stream_state*>(user);
        // The default output moved elsewhere: this capture no longer records it.
        if (info && info->default_sink_name && st->sink_name != info->default_sink_name) st->lost = true;
    }

    // Removal of the very sink being recorded (matched by index) marks the capture lost. Any
    // server event triggers a server info request, and on_server then compares the current default
    // sink name with the recorded one. The operation is unreferenced at once, and its answer still
    // arrives during a later loop round.
    static void on_event(pa_context* c, pa_subscription_event_type_t t, uint32_t index, void* user) {
        auto* st = static_cast<stream_state*>(user);
        const int facility = t & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const int type = t & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK && type == PA_SUBSCRIPTION_EVENT_REMOVE && index == st->sink_index)
            st->lost = true;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* op = pa_context_get_server_info(c, on_server, st)) pa_operation_unref(op);
        }
    }
};

my_audio_snap::my_audio_snap(link_message_sink& window, uint16_t vu_gain)
    : window_(window), vu_gain_(vu_gain), worker_(std::make_unique<pulse_worker>()) {}

// Resetting the worker joins the capture thread first, so nothing feeds the pipeline any more when
// it is stopped here.
my_audio_snap::~my_audio_snap() {
    // A running capture sees the worker stopping, ends and releases its
    // stream; a wait on the server ends at once.
    worker_.reset();
    if (pipeline_) pipeline_->stop();
}

// Before start() there is no pipeline, so the caller gets a default-constructed (all zero)
// snapshot.
spectrum_snapshot my_audio_snap::spectrum() const { return pipeline_ ? pipeline_->spectrum() : spectrum_snapshot{}; }

void my_audio_snap::set_vu_gain(uint16_t gain) {
    vu_gain_ = gain;
    if (pipeline_) pipeline_->set_vu_gain(gain);
}

std::string my_audio_snap::device_id() const {
    std::lock_guard<std::mutex> g(id_lock_);
    return device_id_;
}

void my_audio_snap::set_device_id(std::string id) {
    std::lock_guard<std::mutex> g(id_lock_);
    device_id_ = std::move(id);
}

void my_audio_snap::query_default_device() {
    // The worker's connection is reused when it is already up. The identifier is stored before the
    // message is posted, so device_id() already holds it when the window handles device_found.
    // Jobs run in order, so this one waits behind a running capture.
    worker_->post([this](pulse_session& session) {
        std::optional<std::string> name;
        if (session.connected() || session.connect(client_name)) name = session.default_output_name();
        if (name) set_device_id(*name);
        window_.post_message(msg::audio_snap, name ? audio_result::device_found : audio_result::no_device, 0);
    });
}

void my_audio_snap::start() {
    // A second start() finds the pipeline and returns; the pipeline is never reset, so later calls
    // do nothing even after the capture has ended.
    if (pipeline_) return;
    // Made here, so that the window reads the results without a race.
    pipeline_ = std::make_unique<audio_pipeline>(window_, vu_gain_);
    // The whole capture runs as one job, so any job posted after it waits until the capture ends.
    worker_->post([this](pulse_session& session) { capture(session); });
}

bool my_audio_snap::open_stream(pulse_session& session) {
    if (!session.connected() && !session.connect(client_name)) return false;
    const std::optional<output_device> device = session.default_output();
    // A device without a monitor source cannot be recorded, so it counts as a failure, like having
    // no default output.
    if (!device || device->monitor_source.empty()) return false;
    set_device_id(device->name);

    auto st = std::make_unique<stream_state>();
    st->pipeline = pipeline_.get();
    st->sink_index = device->index;
    st->sink_name = device->name;

    const pa_sample_spec format{PA_SAMPLE_U8, sample_rate, channels};
    st->stream = pa_stream_new(session.context(), client_name, &format, nullptr);
    if (!st->stream) return false;
    pa_stream_set_state_callback(st->stream, stream_state::on_state, st.get());
    pa_stream_set_read_callback(st->stream, stream_state::on_read, st.get());
    // The subscribe callback belongs to the session's context, not to the stream, so it must be
    // cleared before stream_state is freed; capture() and end_capture() do this.
    pa_context_set_subscribe_callback(session.context(), stream_state::on_event, st.get());
    // From here on the stream is released with the capture, on every path.
    stream_ = std::move(st);
    if (pa_operation* op = pa_context_subscribe(
            session.context(),
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr))
        pa_operation_unref(op);

    pa_buffer_attr attr{};
    // A value of -1 leaves those sizes to the server; only fragsize is set, and
    // PA_STREAM_ADJUST_LATENCY asks the server to deliver fragments of about that size.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(-1);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = packet_bytes;
    // The monitor of the default output: what it plays, never a microphone.
    if (pa_stream_connect_record(stream_->stream, device->monitor_source.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) < 0)
        return false;
    pa_stream* stream = stream_->stream;
    // This uses the session's default two-second timeout. FAILED or TERMINATED ends the wait
    // early, and so does the worker stopping.
    const bool ready = session.run_until([&] {
        const pa_stream_state_t s = pa_stream_get_state(stream);
        return s == PA_STREAM_READY || s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED;
    });
    // A subscription event handled during the wait may already have marked the stream lost; such a
    // stream counts as a failed start.
    return ready && pa_stream_get_state(stream) == PA_STREAM_READY && !stream_->lost;
}

void my_audio_snap::capture(pulse_session& session) {
    if (!open_stream(session)) {
        // The subscribe callback was installed only if stream_ was set, so only then does it need
        // clearing.
        if (stream_) pa_context_set_subscribe_callback(session.context(), nullptr, nullptr);
        stream_.reset();
        // Clearing the identifier means device_id() never reports the device of a failed start.
        set_device_id({});
        window_.post_message(msg::audio_snap, audio_result::start_failed, 0);
        return;
    }
    window_.post_message(msg::audio_snap, audio_result::started, 0);
    for (;;) {
        // Interruption is checked first, so a stop that comes together with a lost device still
        // reports stopped.
        if (session.interrupted()) return end_capture(session, audio_result::stopped);
        if (stream_->lost || !session.connected()) return end_capture(session, audio_result::device_gone);
        if (!session.run_once()) return end_capture(session, audio_result::device_gone);
    }
}

void my_audio_snap::end_capture(pulse_session& session, uintptr_t result) {
    if (session.context()) pa_context_set_subscribe_callback(session.context(), nullptr, nullptr);
    stream_.reset();
    // No spectrum follows the closing message.
    pipeline_->stop();
    window_.post_message(msg::audio_snap, result, 0);
}

} // namespace qvk::music
