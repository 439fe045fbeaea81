// How long a checked save of a function layer takes against the virtual
// keyboard, compared with the least the wire allows: the layer goes out in
// chunks, the read request follows, and the layer comes back in chunks, one
// report per millisecond at full speed. The aim is at most 1.2 times that.
//
//   build/release/bench/bench_verified_save [runs]

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_form.h"
#include "link/command_catalogue.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "sim/virtual_keyboard.h"
#include "bench_median.h"
#include "bench_wait.h"
#include "ui/dialogs.h"

namespace {

using qvk::bench::run_until;

using qvk::bench::median;

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir folder;

    auto kb = std::make_shared<qvk::sim::virtual_keyboard>(qvk::kind_usb, "Bench", 0x0105);
    kb->set_report_interval(std::chrono::microseconds(1000));
    auto transport = std::make_shared<qvk::sim::virtual_transport>();
    transport->add(kb);
    qvk::silent_dialog_service dialogs;
    qvk::Tmain_form::options o;
    o.exe_dir = folder.path().toStdString();
    o.bus = std::make_shared<qvk::device_bus>();
    o.bus->add(transport);
    o.dialogs = &dialogs;
    qvk::Tmain_form w(std::move(o));
    w.timer_detect_hid_deviceTimer();
    if (!run_until([&] { return w.probe_link() == nullptr; }, 5000) || w.connect_device(0) ||
        !run_until([&] { return w.initial_read_finished() && !w.is_busy(); }, 10000)) {
        std::fprintf(stderr, "the keyboard did not connect\n");
        return 1;
    }
    // A timer keeps the event loop waking while nothing else happens.
    QTimer tick;
    tick.start(1);

    const qvk::record_ref layer = qvk::record_ref::flayer(0);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto& bytes = w.records().flayers[0];
        bytes[8] ^= 0x01;
        QElapsedTimer t;
        t.start();
        if (w.send_block(qvk::cmd::write_flayer, 0, bytes.data(), uint32_t(bytes.size()), 0, true) != 0 ||
            !run_until([&] { return !w.is_busy() && !w.records().differs(layer); }, 10000)) {
            std::fprintf(stderr, "the save was not confirmed\n");
            return 1;
        }
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const size_t chunks = (qvk::record_size::flayer + qvk::packet::chunk_data_max - 1) / qvk::packet::chunk_data_max;
    const size_t reports = chunks + 1 + chunks;
    const double wire_ms = double(reports) * 1.0;
    const double m = median(times);
    std::printf("checked save of a function layer: %zu reports exchanged (%zu out, 1 request, %zu back), "
                "wire minimum %.1f ms at 1 ms per report\n",
                reports, chunks, chunks, wire_ms);
    std::printf("  median %.1f ms over %d runs, ratio to the wire minimum %.3f (target <= 1.2)\n", m, runs,
                m / wire_ms);
    return 0;
}
