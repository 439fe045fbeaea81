// How long the initial read takes against the virtual keyboard, compared
// with the least the wire allows: a full-speed keyboard moves one report per
// millisecond, so nine requests and their replies can never take less than
// (reports exchanged) x 1 ms. The aim is at most that (a ratio of 1.0).
// A second run with no pause between reports shows what the tool itself
// spends per report (aim: under 40 us). Pages that replies of the read
// bring wait until it is over; the time they take to build after it is
// printed too.
//
//   build/release/bench/bench_initial_read [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/dialogs.h"
#include "app/main_form.h"
#include "link/command_catalogue.h"
#include "link/initial_read.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "sim/virtual_keyboard.h"
#include "bench_median.h"
#include "bench_wait.h"

namespace {

using qvk::bench::run_until;

size_t reply_reports(uint8_t command) {
    using namespace qvk;
    size_t size = 0;
    switch (command) {
    case cmd::read_ble_params: size = record_size::ble_params; break;
    case cmd::read_layout: size = record_size::kb_layout; break;
    case cmd::read_flayer: size = record_size::flayer; break;
    case cmd::read_tlayer: size = record_size::tlayer; break;
    case cmd::read_lighting: size = record_size::lighting; break;
    default: return 1; // single-report replies
    }
    return (size + packet::chunk_data_max - 1) / packet::chunk_data_max;
}

struct read_times {
    double read_ms = -1;  // from connecting to the last reply handled
    double pages_ms = -1; // from then until the waiting pages are built
};

read_times one_read(std::chrono::microseconds interval, const QString& folder) {
    auto kb = std::make_shared<qvk::sim::virtual_keyboard>(qvk::kind_usb, "Bench", 0x0105);
    kb->set_report_interval(interval);
    auto transport = std::make_shared<qvk::sim::virtual_transport>();
    transport->add(kb);
    qvk::silent_dialog_service dialogs;
    qvk::Tmain_form::options o;
    o.exe_dir = folder.toStdString();
    o.bus = std::make_shared<qvk::device_bus>();
    o.bus->add(transport);
    o.dialogs = &dialogs;
    qvk::Tmain_form w(std::move(o));
    w.timer_detect_hid_deviceTimer();
    if (!run_until([&] { return w.probe_link() == nullptr; }, 5000)) return {};
    // A timer keeps the event loop waking while nothing else happens.
    QTimer tick;
    tick.start(1);
    QElapsedTimer t;
    t.start();
    if (w.connect_device(0)) return {};
    if (!run_until([&] { return w.initial_read_finished(); }, 10000)) return {};
    read_times out;
    out.read_ms = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    if (!run_until([&] { return !w.pages_waiting(); }, 10000)) return {};
    out.pages_ms = double(t.nsecsElapsed()) / 1e6;
    return out;
}

using qvk::bench::median;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir folder;

    size_t reports = 0;
    for (const auto& step : qvk::initial_read_steps) reports += 1 + reply_reports(step.command);

    std::vector<double> paced, unpaced, pages;
    for (int i = 0; i < runs; ++i) {
        const read_times at_wire = one_read(std::chrono::microseconds(1000), folder.path());
        const read_times at_once = one_read(std::chrono::microseconds(0), folder.path());
        if (at_wire.read_ms < 0 || at_once.read_ms < 0) {
            std::fprintf(stderr, "the initial read did not finish\n");
            return 1;
        }
        paced.push_back(at_wire.read_ms);
        pages.push_back(at_wire.pages_ms);
        unpaced.push_back(at_once.read_ms);
    }
    const double wire_ms = double(reports) * 1.0;
    const double m = median(paced);
    std::printf("initial read: %zu reports exchanged, wire minimum %.1f ms at 1 ms per report\n", reports, wire_ms);
    std::printf("  at 1 ms per report: median %.1f ms over %d runs, ratio to the wire minimum %.3f (target <= 1.0)\n",
                m, runs, m / wire_ms);
    const double u = median(unpaced);
    std::printf("  with no pause between reports: median %.2f ms, the tool's own cost %.1f us per report (target < 40)\n",
                u, u * 1000.0 / double(reports));
    std::printf("  pages that waited for the read, built after it: median %.1f ms\n", median(pages));
    return 0;
}
