// Every transfer the tool makes, against a keyboard that fails in each way it
// can: it never answers, loses a chunk of a reply, sends a chunk twice, sends
// two chunks in the wrong order, is unplugged in the middle, or restarts
// into its bootloader in the middle. Whatever the fault, the window's busy
// state ends, the user is told what is due, the tool's copy of the record is
// either what it was or the keyboard's whole record (never part of one), and
// no record the keyboard has not sent goes back to it.

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <functional>
#include <optional>

#include "common/kb_layout.h"
#include "lighting/lighting_parts.h"
#include "link/link_kind.h"
#include "link/record_writes.h"
#include "maint/backup_file.h"
#include "maint/firmware_file.h"
#include "maint/firmware_page.h"
#include "maint/keyboard_jobs.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<uint8_t>;

// How long any case may keep the window busy: the reply and save-check
// time-outs below, twice, and room for a slow machine.
constexpr auto settle_bound = 8s;
constexpr int reply_timeout_ms = 150;

enum class fault { never_answer, drop_chunk, repeat_chunk, swap_chunks, unplug, restart_into_bootloader };

const char* name_of(fault f) {
    switch (f) {
    case fault::never_answer: return "never answers";
    case fault::drop_chunk: return "drops a chunk";
    case fault::repeat_chunk: return "sends a chunk twice";
    case fault::swap_chunks: return "sends chunks out of order";
    case fault::unplug: return "unplugged in the middle";
    case fault::restart_into_bootloader: return "restarts into the bootloader in the middle";
    }
    return "?";
}

bool is_reply_fault(fault f) { return f != fault::unplug && f != fault::restart_into_bootloader; }
bool is_chunk_fault(fault f) { return f == fault::drop_chunk || f == fault::repeat_chunk || f == fault::swap_chunks; }

enum class kind_of_transfer { initial_read, page_read, save, restore, firmware };

// One transfer: how it starts, the reply that a reply fault hits, the
// record the tool keeps of it and the report count at which a fault in the
// middle strikes.
struct transfer {
    const char* name;
    kind_of_transfer kind;
    uint8_t reply_command; // the reply it waits for (the read-back of a save)
    bool chunked_reply;
    record_ref record;
    size_t middle = 1; // the keyboard fails on this report of the transfer
    // Before the fault is set (the window is connected and has read): puts
    // the record in the state the transfer needs.
    std::function<void(Tmain_form&)> prepare;
    // Starts the transfer (the initial read: nothing, connecting does).
    std::function<void(Tmain_form&)> start;
    led::parts lighting_parts = 0; // a save of a part of the lighting record
    uint32_t keyboard_kind = kind_usb; // a firmware image may go to a bootloader
};

const QString no_answer = QString::fromUtf8("键盘没有回应，数据未能读取。请检查连接后再试。");
const QString broken = QString::fromUtf8("键盘发来的数据不完整，已丢弃，请重新读取。");
const QString read_silent = QString::fromUtf8("键盘没有回应连接后的读取，已断开连接。请检查键盘后重新连接。");
const QString not_saved = QString::fromUtf8("未保存");
const QString not_confirmed = QString::fromUtf8("键盘没有确认收到固件，更新没有完成。请检查连接后重新开始更新。");
const QString lighting_question =
    QString::fromUtf8("未能从键盘读取灯光配置，灯光相关的页面已锁定。是否现在重新读取灯光配置？");

bytes copy_of(Tmain_form& w, record_ref r) {
    const auto c = w.records().copy_of(r);
    return bytes(c.begin(), c.end());
}

// What the keyboard holds of a record.
bytes held_by(const sim::virtual_keyboard& kb, record_ref r) {
    return kb.record(read_command_of(r.kind), r.index);
}

void flip(Tmain_form& w, record_ref r, size_t at, uint8_t mask = 0x01) { w.records().copy_of(r)[at] ^= mask; }

void page_read(Tmain_form& w, uint8_t command, uint8_t sub) { EXPECT_EQ(w.send_command(command, sub, 0, 0, 1, true), 0); }

// Reads a record a page reads on its own, so that it may be saved.
void read_first(Tmain_form& w, uint8_t command, uint8_t sub, record_ref r) {
    page_read(w, command, sub);
    EXPECT_TRUE(wait_until([&] { return !w.is_busy() && w.records().sources.received(r); }));
}

