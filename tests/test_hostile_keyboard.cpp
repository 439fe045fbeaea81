// The real window against a hostile keyboard: replies framed as they should
// be but full of random bytes, chunked replies announcing absurd totals,
// replies nobody asked for, floods of reports and of maintenance statuses
// (over Bluetooth too), and a keyboard that stalls in the middle of a reply.
// The window connects, every page is opened, and the window keeps running,
// keeps answering its event loop, never shows two messages at once, does not
// grow while the keyboard goes on, and still sees the keyboard unplugged.

#include <QApplication>
#include <malloc.h>
#include <QDialog>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of live bytes (declared here: GCC ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "link/link_kind.h"
#include "loop_watch.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using namespace std::chrono_literals;
using hostile = sim::virtual_keyboard::hostile;

const char* const every_page[] = {
    "device_config",  "fl_0",       "fl_3",        "tl_0",           "tl_5",
    "music_spectrum", "led_bkl_lig", "led_custom_bkl", "led_ws_lig", "led_indicator_edit",
    "indicator_action_edit", "led_user_led_edit", "macro_edit", "device_manager", "drive_config", "device_list",
};

// Resident memory of this process in bytes.
long resident_bytes() {
    long pages_total = 0, pages_resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages_total, &pages_resident) != 2) pages_resident = 0;
        std::fclose(f);
    }
    return pages_resident * sysconf(_SC_PAGESIZE);
}

// Bytes the process has allocated and not freed. Under AddressSanitizer,
// freed blocks wait in its quarantine and still count in the resident
// memory, so its own count of live bytes is asked instead.
long live_heap_bytes() {
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes());
#else
    return long(mallinfo2().uordblks);
#endif
}

struct hostile_case {
    const char* name;
    hostile mode;
    uint32_t kind;
};

// The longest the event loop may pause. The tool aims at 100 ms; the bound
// leaves room for sanitizers on a shared machine and still catches a window
// that stops answering for stretches.
constexpr qint64 pause_bound_ms = 500;
// How long the keyboard goes on after every page has been opened.
constexpr auto siege = 3s;

class HostileKeyboard : public window_test, public ::testing::WithParamInterface<hostile_case> {};

