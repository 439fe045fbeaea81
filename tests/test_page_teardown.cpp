// Every dialog a page opens, with the keyboard unplugged while it is open:
// the page must outlive its own code (the sanitizer sees any write into a
// freed page), the busy state must end and the page must be gone once the
// dialog has been answered and the loop has turned.
//
// Each row is one way of opening dialogs on a page. A first run with the
// keyboard left alone counts the dialogs the row opens; then, for each of
// them in turn, the row runs again on a fresh connection and the keyboard is
// unplugged while that dialog is up.

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <functional>

#include "maint/device_settings_page.h"
#include "maint/firmware_page.h"
#include "layers/flayer_page.h"
#include "layers/layer_strip.h"
#include "layers/tlayer_page.h"
#include "lighting/ambient_page.h"
#include "lighting/bead_page.h"
#include "lighting/custom_backlight_page.h"
#include "lighting/indicator_action_page.h"
#include "lighting/indicator_page.h"
#include "link/link_kind.h"
#include "macros/macro_page.h"
#include "macros/macro_step_model.h"
#include "maint/firmware_file.h"
#include "ui/colour_swatch.h"
#include "ui/key_picture.h"
#include "ui/toggle_switch.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<uint8_t>;

// Each run of a row gets its own window and keyboard from connect(), so a keyboard unplugged in
// one run never carries over into the next; the row lambdas reach the scripted dialogs and the
// fixture folder through the public members.
class PageTeardown : public window_test {
protected:
    // A fresh window connected to a fresh virtual keyboard, idle after its read.
    Tmain_form& connect(uint32_t kind) {
        // The old window goes first, before its keyboard leaves the transport and before the
        // dialog script is reset, so no earlier window is still alive when the new keyboard
        // appears.
        window_.reset();
        if (kb_) transport_->remove(kb_);
        // Dialog text recorded in an earlier run is dropped, so only this run's dialogs show in
        // messages.
        dialogs_.messages.clear();
        dialogs_.answer_yes = true;
        // Clearing the hook means no hook from an earlier run fires on this window's dialogs; the
        // hooks in the test capture locals by reference.
        dialogs_.on_dialog = nullptr;
        // Every modal dialog is accepted at once, so the row's code returns from each dialog it
        // opens.
        dialogs_.answer_modal = [](QDialog&) { return int(QDialog::Accepted); };
        kb_ = add_keyboard(kind);
        Tmain_form& w = open_window();
        detect_and_probe();
        // The test expects connect_device(0) to return false when the connection starts.
        EXPECT_FALSE(w.connect_device(0));
        EXPECT_TRUE(wait_until([&] {
            // Only keyboard kinds have an initial read to wait for; any other kind is ready once
            // the window is no longer busy.
            return !w.is_busy() && (!is_keyboard_kind(kind) || w.initial_read_finished());
        }));
        if (is_keyboard_kind(kind)) {
            // For keyboard kinds the battery read comes after the initial read, so the wait goes
            // on until the keyboard has received it.
            EXPECT_TRUE(wait_until([&] { return !kb_->messages_of(cmd::read_battery).empty(); }));
        }
        // A second idle wait covers the battery request, so the returned window is idle when the
        // row starts.
        EXPECT_TRUE(wait_until([&] { return !w.is_busy(); }));
        return w;
    }

public:
    // Public so the row lambdas, which get a PageTeardown&, can script the dialogs.
    scripted_dialogs& dialogs() { return dialogs_; }
    // Writes data as raw bytes into the fixture folder and returns the path that folder_.write
    // gives back, for use as a file to open.
    std::string write_file(const std::string& name, const bytes& data) {
        return folder_.write(name, std::string(data.begin(), data.end()));
    }

protected:
    // The current virtual keyboard; connect() removes it from the transport before adding the next
    // one.
    std::shared_ptr<sim::virtual_keyboard> kb_;
};

