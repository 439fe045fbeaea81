// What a user waits for after a click: the function picker opening from a
// key of the function-layer page, and each page's first opening from the
// menu, in a shown window connected to the demo keyboard whose read after
// connecting is over. Each figure runs from the click until the events it
// caused (the page's painting included) are handled; the median of fresh
// windows is printed (for the picker, of every window but the process's
// first, whose opening is printed apart). The screen is a 1920 x 1080
// desktop. Targets: the picker within one 60 Hz frame (16.7 ms), every
// page within 100 ms.
//
//   build/release/bench/bench_page_open [runs]

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "app/main_form_texts.h"
#include "layers/fl_edit_class.h"
#include "layers/flayer_page.h"
#include "common/kb_layout.h"
#include "link/link_kind.h"
#include "sim/virtual_keyboard.h"
#include "ui/dialogs.h"
#include "ui/key_picture.h"
#include "bench_median.h"
#include "bench_wait.h"
#include "offscreen_screen.h"

namespace {

// Waits handling events in 5 ms slices, as this benchmark always has.
bool run_until(const std::function<bool()>& done, int timeout_ms) {
    return qvk::bench::run_until(done, timeout_ms, 5);
}

// Processor time of the calling thread: a figure a busy machine does not
// inflate.
double thread_cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Handles every event that is due now, painting included.
void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Cancels every question; a dialog of the tool's own is shown, painted and
// closed, and the moment it was on screen is kept.
class shown_dialogs final : public qvk::dialog_service {
public:
    QElapsedTimer since_click;
    double shown_ms = -1;
    double cpu_at_click = 0, shown_cpu_ms = -1;

    void show_message(const QString&) override {}
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString open_file_name(const QString&, const QString&) override { return {}; }
    QString save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QColor> pick_colour(const QColor&) override { return std::nullopt; }
    qvk::save_choice ask_save_discard_cancel(const QString&, const QString&,
                                             const qvk::save_choice_texts&) override {
        return qvk::save_choice::cancel;
    }
    int run_modal(QDialog& dialog) override {
        dialog.show();
        settle();
        if (since_click.isValid()) {
            shown_ms = double(since_click.nsecsElapsed()) / 1e6;
            shown_cpu_ms = thread_cpu_ms() - cpu_at_click;
        }
        dialog.hide();
        return QDialog::Rejected;
    }
};

// A shown window connected to a demo keyboard, its read over.
struct connected_window {
    std::shared_ptr<qvk::sim::virtual_keyboard> kb =
        std::make_shared<qvk::sim::virtual_keyboard>(qvk::kind_usb, "Bench", 0x0105);
    shown_dialogs dialogs;
    std::unique_ptr<qvk::Tmain_form> w;

    explicit connected_window(const QString& folder) {
        kb->set_report_interval(std::chrono::microseconds(0));
        auto transport = std::make_shared<qvk::sim::virtual_transport>();
        transport->add(kb);
        qvk::Tmain_form::options o;
        o.exe_dir = folder.toStdString();
        o.bus = std::make_shared<qvk::device_bus>();
        o.bus->add(transport);
        o.dialogs = &dialogs;
        w = std::make_unique<qvk::Tmain_form>(std::move(o));
        w->show();
        w->timer_detect_hid_deviceTimer();
        if (!run_until([&] { return w->probe_link() == nullptr; }, 5000) || w->connect_device(0) != 0 ||
            !run_until([&] { return w->initial_read_finished() && !w->is_busy(); }, 10000))
            w.reset();
        else
            settle();
    }
};

// Milliseconds from a click on a key of the function-layer page until the
// picker is shown (it is closed at once).
double open_picker(qvk::Tmain_form& w, shown_dialogs& dialogs, std::vector<double>& cpu) {
    auto* page = dynamic_cast<qvk::flayer_page*>(w.page(qvk::c_flayer_edit));
    if (!page || !page->editor()) return -1;
    qvk::key_picture* key = nullptr;
    for (unsigned c = 0; c < qvk::layout::max_columns && !key; ++c)
        for (unsigned r = 0; r < qvk::layout::max_rows && !key; ++r) key = page->editor()->picture_at(c, r);
    if (!key) return -1;
    dialogs.shown_ms = -1;
    dialogs.cpu_at_click = thread_cpu_ms();
    dialogs.since_click.start();
    QTest::mouseClick(key, Qt::LeftButton, Qt::NoModifier, QPoint(key->width() / 2, key->height() * 3 / 4));
    settle();
    dialogs.since_click.invalidate();
    cpu.push_back(dialogs.shown_cpu_ms);
    return dialogs.shown_ms;
}

using qvk::bench::median;

} // namespace

int main(int argc, char** argv) {
    // An offscreen screen of 1920 x 1080, as a desktop has: on the default
    // offscreen screen (800 x 600) the picker would take the scrolled form
    // it has on screens smaller than itself.
    QTemporaryDir screen_dir;
    if (!qvk::testing::use_offscreen_screen(QSize(1920, 1080), screen_dir.path())) return 1;
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(2, std::atoi(argv[1])) : 9;
    QTemporaryDir folder;

    std::vector<double> picker, picker_cpu;
    std::map<std::string, std::vector<double>> pages;
    std::vector<std::string> order;
    for (int run = 0; run < runs; ++run) {
        connected_window cw(folder.path());
        if (!cw.w) {
            std::fprintf(stderr, "the demo keyboard did not connect\n");
            return 1;
        }
        qvk::Tmain_form& w = *cw.w;
        for (int i = 0; i < qvk::nav_action_count; ++i) {
            const char* name = qvk::nav_actions[i].name;
            QAction* a = w.action(QString::fromLatin1(name));
            if (!a || !a->isEnabled()) continue;
            QElapsedTimer t;
            t.start();
            a->trigger();
            settle();
            const double ms = double(t.nsecsElapsed()) / 1e6;
            if (run == 0) order.push_back(name);
            pages[name].push_back(ms);
            // A page that reads what it shows is answered before the next
            // opens (a busy window refuses to change pages).
            run_until([&] { return !w.is_busy(); }, 5000);
        }
        // Anything the pages sent is answered before the picker opens from
        // the function-layer page.
        run_until([&] { return !w.is_busy(); }, 5000);
        w.action(QStringLiteral("fl_0"))->trigger();
        settle();
        picker.push_back(open_picker(w, cw.dialogs, picker_cpu));
    }

    std::printf("first openings in a shown window, median of %d fresh windows (scale %.2f)\n", runs,
                double(QGuiApplication::primaryScreen()->devicePixelRatio()));
    // The first opening in the process also draws every font and button
    // picture for the first time; it is shown apart.
    const double first = picker.empty() ? -1 : picker.front();
    if (picker.size() > 1) {
        picker.erase(picker.begin());
        picker_cpu.erase(picker_cpu.begin());
    }
    const double p = median(picker);
    std::printf("  function picker from a key (windows 2 to %d): %.1f ms (target <= 16.7)%s, of which the window's thread ran %.1f ms\n",
                runs, p, p <= 16.7 ? "" : "  OVER", median(picker_cpu));
    std::printf("  (the first opening in the process, with nothing drawn before: %.1f ms)\n", first);
    double worst = 0;
    for (const std::string& name : order) {
        const double m = median(pages[name]);
        worst = std::max(worst, m);
        std::printf("  %-28s %.1f ms%s\n", name.c_str(), m, m <= 100.0 ? "" : "  OVER (target <= 100)");
    }
    std::printf("  slowest page: %.1f ms (target <= 100)\n", worst);
    return 0;
}