TEST_P(HostileKeyboard, TheWindowKeepsRunningAnsweringAndSmall) {
    const hostile_case& c = GetParam();
    auto kb = add_keyboard(c.kind);
    kb->set_report_interval(std::chrono::microseconds(250));
    kb->set_stall(1500ms);
    dialogs_.answer_yes = false;
    dialogs_.save_answer = save_choice::discard;
    dialogs_.answer_modal = [](QDialog&) { return int(QDialog::Rejected); };
    // A message "on screen" lets the window's events go on under it, as a
    // real message box does; a second one opening meanwhile is counted.
    int open_messages = 0, most_open = 0;
    dialogs_.while_shown = [&] {
        most_open = std::max(most_open, ++open_messages);
        QTest::qWait(5);
        --open_messages;
    };

    Tmain_form& w = open_window();
    w.set_reply_timeout(300);
    w.set_save_check_timeout(300);
    w.set_job_reply_timeout(300);
    kb->set_hostile(c.mode, 26);
    detect_and_probe();
    loop_watch whole_run;
    ASSERT_FALSE(w.connect_device(0));
    // The read ends, one way or another.
    ASSERT_TRUE(wait_until([&] { return !w.active_link() || (w.initial_read_finished() && !w.is_busy() && !w.pages_waiting()); }, 20s));
    const bool read_survived = w.active_link() != nullptr;
    if (!read_survived) {
        // The lies ended the connection: the pages then meet the keyboard
        // lying only once they are open.
        kb->clear_faults();
        ASSERT_TRUE(wait_until([&] { return kb->plugged(); }));
        w.set_task_busy(false);
        detect_and_probe();
        ASSERT_FALSE(w.connect_device(0));
        ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }, 20s));
        kb->set_hostile(c.mode, 26);
    }

    for (const char* page : every_page) {
        SCOPED_TRACE(page);
        QAction* a = w.action(QString::fromLatin1(page));
        ASSERT_TRUE(a);
        a->trigger();
        QTest::qWait(30);
        wait_until([&] { return !w.is_busy(); }, 3s);
    }

    // The keyboard goes on; the window neither stops answering nor grows.
    QTest::qWait(200);
    const auto widgets_before = QApplication::allWidgets().size();
    const auto windows_before = QApplication::topLevelWidgets().size();
    const long memory_before = resident_bytes();
    const long heap_before = live_heap_bytes();
    // First the keyboard alone, the window left on a page; then pages are
    // opened again while it goes on.
    if (QAction* a = w.action(QStringLiteral("fl_0"))) a->trigger();
    loop_watch alone_watch;
    QTest::qWait(int(std::chrono::milliseconds(siege).count() / 2));
    const qint64 alone_pause = alone_watch.longest_pause_ms();
    const int alone_ticks = alone_watch.ticks();
    loop_watch siege_watch;
    const auto end = std::chrono::steady_clock::now() + siege / 2;
    size_t round = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (QAction* a = w.action(QString::fromLatin1(every_page[round++ % std::size(every_page)]))) a->trigger();
        QTest::qWait(50);
    }
    const long memory_after = resident_bytes();
    const long heap_after = live_heap_bytes();
    EXPECT_LE(QApplication::allWidgets().size(), widgets_before + 50);
    EXPECT_LE(QApplication::topLevelWidgets().size(), windows_before + 2);
    EXPECT_LT(heap_after - heap_before, 8L << 20) << "the heap grew by " << (heap_after - heap_before);
    EXPECT_LT(memory_after - memory_before, 128L << 20) << "resident memory grew by " << (memory_after - memory_before);
    EXPECT_GT(alone_ticks, 30);
    EXPECT_LE(alone_pause, pause_bound_ms);
    EXPECT_GT(siege_watch.ticks(), 30);
    EXPECT_LE(siege_watch.longest_pause_ms(), pause_bound_ms);
    EXPECT_LE(most_open, 1) << "messages stacked";
    std::cout << "[ hostile  ] " << c.name << (read_survived ? "" : " (the read after connecting ended the connection)")
              << ": longest event-loop pause " << whole_run.longest_pause_ms()
              << " ms over the whole run, " << alone_pause << " ms with the keyboard alone going on, "
              << siege_watch.longest_pause_ms() << " ms while pages were opened meanwhile; "
              << kb->flood_count() << " reports sent unasked, " << dialogs_.messages.size() << " messages, heap "
              << (heap_after - heap_before) / 1024 << " KiB, resident " << (memory_after - memory_before) / 1024
              << " KiB" << std::endl;

    // The unplug is seen at once, and the window still closes.
    kb->unplug();
    EXPECT_TRUE(wait_until([&] { return !w.active_link(); }, 2s));
    kb->clear_faults();
    w.close();
    EXPECT_TRUE(wait_until([&] { return !w.isVisible(); }, 2s));
}

INSTANTIATE_TEST_SUITE_P(
    EveryMode, HostileKeyboard,
    ::testing::Values(hostile_case{"RandomContents", hostile::random_contents, kind_usb},
                      hostile_case{"AbsurdTotals", hostile::absurd_totals, kind_usb},
                      hostile_case{"UnaskedReplies", hostile::unasked_replies, kind_usb},
                      hostile_case{"ReportFlood", hostile::report_flood, kind_usb},
                      hostile_case{"ReportFloodOverBluetooth", hostile::report_flood, kind_ble},
                      hostile_case{"StatusFloodOverBluetooth", hostile::status_flood, kind_ble},
                      hostile_case{"StallMidReply", hostile::stall_mid_reply, kind_usb}),
    [](const ::testing::TestParamInfo<hostile_case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qvk::testing
