/*
 * Holds one libpulse main loop and one context, and the thread that owns the session drives them
 * by hand in bounded rounds. Each query follows the same pattern: it starts an operation whose
 * callback fills a query struct on the stack, and finish() then runs rounds until the struct's
 * answered flag is set, the time runs out, the context fails or the wait is interrupted.
 * default_output() chains two such queries: the server's default sink name, then that sink's
 * details.
 */
#include "music/pulse_session.h"

#include <algorithm>

#include <pulse/pulseaudio.h>

namespace qvk::music {

namespace {
// The longest a round of the loop waits: a wake-up that the loop missed
// costs no more than this.
constexpr std::chrono::microseconds longest_round{50000};

bool context_failed(pa_context* c) {
    const pa_context_state_t s = pa_context_get_state(c);
    return s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED;
}

struct sink_query {
    bool answered = false;
    std::optional<output_device> device;
};

// Called once per matching sink and then once more with eol nonzero; an error (eol below zero)
// also counts as answered and leaves the device empty. Only the first sink is kept.
void take_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* q = static_cast<sink_query*>(user);
    if (eol != 0) {
        q->answered = true;
        return;
    }
    if (!info || q->device) return;
    output_device d;
    d.index = info->index;
    d.name = info->name ? info->name : "";
    d.monitor_source = info->monitor_source_name ? info->monitor_source_name : "";
    // The loudest channel divided by PA_VOLUME_NORM, so a sink at nominal volume gives 1.0 and one
    // above nominal gives more.
    d.volume = static_cast<double>(pa_cvolume_max(&info->volume)) / PA_VOLUME_NORM;
    q->device = std::move(d);
}

struct server_query {
    bool answered = false;
    std::optional<std::string> default_sink;
};

void take_server(pa_context*, const pa_server_info* info, void* user) {
    auto* q = static_cast<server_query*>(user);
    q->answered = true;
    // An empty default sink name is treated as no default output.
    if (info && info->default_sink_name && *info->default_sink_name) q->default_sink = info->default_sink_name;
}
} // namespace

pulse_session::pulse_session() : loop_(pa_mainloop_new()) {}

pulse_session::~pulse_session() {
    if (context_) {
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_) pa_mainloop_free(loop_);
}

bool pulse_session::connect(const char* client_name, std::chrono::milliseconds timeout) {
    // A session holds one context only: once context_ exists, connect() returns false without
    // trying again.
    if (!loop_ || context_) return false;
    context_ = pa_context_new(pa_mainloop_get_api(loop_), client_name);
    if (!context_) return false;
    // PA_CONTEXT_NOAUTOSPAWN makes the connect fail when no server is running instead of starting
    // one.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    return run_until([this] { return pa_context_get_state(context_) == PA_CONTEXT_READY; }, timeout);
}

bool pulse_session::connected() const {
    return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

bool pulse_session::run_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const bool limited = timeout != no_limit;
    // With no_limit the deadline is time_point::max(), which avoids adding milliseconds::max() to
    // now() and overflowing.
    const clock::time_point deadline = limited ? clock::now() + timeout : clock::time_point::max();
    while (!done()) {
        if (!context_ || context_failed(context_) || interrupted()) return false;
        // Each round waits at most longest_round or the time left, whichever is less; for example,
        // with 30 ms left it waits 30000 µs.
        auto wait = longest_round;
        if (limited) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - clock::now());
            if (left.count() <= 0) return false;
            wait = std::min(wait, left);
        }
        if (!round(wait)) return false;
    }
    return true;
}

bool pulse_session::round(std::chrono::microseconds wait) {
    // prepare, poll and dispatch are the three steps of one loop iteration. The prepare timeout
    // bounds the poll, so interrupted() and the deadline are checked again within 50 ms even
    // without a wake-up.
    if (pa_mainloop_prepare(loop_, static_cast<int>(wait.count())) < 0) return false;
    if (pa_mainloop_poll(loop_) < 0) return false;
    return pa_mainloop_dispatch(loop_) >= 0;
}

bool pulse_session::run_once() { return round(longest_round); }

void pulse_session::wake() { pa_mainloop_wakeup(loop_); }

bool pulse_session::finish(pa_operation* op, const bool& answered, std::chrono::milliseconds timeout) {
    if (!op) return false;
    const bool ok = run_until([&] { return answered; }, timeout);
    // An unanswered operation is cancelled so that its callback can no longer write into the query
    // struct on the caller's stack after this returns.
    if (!ok) pa_operation_cancel(op);
    pa_operation_unref(op);
    return ok;
}

std::optional<std::string> pulse_session::default_output_name(std::chrono::milliseconds timeout) {
    if (!connected()) return std::nullopt;
    server_query q;
    if (!finish(pa_context_get_server_info(context_, take_server, &q), q.answered, timeout)) return std::nullopt;
    return q.default_sink;
}

std::optional<output_device> pulse_session::default_output(std::chrono::milliseconds timeout) {
    const std::optional<std::string> name = default_output_name(timeout);
    if (!name) return std::nullopt;
    sink_query q;
    if (!finish(pa_context_get_sink_info_by_name(context_, name->c_str(), take_sink, &q), q.answered, timeout))
        return std::nullopt;
    return q.device;
}

} // namespace qvk::music