std::function<void(Tmain_form&)> save_of(record_ref r) {
    return [r](Tmain_form& w) { w.save_records({r}); };
}

std::function<void(Tmain_form&)> save_part(led::parts part) {
    return [part](Tmain_form& w) { w.save_lighting(part); };
}

const record_ref lighting = record_ref::of(record_kind::lighting);

std::vector<transfer> transfers() {
    std::vector<transfer> t;
    // The keyboard fails on the request of that step.
    size_t step = 0;
    auto initial = [&](const char* name, uint8_t command, bool chunked, std::optional<record_ref> r) {
        t.push_back({name, kind_of_transfer::initial_read, command, chunked, r.value_or(lighting), ++step, {}, {}});
        if (!r) t.back().record = {record_kind::scan_params, 9999}; // none kept
    };
    initial("initial read: key-scan parameters", cmd::read_scan_params, false, record_ref::of(record_kind::scan_params));
    initial("initial read: Bluetooth support", cmd::read_ble_support, false, std::nullopt);
    initial("initial read: Bluetooth parameters", cmd::read_ble_params, true, record_ref::of(record_kind::ble_params));
    initial("initial read: key layout", cmd::read_layout, true, std::nullopt);
    initial("initial read: layer state", cmd::read_layer_state, false, record_ref::of(record_kind::layer_state));
    initial("initial read: function layer", cmd::read_flayer, true, record_ref::flayer(0));
    initial("initial read: trigger layer", cmd::read_tlayer, true, record_ref::tlayer(0));
    initial("initial read: lighting", cmd::read_lighting, true, lighting);
    initial("initial read: indicator actions", cmd::read_indicator_actions, false,
            record_ref::of(record_kind::indicator_actions));

    auto read = [&](const char* name, uint8_t command, uint8_t sub, bool chunked, record_ref r) {
        t.push_back({name, kind_of_transfer::page_read, command, chunked, r, 1, {},
                     [command, sub](Tmain_form& w) { page_read(w, command, sub); }});
    };
    read("read: function layer 2", cmd::read_flayer, 2, true, record_ref::flayer(2));
    read("read: trigger layer 3", cmd::read_tlayer, 3, true, record_ref::tlayer(3));
    read("read: macro group 7", cmd::read_macro, 7, true, record_ref::macro(7));
    read("read: custom picture 4", cmd::read_custom_picture, 4, true, record_ref::custom_picture(4));
    read("read: lighting again", cmd::read_lighting, 0, true, lighting);
    read("read: trigger mode", cmd::read_trigger_mode, 0, false, record_ref::of(record_kind::trigger_mode));

    auto save = [&](const char* name, uint8_t reply, bool chunked, record_ref r, size_t middle,
                    std::function<void(Tmain_form&)> prepare) {
        t.push_back({name, kind_of_transfer::save, reply, chunked, r, middle, std::move(prepare), save_of(r)});
    };
    save("save: function layer", cmd::read_flayer, true, record_ref::flayer(0), 10,
         [](Tmain_form& w) { flip(w, record_ref::flayer(0), 100); });
    save("save: trigger layer", cmd::read_tlayer, true, record_ref::tlayer(0), 10,
         [](Tmain_form& w) { flip(w, record_ref::tlayer(0), 40); });
    save("save: macro group", cmd::read_macro, true, record_ref::macro(3), 10, [](Tmain_form& w) {
        read_first(w, cmd::read_macro, 3, record_ref::macro(3));
        flip(w, record_ref::macro(3), 7);
    });
    save("save: custom picture", cmd::read_custom_picture, true, record_ref::custom_picture(1), 5, [](Tmain_form& w) {
        read_first(w, cmd::read_custom_picture, 1, record_ref::custom_picture(1));
        flip(w, record_ref::custom_picture(1), 30);
    });
    save("save: device settings (key scan)", cmd::read_scan_params, false, record_ref::of(record_kind::scan_params), 1,
         [](Tmain_form& w) { flip(w, record_ref::of(record_kind::scan_params), 2); });
    save("save: MAC table", cmd::read_ble_params, true, record_ref::of(record_kind::ble_params), 2,
         [](Tmain_form& w) { flip(w, record_ref::of(record_kind::ble_params), 20); });
    save("save: trigger mode", cmd::read_trigger_mode, false, record_ref::of(record_kind::trigger_mode), 1,
         [](Tmain_form& w) {
             read_first(w, cmd::read_trigger_mode, 0, record_ref::of(record_kind::trigger_mode));
             flip(w, record_ref::of(record_kind::trigger_mode), 1);
         });
    // Not read back: only the faults in the middle apply.
    save("save: layer state", 0, false, record_ref::of(record_kind::layer_state), 1,
         [](Tmain_form& w) { flip(w, record_ref::of(record_kind::layer_state), 1); });
    save("save: indicator actions", cmd::read_indicator_actions, false,
         record_ref::of(record_kind::indicator_actions), 1,
         [](Tmain_form& w) { flip(w, record_ref::of(record_kind::indicator_actions), 1); });
    auto lighting_save = [&](const char* name, led::parts part, size_t at, size_t middle, bool checked) {
        t.push_back({name, kind_of_transfer::save, checked ? cmd::read_lighting : uint8_t(0), checked, lighting,
                     middle, [at](Tmain_form& w) { flip(w, lighting, at, 0x02); }, save_part(part), part});
    };
    lighting_save("save: ambient group", led::part_ambient, led::off_ambient_groups + 2, 2, true);
    lighting_save("save: beads", led::part_beads, led::off_beads + 1, 2, true);
    lighting_save("save: indicator lights", led::part_indicators, led::off_indicators + 1, 1, true);
    lighting_save("save: custom groups", led::part_custom_groups, led::off_custom_groups + 1, 1, true);
    lighting_save("save: backlight values", led::part_backlight, led::off_red, 1, false);
    lighting_save("save: music gains", led::part_rhythm_gains, led::off_vu_gain, 1, false);

    t.push_back({"restore: a backup of two records", kind_of_transfer::restore, cmd::read_flayer, true,
                 record_ref::flayer(0), 10, {}, {}});
    // The keyboard answers the request to prepare with a status; the image
    // is some hundred reports, failed in the middle.
    t.push_back({"firmware image", kind_of_transfer::firmware, cmd::maintenance_status, false,
                 {record_kind::scan_params, 9999}, 40, {}, {}});
    // The bootloaders take the image at once and answer it with a status.
    for (const auto& [name, kind] : {std::pair{"firmware image to the USB bootloader", kind_usb_boot},
                                     std::pair{"firmware image to the receiver bootloader", kind_rf_boot}}) {
        t.push_back({name, kind_of_transfer::firmware, cmd::maintenance_status, false,
                     {record_kind::scan_params, 9999}, 40, {}, {}});
        t.back().keyboard_kind = kind;
    }
    return t;
}

