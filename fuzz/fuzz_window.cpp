// Keyboard replies fed down the real path into the real main window: the
// link's reader thread, the reply reassembly, the window's reply router,
// the records it keeps and every page that shows them, in any order and
// interleaved with opening pages (see window_input.h for the input's form).
//
// One window lives for the whole run, offscreen, connected to a virtual
// keyboard that answers the window's own requests. The input's reports come
// in through the same handle as the keyboard's answers, as a device that
// sends what it likes would. After each input the open page paints itself,
// so it draws whatever the records now hold. Dialogs are answered at
// once (no, cancel, discard), so none can block a run. A window that lost
// its keyboard is connected again at the start of the next input.

#include <QApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QPixmap>
#include <QThread>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/main_form.h"
#include "app/main_form_texts.h"
#include "link/hidconnect.h"
#include "link/link_kind.h"
#include "sim/virtual_keyboard.h"
#include "ui/dialogs.h"
#include "window_input.h"
#include "scratch_folder.h"

namespace {

using namespace std::chrono_literals;

// Reports a fuzz input sends, queued until the link's reader takes them.
class report_queue {
public:
    void push(const qvk::packet::report65& r) {
        std::lock_guard g(lock_);
        reports_.push_back(r);
        ++pushed_;
    }
    // Moves the oldest report into buf; false when there is none.
    bool pop(uint8_t* buf, size_t len, int& n) {
        std::lock_guard g(lock_);
        if (reports_.empty()) return false;
        n = int(std::min(len, reports_.front().size()));
        std::copy_n(reports_.front().begin(), size_t(n), buf);
        reports_.pop_front();
        ++taken_;
        return true;
    }
    bool all_taken() const {
        std::lock_guard g(lock_);
        return taken_ == pushed_;
    }
    void clear() {
        std::lock_guard g(lock_);
        taken_ += reports_.size();
        reports_.clear();
    }

private:
    mutable std::mutex lock_;
    std::deque<qvk::packet::report65> reports_;
    size_t pushed_ = 0;
    size_t taken_ = 0;
};

// A virtual keyboard's handle with the queued reports put in front of what
// the keyboard itself sends.
class injecting_handle final : public qvk::hid_device_handle {
public:
    injecting_handle(std::unique_ptr<qvk::hid_device_handle> inner, report_queue& queue)
        : inner_(std::move(inner)), queue_(queue) {}
    int read(uint8_t* buf, size_t len, int timeout_ms) override {
        int n = 0;
        if (queue_.pop(buf, len, n)) return n;
        return inner_->read(buf, len, timeout_ms);
    }
    int write(const uint8_t* buf, size_t len) override { return inner_->write(buf, len); }

private:
    std::unique_ptr<qvk::hid_device_handle> inner_;
    report_queue& queue_;
};

class injecting_transport final : public qvk::hid_transport {
public:
    explicit injecting_transport(std::shared_ptr<qvk::sim::virtual_transport> inner) : inner_(std::move(inner)) {}
    std::vector<qvk::hid_interface_info> enumerate() override { return inner_->enumerate(); }
    bool owns(const std::string& path) const override { return inner_->owns(path); }
    std::unique_ptr<qvk::hid_device_handle> open(const std::string& path) override {
        auto h = inner_->open(path);
        if (!h) return nullptr;
        return std::make_unique<injecting_handle>(std::move(h), queue);
    }
    report_queue queue;

private:
    std::shared_ptr<qvk::sim::virtual_transport> inner_;
};

// Answers every dialog at once, the cautious way.
class quiet_dialogs final : public qvk::dialog_service {
public:
    void show_message(const QString&) override {}
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString open_file_name(const QString&, const QString&) override { return {}; }
    QString save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QColor> pick_colour(const QColor&) override { return std::nullopt; }
    int run_modal(QDialog&) override { return 0; }
    qvk::save_choice ask_save_discard_cancel(const QString&, const QString&, const qvk::save_choice_texts&) override {
        return qvk::save_choice::discard;
    }
};

// Runs the window's events until cond holds or the time is up.
bool settle(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// The application, the window and its keyboard, made on the first input and
// kept (reachable, so never counted as leaked) until the process ends.
std::filesystem::path& rig_folder() {
    static std::filesystem::path p;
    return p;
}

struct window_rig {
    window_rig() {
        rig_folder() = folder.path;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_window";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        std::filesystem::create_directories(folder.path);
        auto devices = std::make_shared<qvk::sim::virtual_transport>();
        keyboard = std::make_shared<qvk::sim::virtual_keyboard>(qvk::kind_usb, "QVK Fuzz", 0x0102);
        keyboard->set_report_interval(0us);
        devices->add(keyboard);
        transport = std::make_shared<injecting_transport>(devices);
        auto bus = std::make_shared<qvk::device_bus>();
        bus->add(transport);
        qvk::Tmain_form::options o;
        o.exe_dir = folder.path.string();
        o.bus = bus;
        o.tray_available = 0;
        o.dialogs = &dialogs;
        window = new qvk::Tmain_form(std::move(o));
        window->show();
    }

    // Connects the keyboard again when the window has no link to it.
    void ensure_connected() {
        if (window->active_link() && window->active_link()->is_running()) return;
        transport->queue.clear();
        settle([&] { return !window->teardown_pending() && window->probe_link() == nullptr; }, 2s);
        window->timer_detect_hid_deviceTimer();
        settle([&] { return window->probe_link() == nullptr; }, 2s);
        if (window->active_link() == nullptr) window->connect_device(0);
        settle([&] { return window->initial_read_finished() && !window->is_busy(); }, 5s);
    }

    // Until the link's reader has taken every queued report and the window
    // has handled them.
    void deliver() {
        settle([&] {
            const qvk::hidconnect* link = window->active_link();
            if (!link || !link->is_running()) return true;
            return transport->queue.all_taken() && link->pending_replies() == 0;
        }, 3s);
        QCoreApplication::processEvents();
        if (!window->active_link()) transport->queue.clear();
    }

    void send(const qvk::packet::packet64& p) {
        const qvk::hidconnect* link = window->active_link();
        if (!link) return;
        qvk::packet::report65 r{};
        r[0] = uint8_t(qvk::report_id_for_kind(link->get_kind()));
        std::copy(p.begin(), p.end(), r.begin() + 1);
        transport->queue.push(r);
    }

    scratch_folder folder{"qvk-fuzz-window-"};
    QApplication* app = nullptr;
    quiet_dialogs dialogs;
    std::shared_ptr<qvk::sim::virtual_keyboard> keyboard;
    std::shared_ptr<injecting_transport> transport;
    qvk::Tmain_form* window = nullptr;
};

// More reports than this from one input only slow the run down: the queue
// of the link holds 4096.
constexpr size_t reports_per_input_max = 3000;
// A page opened again and again finds nothing new after a few times, and
// thousands of openings made one input run for half a minute.
constexpr size_t page_opens_per_input_max = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static window_rig* rig = [] {
        auto* r = new window_rig;
        // The window lives until the process ends; only its files go.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(rig_folder(), ec);
        });
        return r;
    }();
    rig->ensure_connected();

    window_input::reader in(data, size);
    size_t reports = 0, page_opens = 0;
    while (!in.done() && reports < reports_per_input_max && page_opens < page_opens_per_input_max) {
        switch (in.byte() % window_input::kind_count) {
        case window_input::page: {
            const int entry = in.byte() % qvk::nav_action_count;
            ++page_opens;
            rig->deliver();
            if (QAction* a = rig->window->action(QString::fromLatin1(qvk::nav_actions[entry].name))) a->trigger();
            break;
        }
        case window_input::reply: {
            const uint8_t command = in.byte();
            const uint8_t sub = in.byte();
            size_t length = in.byte();
            length |= size_t(in.byte()) << 8;
            const std::vector<uint8_t> payload = in.bytes(std::min(length, window_input::reply_length_max));
            for (const auto& p : window_input::reply_packets(command, sub, payload)) {
                rig->send(p);
                ++reports;
            }
            break;
        }
        default: {
            const std::vector<uint8_t> bytes = in.bytes(qvk::packet::packet_size);
            qvk::packet::packet64 p;
            std::copy(bytes.begin(), bytes.end(), p.begin());
            rig->send(p);
            ++reports;
            break;
        }
        }
    }
    rig->deliver();
    // Whatever page is open draws what the records now hold. A request the
    // window still waits for is left to the next input: replies may come
    // at any time.
    if (QWidget* card = rig->window->card(rig->window->current_card())) (void)card->grab();
    return 0;
}
