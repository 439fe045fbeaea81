/*
 * A relay_sink is called on a worker thread. It wraps each message, with the sink's tag, in an
 * event of a type registered once, and posts it to the relay. Qt delivers the event on the relay's
 * thread, where event() passes tag, message and wparam to the handler. post_message's third
 * argument is not carried.
 */
#include "ui/message_relay.h"

#include <QCoreApplication>
#include <QEvent>

#include "common/thread_handoff.h"

namespace qvk {

namespace {

// The type is registered once at static initialisation, so it cannot clash with other registered
// event types.
const QEvent::Type relayed_type = static_cast<QEvent::Type>(QEvent::registerEventType());

class relayed_message final : public QEvent {
public:
    relayed_message(unsigned tag, uint32_t message, uintptr_t wparam)
        : QEvent(relayed_type), tag(tag), message(message), wparam(wparam) {}
    const unsigned tag;
    const uint32_t message;
    const uintptr_t wparam;
};

class relay_sink final : public link_message_sink {
public:
    relay_sink(QObject* relay, unsigned tag) : relay_(relay), tag_(tag) {}
    void post_message(uint32_t message, uintptr_t wparam, intptr_t) override {
        auto* e = new relayed_message(tag_, message, wparam);
        // This happens before postEvent, because the queue then owns e and may deliver and delete
        // it on the relay's thread at any moment.
        handed_over(e);
        QCoreApplication::postEvent(relay_, e);
    }

private:
    QObject* relay_;
    unsigned tag_;
};

} // namespace

message_relay::message_relay(handler h) : handler_(std::move(h)) {}

std::unique_ptr<link_message_sink> message_relay::sink(unsigned tag) { return std::make_unique<relay_sink>(this, tag); }

bool message_relay::event(QEvent* e) {
    taken_over(e); // may come from a capture or volume thread
    // Other events keep QObject's usual handling.
    if (e->type() != relayed_type) return QObject::event(e);
    const auto* m = static_cast<relayed_message*>(e);
    handler_(m->tag, m->message, m->wparam);
    return true;
}

} // namespace qvk