template <class Page>
Page* page_on(Tmain_form& w, int card) {
    // Null when the card has no page or its page is of another type, so each row's lambdas turn a
    // missing page into a no-op.
    return dynamic_cast<Page*>(w.page(card));
}

// The predicate never holds, so the call only runs until its timeout t, letting queued events and
// dialogs play out.
void settle(std::chrono::milliseconds t = 60ms) { wait_until([] { return false; }, t); }

struct row {
    const char* name;
    uint32_t kind;
    const char* action; // the menu entry that opens the page
    // The card the test waits for after the action, checks for after the dialog, and expects gone
    // once the link is lost.
    int card;
    std::function<void(Tmain_form&, PageTeardown&)> prepare; // before the dialog count starts
    // Opens the dialogs being counted and, in the second pass, the dialog the keyboard is
    // unplugged under.
    std::function<void(Tmain_form&)> trigger;
};

bytes firmware_pattern(size_t n) {
    bytes b(n);
    // Gives varied bytes without a file: i = 0 gives 3, i = 36 gives 255, and i = 37 gives 262,
    // which wraps to 6.
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

void layer_event(Tmain_form& w, int event) {
    // Forwards the event to the strip entry at 0, 0 of the function-layer page, if that page is
    // open.
    if (auto* p = page_on<flayer_page>(w, c_flayer_edit)) p->layer_strip_event(0, 0, event);
}

void tlayer_event(Tmain_form& w, int event) {
    if (auto* p = page_on<tlayer_page>(w, c_tlayer_edit)) p->layer_strip_event(0, 0, event);
}

void double_click_step(Tmain_form& w, int row) {
    auto* p = page_on<macro_page>(w, c_macro_edit);
    if (!p) return;
    QTableView* list = p->frame()->step_list();
    // The centre of the action-column cell of the given step is where both clicks land.
    const QRect r = list->visualRect(p->frame()->steps()->index(row, macro_step_model::col_action));
    // A single click comes before the double click, so the row is selected when the double click
    // arrives.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

std::vector<row> rows(const std::string& folder) {
    // No row writes this name, so loading it fails and the page reports the failure.
    const std::string missing = folder + "/missing.file";
    const bytes older_firmware = firmware::make_keyboard_file(firmware_pattern(300), 0x0101);
    // Rows using this prepare mark the window task-busy before the trigger, so the action is
    // refused with a dialog instead of running.
    auto busy = [](Tmain_form& w, PageTeardown&) { w.set_task_busy(true); };
    // The scripted open dialog returns this path when the page asks for a file.
    auto to_open = [missing](Tmain_form&, PageTeardown& t) { t.dialogs().file_to_open = QString::fromStdString(missing); };
    auto to_save = [folder](Tmain_form&, PageTeardown& t) {
        t.dialogs().file_to_save = QString::fromStdString(folder + "/saved.file");
    };
    auto nothing = [](Tmain_form&, PageTeardown&) {};
    return {
        {"function layer: clear", kind_usb, "fl_0", c_flayer_edit, nothing,
         [](Tmain_form& w) { layer_event(w, ev_flayer_clear); }},
        {"function layer: load a file that is not there", kind_usb, "fl_0", c_flayer_edit, to_open,
         [](Tmain_form& w) { layer_event(w, ev_flayer_load); }},
        {"function layer: save as", kind_usb, "fl_0", c_flayer_edit, to_save,
         [](Tmain_form& w) { layer_event(w, ev_flayer_save_as); }},
        {"function layer: save refused", kind_usb, "fl_0", c_flayer_edit, busy,
         [](Tmain_form& w) { layer_event(w, ev_flayer_save); }},
        {"function layer: tile click refused", kind_usb, "fl_0", c_flayer_edit, busy,
         [](Tmain_form& w) {
             // A tile event at 3, 1 while task-busy; the row expects the refusal to open a dialog.
             if (auto* p = page_on<flayer_page>(w, c_flayer_edit)) p->layer_strip_event(3, 1, ev_tile);
         }},
        {"function layer: key picker", kind_usb, "fl_0", c_flayer_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<flayer_page>(w, c_flayer_edit);
             // The editor may not exist yet, and the row then opens nothing; the first pass flags
             // that with its count check.
             if (!p || !p->editor()) return;
             // The A key: column 1 of the home row.
             if (key_picture* k = p->editor()->picture_at(1, 3))
                 QTest::mouseClick(k, Qt::LeftButton, Qt::NoModifier, QPoint(k->width() / 2, k->height() * 3 / 4));
         }},
        {"trigger layer: clear", kind_usb, "tl_0", c_tlayer_edit, nothing,
         [](Tmain_form& w) { tlayer_event(w, ev_tlayer_clear); }},
        {"trigger layer: load a file that is not there", kind_usb, "tl_0", c_tlayer_edit, to_open,
         [](Tmain_form& w) { tlayer_event(w, ev_tlayer_load); }},
        {"trigger layer: save refused", kind_usb, "tl_0", c_tlayer_edit, busy,
         [](Tmain_form& w) { tlayer_event(w, ev_tlayer_save); }},
        {"macro: load a file that is not there", kind_usb, "macro_edit", c_macro_edit, to_open,
         [](Tmain_form& w) {
             if (auto* p = page_on<macro_page>(w, c_macro_edit)) p->load_group_file();
         }},
        {"macro: step picker", kind_usb, "macro_edit", c_macro_edit, nothing,
         [](Tmain_form& w) { double_click_step(w, 1); }},
        {"macro: text dialog", kind_usb, "macro_edit", c_macro_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<macro_page>(w, c_macro_edit);
             if (!p) return;
             // insert_text runs with the first step selected.
             p->frame()->step_list()->selectRow(0);
             p->insert_text();
         }},
        {"macro: save refused", kind_usb, "macro_edit", c_macro_edit, busy,
         [](Tmain_form& w) {
             if (auto* p = page_on<macro_page>(w, c_macro_edit)) p->save_group();
         }},
        {"custom backlight: swatch colour", kind_usb, "led_custom_bkl", c_bkl_custom_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<Tled_custom_editer_frame>(w, c_bkl_custom_edit);
             // Right-clicking the first palette swatch is how this row opens the colour dialog.
             if (p && p->palette()->swatch(0))
                 QTest::mouseClick(p->palette()->swatch(0), Qt::RightButton);
         }},
        {"ambient: group switch refused", kind_usb, "led_ws_lig", c_bkl_ws_edit, busy,
         [](Tmain_form& w) {
             // Choosing group 1 while task-busy is the refused action.
             if (auto* p = page_on<Tled_bkl_ws_edit_frame>(w, c_bkl_ws_edit)) p->icon_group_select_choose(1);
         }},
        {"ambient: swatch colour", kind_usb, "led_ws_lig", c_bkl_ws_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<Tled_bkl_ws_edit_frame>(w, c_bkl_ws_edit);
             if (p && p->swatch(0)) QTest::mouseClick(p->swatch(0), Qt::LeftButton);
         }},
        {"ambient: save refused", kind_usb, "led_ws_lig", c_bkl_ws_edit, busy,
         [](Tmain_form& w) {
             if (auto* p = page_on<Tled_bkl_ws_edit_frame>(w, c_bkl_ws_edit)) p->Button1Click();
         }},
        {"beads: save refused", kind_usb, "led_user_led_edit", c_bkl_user_led_edit, busy,
         [](Tmain_form& w) {
             if (auto* p = page_on<Tbkl_user_led_editer>(w, c_bkl_user_led_edit)) p->Button1Click();
         }},
        {"indicator lights: swatch colour", kind_usb, "led_indicator_edit", c_bkl_indicator_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<Tbkl_indicator_edit_frame>(w, c_bkl_indicator_edit);
             if (p) QTest::mouseClick(p->swatch(), Qt::LeftButton);
         }},
        {"indicator lights: ambient light picker", kind_usb, "led_indicator_edit", c_bkl_indicator_edit, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<Tbkl_indicator_edit_frame>(w, c_bkl_indicator_edit);
             if (p) QTest::mouseClick(p->ambient_button(), Qt::LeftButton);
         }},
        {"indicator lights: save refused", kind_usb, "led_indicator_edit", c_bkl_indicator_edit, busy,
         [](Tmain_form& w) {
             auto* p = page_on<Tbkl_indicator_edit_frame>(w, c_bkl_indicator_edit);
             if (p) QTest::mouseClick(p->save_button(), Qt::LeftButton);
         }},
        {"indicator actions: picker", kind_usb, "indicator_action_edit", c_indicator_edit,
         [](Tmain_form& w, PageTeardown&) {
             auto* p = page_on<Tindicator_action_edit_frame>(w, c_indicator_edit);
             // Clicked only when unchecked, so the switch is on whatever state the page opened in
             // before the panel is clicked.
             if (p && !p->trigger_switch()->isChecked()) QTest::mouseClick(p->trigger_switch(), Qt::LeftButton);
         },
         [](Tmain_form& w) {
             auto* p = page_on<Tindicator_action_edit_frame>(w, c_indicator_edit);
             // The panel is cast to QWidget because QTest::mouseClick takes a widget.
             if (p) QTest::mouseClick(static_cast<QWidget*>(p->panel(0)), Qt::LeftButton);
         }},
        {"device settings: name too short", kind_usb, "device_config", c_device_config, nothing,
         [](Tmain_form& w) {
             auto* p = page_on<device_settings_page>(w, c_device_config);
             if (!p) return;
             // An empty name box makes name_apply take its too-short path.
             p->name_box()->clear();
             p->name_apply();
         }},
        {"device settings: MAC dialog", kind_usb, "device_config", c_device_config, nothing,
         [](Tmain_form& w) {
             if (auto* p = page_on<device_settings_page>(w, c_device_config)) p->mac_double_click(0);
         }},
        {"device settings: Bluetooth sleep refused", kind_usb, "device_config", c_device_config, busy,
         [](Tmain_form& w) {
             if (auto* p = page_on<device_settings_page>(w, c_device_config)) p->ble_sleep_apply();
         }},
        {"device settings: Bluetooth slot question", kind_ble, "device_config", c_device_config, nothing,
         [](Tmain_form& w) {
             if (auto* p = page_on<device_settings_page>(w, c_device_config)) p->ble_slot_apply();
         }},
        {"firmware: a file that is not there", kind_usb, "device_manager", c_kb_mgr, to_open,
         [](Tmain_form& w) {
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button7Click();
         }},
        {"firmware: an older file", kind_usb, "device_manager", c_kb_mgr,
         [older_firmware](Tmain_form&, PageTeardown& t) {
             // The older file is written into the fixture folder and given to the scripted open
             // dialog.
             t.dialogs().file_to_open = QString::fromStdString(t.write_file("older.qvk", older_firmware));
         },
         [](Tmain_form& w) {
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button7Click();
         }},
        {"firmware: start refused", kind_usb, "device_manager", c_kb_mgr,
         [older_firmware](Tmain_form& w, PageTeardown& t) {
             t.dialogs().file_to_open = QString::fromStdString(t.write_file("older.qvk", older_firmware));
             // The file is loaded during prepare, before on_dialog is set, so its dialogs are
             // neither counted nor unplugged under.
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button7Click();
             // Drops the text of the dialogs the load opened.
             t.dialogs().messages.clear();
             // Only now is the window task-busy, so the load above ran and the start is refused.
             w.set_task_busy(true);
         },
         [](Tmain_form& w) {
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button8Click();
         }},
        {"firmware: switch to the bootloader refused", kind_usb, "device_manager", c_kb_mgr, busy,
         [](Tmain_form& w) {
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button9Click();
         }},
        {"firmware: factory defaults", kind_usb_boot, "device_manager", c_kb_mgr, nothing,
         [](Tmain_form& w) {
             // This row connects a kind_usb_boot device.
             if (auto* p = page_on<firmware_page>(w, c_kb_mgr)) p->Button11Click();
         }},
    };
}

} // namespace

