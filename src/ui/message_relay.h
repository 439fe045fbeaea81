#pragma once
// Brings the messages a page's worker threads post (the audio capture, the
// volume reader) to the page on the window thread. Each worker posts
// through a sink of its own, marked with a tag the page chooses; the
// handler gets the tag with every message, so the page can drop what a
// worker it has already replaced posted before it went. Messages still on
// their way when the relay goes are dropped with it.

#include <QObject>
#include <functional>
#include <memory>

#include "link/link_messages.h"

namespace qvk {

class message_relay final : public QObject {
public:
    using handler = std::function<void(unsigned tag, uint32_t message, uintptr_t wparam)>;

    explicit message_relay(handler h);
    // A sink for one worker, callable from any thread. It must outlive the
    // worker, and the relay must outlive it.
    std::unique_ptr<link_message_sink> sink(unsigned tag);

protected:
    bool event(QEvent* e) override;

private:
    handler handler_;
};

} // namespace qvk