void PrintTo(const transfer& t, std::ostream* os) { *os << t.name; }

class FaultTable : public window_test, public ::testing::WithParamInterface<transfer> {
protected:
    // A new keyboard and window, connected; read unless `read` is false.
    Tmain_form& fresh(bool read, uint32_t kind = kind_usb) {
        window_.reset();
        if (kb_) transport_->remove(kb_);
        dialogs_.messages.clear();
        dialogs_.answer_yes = false; // no write-back, no lighting read again, no restore offered
        dialogs_.save_answer = save_choice::discard;
        kb_ = add_keyboard(kind);
        kb_->set_restart_pause(20ms);
        // Records whose bytes differ from the tool's empty copy.
        for (const record_ref rec : {record_ref::flayer(0), record_ref::flayer(2), record_ref::tlayer(0),
                                     record_ref::tlayer(3), record_ref::macro(3), record_ref::macro(7),
                                     record_ref::custom_picture(1), record_ref::custom_picture(4),
                                     record_ref::of(record_kind::indicator_actions),
                                     record_ref::of(record_kind::trigger_mode)}) {
            bytes r = held_by(*kb_, rec);
            if (r.empty()) continue;
            for (size_t i = 0; i < r.size(); i += 7) r[i] ^= 0x21;
            kb_->set_record(read_command_of(rec.kind), rec.index, r);
        }
        Tmain_form& w = open_window();
        w.set_reply_timeout(reply_timeout_ms);
        w.set_save_check_timeout(reply_timeout_ms);
        w.set_job_reply_timeout(reply_timeout_ms);
        detect_and_probe();
        if (read && is_bootloader_kind(kind)) {
            EXPECT_FALSE(w.connect_device(0)); // a bootloader is not read
            EXPECT_TRUE(wait_until([&] { return !w.is_busy(); }));
        } else if (read) {
            EXPECT_FALSE(w.connect_device(0));
            EXPECT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
        }
        return w;
    }

