// How long a whole-keyboard backup and a verified restore of the demo
// keyboard take at one report per millisecond, compared with the least the
// wire allows for the same reports (every report out and every report back,
// one millisecond each). The aims are at most 1.1 times that for the backup
// and 1.2 times for the restore.
//
//   build/release/bench/bench_keyboard_backup [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "link/hidconnect.h"
#include "link/link_kind.h"
#include "maint/keyboard_jobs.h"
#include "maint/link_job_runner.h"
#include "sim/virtual_keyboard.h"

namespace {

// One job's wall time and the reports it exchanged both ways; at one report per millisecond the
// count is also the wire minimum in ms.
struct timing {
    double ms;
    size_t reports;
};

// One virtual keyboard paced at one report per millisecond, opened through hidconnect with replies
// going to sink; every run reuses it.
struct bench_link {
    std::shared_ptr<qvk::sim::virtual_keyboard> kb;
    qvk::device_bus bus;
    qvk::backup::waiting_sink sink;
    std::unique_ptr<qvk::hidconnect> link;

    bench_link() {
        kb = std::make_shared<qvk::sim::virtual_keyboard>(qvk::kind_usb, "QVK Demo Keyboard", 0x0105);
        kb->set_report_interval(std::chrono::microseconds(1000));
        auto transport = std::make_shared<qvk::sim::virtual_transport>();
        transport->add(kb);
        bus.add(transport);
        link = std::make_unique<qvk::hidconnect>(&sink, kb->kind(), 0, kb->open_path(), bus);
        // Exits if the link did not open or start returned nonzero.
        if (!link->is_open() || link->start()) {
            std::fprintf(stderr, "the keyboard did not open\n");
            std::exit(1);
        }
    }

    timing run(qvk::backup::keyboard_job& job) {
        // Clearing the keyboard's count and noting the sink's count first make the sum at the end
        // cover this job alone: reports the keyboard got plus reports the sink got.
        kb->clear_received();
        const size_t in_before = sink.reports_received();
        const auto t0 = std::chrono::steady_clock::now();
        qvk::backup::run_job(*link, sink, job);
        const auto t1 = std::chrono::steady_clock::now();
        if (!job.succeeded()) {
            std::fprintf(stderr, "the job failed: %s\n", job.failure().c_str());
            std::exit(1);
        }
        return {std::chrono::duration<double, std::milli>(t1 - t0).count(),
                kb->received_count() + (sink.reports_received() - in_before)};
    }
};

// Sorts the times and takes the element at size/2, the upper middle for an even count (4 runs give
// index 2); the wire minimum is the first run's report count.
void print(const char* what, const std::vector<timing>& runs, double target) {
    std::vector<double> ms;
    for (const timing& t : runs) ms.push_back(t.ms);
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double wire = double(runs.front().reports);
    std::printf("%s: %zu reports exchanged, wire minimum %.0f ms at 1 ms per report\n", what, runs.front().reports,
                wire);
    std::printf("  median %.0f ms over %zu runs, ratio to the wire minimum %.3f (target <= %.1f)\n", median,
                runs.size(), median / wire, target);
}

} // namespace

int main(int argc, char** argv) {
    // At least one run, three by default.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bench_link b;
    std::vector<timing> backups, restores;
    qvk::backup::contents kept;
    for (int i = 0; i < runs; ++i) {
        qvk::backup::backup_job job("QVK Demo Keyboard", 0x0105, {});
        backups.push_back(b.run(job));
        // The last backup's contents are kept; every restore writes them back.
        kept = job.result();
    }
    for (int i = 0; i < runs; ++i) {
        qvk::backup::restore_job job(kept, {});
        restores.push_back(b.run(job));
    }
    print("full backup of the demo keyboard", backups, 1.1);
    print("full verified restore of the demo keyboard", restores, 1.2);
    return 0;
}