TEST_F(PageTeardown, LinkLostUnderEveryDialogOfEveryPage) {
    // Rows are built from the fixture folder, so the missing, saved and older files all sit inside
    // it.
    for (const row& r : rows(folder_.path())) {
        SCOPED_TRACE(r.name);
        // How many dialogs the row opens with the keyboard left plugged in.
        int opened = 0;
        {
            Tmain_form& w = connect(r.kind);
            w.action(QString::fromLatin1(r.action))->trigger();
            // ASSERT returns from the test body, so a page that never opens stops every remaining
            // row too.
            ASSERT_TRUE(wait_until([&] { return w.page(r.card) && !w.is_busy(); })) << "page did not open";
            r.prepare(w, *this);
            // The hook is set only around trigger and settle, so dialogs from opening the page or
            // from prepare are not counted.
            dialogs_.on_dialog = [&] { ++opened; };
            r.trigger(w);
            settle();
            dialogs_.on_dialog = nullptr;
            EXPECT_GT(opened, 0) << "the row opened no dialog";
        }
        // For example, a row that opened 2 dialogs runs twice more, unplugging under the first
        // dialog and then under the second.
        for (int n = 1; n <= opened; ++n) {
            SCOPED_TRACE("unplugged under dialog " + std::to_string(n));
            Tmain_form& w = connect(r.kind);
            w.action(QString::fromLatin1(r.action))->trigger();
            ASSERT_TRUE(wait_until([&] { return w.page(r.card) && !w.is_busy(); }));
            r.prepare(w, *this);
            int seen = 0;
            bool lost = false;
            dialogs_.on_dialog = [&] {
                // Dialogs before the nth only count; the keyboard is pulled while the nth is still
                // open.
                if (++seen != n) return;
                kb_->unplug();
                // The wait runs inside the hook, with the dialog open, so the link is gone before
                // the dialog returns to the page.
                lost = wait_until([&] { return w.active_link() == nullptr; });
                // The page waits for its dialog to return.
                EXPECT_NE(w.page(r.card), nullptr);
            };
            r.trigger(w);
            settle();
            dialogs_.on_dialog = nullptr;
            // Once the link is gone, the remaining checks apply only when the nth dialog was
            // reached.
            if (seen < n) continue; // this path opens fewer dialogs once the link is gone
            EXPECT_TRUE(lost);
            // After the dialog is answered and the loop has turned, the page must be destroyed;
            // the sanitizer reports any write into it.
            EXPECT_TRUE(wait_until([&] { return w.page(r.card) == nullptr; })) << "the page stayed";
            EXPECT_FALSE(w.is_busy());
            EXPECT_FALSE(w.is_task_busy());
            EXPECT_FALSE(w.teardown_pending());
            // Losing the link leaves the window on the device list.
            EXPECT_EQ(w.current_card(), c_device_list);
            // The keyboard is found and connected again once it is back.
            kb_->plug();
            // Up to 10 seconds for the detector to list exactly one device of the row's kind, with
            // a name, no probe link and no busy task.
            EXPECT_TRUE(wait_until([&] { return w.detector() && w.detector()->count() == 1 &&
                                          w.detector()->kind_of(0) == r.kind && !w.probe_link() &&
                                          !w.device_name(0).isEmpty() && !w.is_task_busy(); }, 10s));
            EXPECT_FALSE(w.connect_device(0));
            // The same readiness as connect(), showing that the window reconnects normally.
            EXPECT_TRUE(wait_until([&] { return !w.is_busy() && (!is_keyboard_kind(r.kind) || w.initial_read_finished()); }));
        }
    }
}

} // namespace qvk::testing
