// How long the custom backlight page takes to fill the whole picture with
// random colours and draw it again: every key image and matrix cell painted
// and the page repainted, as after "所有按键颜色随机". Target: under 30 ms,
// at screen scale 1 and 2.
//
//   build/dev/bench/bench_custom_backlight   (configure with -DQVK_BENCH=ON)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>

#include "functions/key_code_convert.h"
#include "common/kb_layout.h"
#include "lighting/custom_backlight_page.h"
#include "link/keyboard_records.h"
#include "sim/default_records.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"

namespace {

// A window that is always idle and sends nothing.
class idle_host final : public qvk::page_host {
public:
    // Copies the simulated keyboard's default layout and lighting into the host's records, so the
    // page built on this host has a keyboard and colours to draw without any read from a device.
    explicit idle_host(float scale) : scale_(scale) {
        const auto layout = qvk::sim::default_layout();
        std::copy(layout.begin(), layout.end(), records_.kb_layout.begin());
        const auto lighting = qvk::sim::default_lighting();
        std::copy(lighting.begin(), lighting.end(), records_.lighting.begin());
    }
    // Each sending method returns 0 or true and sends nothing, so whatever the page writes while
    // filling costs nothing in the timings.
    int send_command(uint32_t, uint8_t, uint16_t, uint32_t, uint8_t, bool) override { return 0; }
    int send_block(uint32_t, uint8_t, const uint8_t*, uint32_t, uint8_t, bool) override { return 0; }
    bool send_stream(uint32_t, const uint8_t*, uint32_t) override { return true; }
    int stream_command(uint32_t, uint8_t, uint16_t, uint32_t) override { return 0; }
    QString connected_device_name() const override { return {}; }
    uint16_t connected_device_version() const override { return 0; }
    void rename_connected_device(const QString&) override {}
    void reset_sent_count() override {}
    std::string settings_file() const override { return {}; }
    void settings_not_saved(const std::string&) override {}
    void save_records(const std::vector<qvk::record_ref>&) override {}
    // Backup and restore refuse to start, and job_running and cancel_job agree that no job ever
    // runs.
    bool start_backup(job_progress, std::function<void(const qvk::backup::backup_job&)>) override { return false; }
    bool start_restore(qvk::backup::contents, job_progress,
                       std::function<void(const qvk::backup::restore_job&)>) override {
        return false;
    }
    void cancel_job() override {}
    bool job_running() const override { return false; }
    void offer_restore_on_return(const QString&, const QString&) override {}
    QString name_of_record(qvk::record_ref) const override { return {}; }
    void save_lighting(qvk::led::parts) override {}
    // Edits the page begins act on this host's own records, so a random fill changes records_ as
    // it would on a connected keyboard.
    qvk::edit_scope begin_edit(const qvk::keyboard_page&, std::initializer_list<qvk::record_ref> records) override {
        return qvk::edit_scope(records_, 0, records);
    }
    bool in_tray() const override { return false; }
    std::string exe_dir() const override { return {}; }
    qvk::keyboard_records& records() override { return records_; }
    bool is_busy() const override { return false; }
    bool is_task_busy() const override { return false; }
    void set_busy(int, uint8_t) override {}
    // Reports the read after connecting as over, so the page behaves as it does once a keyboard
    // has answered.
    bool initial_read_finished() const override { return true; }
    uint32_t link_kind() const override { return 1; }
    qvk::dialog_service& dialogs() override { return dialogs_; }
    QWidget* dialog_parent() override { return nullptr; }
    qvk::key_code_convert& texts() override { return texts_; }
    // Texts come from the tool's own text table, with the caller's default where it has none.
    QString lng(uint32_t id, const char* def) const override {
        return QString::fromStdString(texts_.get_lng_text(id, def));
    }
    // The scale set at construction; random_fill_and_repaint gives 1.0 or 2.0 from its percent
    // argument.
    float scale() const override { return scale_; }
    bool closing() const override { return false; }

private:
    float scale_;
    qvk::keyboard_records records_;
    qvk::silent_dialog_service dialogs_;
    // The text table is loaded from the qvk-tools folder under the build's resource path.
    qvk::key_code_convert texts_{std::string(QVK_RESOURCES) + "/qvk-tools"};
};

// The page on a 1400 x 900 card with an idle host; page is declared after card and host, so it is
// destroyed first, while its parent card and the host it uses still exist.
struct page_on_screen {
    idle_host host;
    QWidget card;
    std::unique_ptr<qvk::Tled_custom_editer_frame> page;
    QPushButton* random_button = nullptr;

    explicit page_on_screen(float scale) : host(scale) {
        card.resize(1400, 900);
        page = std::make_unique<qvk::Tled_custom_editer_frame>(host, &card);
        // The current group's picture, as the keyboard sends it.
        const unsigned picture = page->current_picture();
        // The stored picture is written into the records and marked received before the page is
        // told, so record_arrived finds the data in place, as after a real read reply.
        const auto stored = qvk::sim::default_custom_picture(picture);
        std::copy(stored.begin(), stored.end(), host.records().custom_pictures[picture].begin());
        host.records().receive(qvk::record_ref::custom_picture(picture));
        page->record_arrived(qvk::cmd::read_custom_picture, picture);
        // The random-colours button, found by its object name; both benchmarks click it.
        random_button = card.findChild<QPushButton*>(QStringLiteral("Button4"));
        // Showing the card and handling events once puts the first painting before the timed loop.
        card.show();
        QCoreApplication::processEvents();
    }
};

// Argument: screen scale in percent.
void random_fill_and_repaint(benchmark::State& state) {
    page_on_screen s(float(state.range(0)) / 100.0f);
    for (auto _ : state) {
        // The click fills and draws the key images and cells; repaint paints the card at once, and
        // processEvents handles whatever the click and paint posted.
        s.random_button->click();
        s.card.repaint();
        QCoreApplication::processEvents();
    }
    // The label gives the number of keys in the layout and of custom positions.
    state.SetLabel(std::to_string(qvk::layout::key_count(s.host.records().kb_layout.data())) + " keys, " +
                   std::to_string(qvk::custom_bkl::positions) + " positions");
}
// Runs at scale 1 (argument 100) and scale 2 (argument 200), in milliseconds.
BENCHMARK(random_fill_and_repaint)->Arg(100)->Arg(200)->ArgNames({"scale_pct"})->Unit(benchmark::kMillisecond);

// The fill and the drawing of the key images and matrix cells alone, without
// repainting the page.
void random_fill_only(benchmark::State& state) {
    page_on_screen s(1.0f);
    // Without repaint, the gap between this figure and random_fill_and_repaint at scale 1 is the
    // page's repaint.
    for (auto _ : state) s.random_button->click();
}
BENCHMARK(random_fill_only)->Unit(benchmark::kMillisecond);

} // namespace