    void strike(const transfer& t, fault f) {
        switch (f) {
        case fault::never_answer: kb_->never_answer(t.reply_command); break;
        case fault::drop_chunk: kb_->drop_chunk(t.reply_command, 1); break;
        case fault::repeat_chunk: kb_->repeat_chunk(t.reply_command, 1); break;
        case fault::swap_chunks: kb_->swap_chunks(t.reply_command); break;
        case fault::unplug: kb_->unplug_after(t.middle); break;
        case fault::restart_into_bootloader: kb_->restart_after(t.middle, kind_usb_boot); break;
        }
    }

    // The record commands of the writes the keyboard received.
    std::vector<record_ref> written_records() const {
        std::vector<record_ref> out;
        for (const auto& m : kb_->messages())
            if (auto r = record_written_by(m.command, m.sub)) out.push_back(*r);
        return out;
    }

    std::shared_ptr<sim::virtual_keyboard> kb_;
};

TEST_P(FaultTable, EndsTellsAndKeepsTheRecordWhole) {
    const transfer& t = GetParam();
    for (fault f : {fault::never_answer, fault::drop_chunk, fault::repeat_chunk, fault::swap_chunks, fault::unplug,
                    fault::restart_into_bootloader}) {
        // A reply fault needs a reply (and chunks, when it hits chunks).
        if (is_reply_fault(f) && t.reply_command == 0) continue;
        if (is_chunk_fault(f) && !t.chunked_reply) continue;
        // A bootloader has nothing else to restart into.
        if (f == fault::restart_into_bootloader && is_bootloader_kind(t.keyboard_kind)) continue;
        SCOPED_TRACE(std::string(t.name) + ", keyboard " + name_of(f));

        const bool initial = t.kind == kind_of_transfer::initial_read;
        // A connection the last case left standing is used again (faster);
        // the read after connecting and the firmware start afresh.
        const bool again = window_ && window_->active_link() && !initial && t.kind != kind_of_transfer::firmware &&
                           !window_->is_busy();
        Tmain_form& w = again ? *window_ : fresh(!initial, t.keyboard_kind);
        if (again) {
            kb_->clear_faults();
            dialogs_.answer_yes = false;
            if (t.record.index < 1000) w.records().revert(t.record); // the last case's unsaved edit
        }
        const bool keeps_record = t.record.index < 1000;
        if (t.prepare) t.prepare(w);
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        const bytes before = keeps_record ? copy_of(w, t.record) : bytes{};
        const bytes keyboard_had = keeps_record ? held_by(*kb_, t.record) : bytes{};
        std::optional<bool> restore_succeeded;
        kb_->clear_messages();
        dialogs_.messages.clear();
        strike(t, f);

        if (initial) {
            ASSERT_FALSE(w.connect_device(0));
        } else if (t.kind == kind_of_transfer::restore) {
            backup::contents c;
            c.keyboard = {"QVK Test", 0x0102, w.records().kb_layout[layout::off_columns],
                          w.records().kb_layout[layout::off_rows]};
            bytes layer = copy_of(w, record_ref::flayer(0));
            layer[200] ^= 0x04;
            c.records.push_back({record_ref::flayer(0), layer});
            c.records.push_back({record_ref::tlayer(0), copy_of(w, record_ref::tlayer(0))});
            ASSERT_TRUE(w.start_restore(c, {}, [&](const backup::restore_job& j) { restore_succeeded = j.succeeded(); }));
        } else if (t.kind == kind_of_transfer::firmware) {
            bytes payload(20000);
            for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7);
            const bytes file = t.keyboard_kind == kind_rf_boot ? firmware::make_receiver_file(payload, 0x0300)
                                                               : firmware::make_keyboard_file(payload, 0x0203);
            dialogs_.file_to_open = QString::fromStdString(folder_.file("fw.qvk"));
            QFile out(dialogs_.file_to_open);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
            out.close();
            w.action(QStringLiteral("device_manager"))->trigger();
            auto* choose = w.findChild<QPushButton*>(QStringLiteral("Button7"));
            auto* go = w.findChild<QPushButton*>(QStringLiteral("Button8"));
            ASSERT_TRUE(choose && go);
            choose->click();
            ASSERT_TRUE(go->isEnabled());
            auto* page = dynamic_cast<firmware_page*>(w.page(c_kb_mgr));
            ASSERT_NE(page, nullptr);
            page->set_confirmation_timeout(reply_timeout_ms);
            dialogs_.answer_yes = true; // "start the update?"
            dialogs_.messages.clear();
            go->click();
        } else {
            t.start(w);
        }

        // The window never stays busy.
        ASSERT_TRUE(wait_until(
            [&] {
                return !w.is_busy() && !w.is_task_busy() && !w.job_running() &&
                       (!w.active_link() || !initial || w.initial_read_finished());
            },
            settle_bound));
        QTest::qWait(reply_timeout_ms); // anything late has arrived
        if (w.active_link()) {
            EXPECT_FALSE(w.is_busy());
        }

        // The message that is due, once.
        const bool lost = !w.active_link();
        if (f == fault::unplug || f == fault::restart_into_bootloader) {
            EXPECT_TRUE(lost);
        } else if (t.kind == kind_of_transfer::initial_read) {
            // A reply lost once is asked for again; silence ends the connection.
            if (f == fault::never_answer) {
                EXPECT_TRUE(lost);
                EXPECT_EQ(dialogs_.messages, QStringList{read_silent});
            } else if (t.reply_command == cmd::read_lighting) {
                // A broken lighting record leaves the lighting pages locked
                // and offers to read it again.
                EXPECT_FALSE(lost);
                EXPECT_EQ(dialogs_.messages, QStringList{lighting_question});
                EXPECT_FALSE(w.records().sources.received(lighting));
            } else {
                EXPECT_FALSE(lost);
                EXPECT_TRUE(w.initial_read_finished());
                EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('|').toStdString();
            }
        } else if (t.kind == kind_of_transfer::page_read) {
            EXPECT_EQ(dialogs_.messages, QStringList{f == fault::never_answer ? no_answer : broken});
        } else if (t.kind == kind_of_transfer::save) {
            ASSERT_EQ(dialogs_.messages.size(), 1);
            EXPECT_TRUE(dialogs_.messages[0].contains(not_saved)) << dialogs_.messages[0].toStdString();
            EXPECT_TRUE(w.records().differs(t.record)); // still shown as unsaved
        }
        if (t.kind == kind_of_transfer::firmware && f == fault::never_answer) {
            // A keyboard is silent about getting ready, a bootloader about
            // having stored the image.
            const QString due = is_bootloader_kind(t.keyboard_kind) ? not_confirmed : no_answer;
            EXPECT_TRUE(wait_until([&] { return dialogs_.messages.contains(due); }));
            EXPECT_EQ(dialogs_.messages.count(due), 1) << dialogs_.messages.join('|').toStdString();
            // The update may be started again.
            auto* go = w.findChild<QPushButton*>(QStringLiteral("Button8"));
            EXPECT_TRUE(wait_until([&] { return go && go->isEnabled(); }));
        }
        if (t.kind == kind_of_transfer::restore) {
            ASSERT_TRUE(restore_succeeded.has_value());
            EXPECT_FALSE(*restore_succeeded);
        }

        // The tool's copy: as it was, or the keyboard's whole record.
        if (keeps_record) {
            const bytes after = copy_of(w, t.record);
            const bool whole = after == before || after == held_by(*kb_, t.record) || after == keyboard_had;
            EXPECT_TRUE(whole) << "the tool's copy is part old, part new";
        }

        // Nothing the keyboard has not sent went back to it: a read writes
        // nothing, a save and a restore only what they are about.
        for (const record_ref r : written_records()) {
            if (t.kind == kind_of_transfer::save) {
                EXPECT_EQ(r, t.record);
            } else if (t.kind == kind_of_transfer::restore) {
                EXPECT_TRUE(r == record_ref::flayer(0) || r == record_ref::tlayer(0));
            } else {
                ADD_FAILURE() << "a read wrote a record of kind " << int(r.kind);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTransfer, FaultTable, ::testing::ValuesIn(transfers()),
                         [](const ::testing::TestParamInfo<transfer>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

} // namespace
} // namespace qvk::testing
