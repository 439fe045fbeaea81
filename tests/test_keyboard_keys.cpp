// Enter opens a focused menu entry, Escape closes the tool's own dialogs as
// Cancel: real key events on the real window and dialogs.

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <array>

#include "maint/dev_cfg_modify_ble_mac_addr.h"
#include "app/nav_menu.h"
#include "functions/func_sel.h"
#include "lighting/user_led_select.h"
#include "link/keyboard_records.h"
#include "macros/macro_str_edit.h"
#include "maint/device_settings.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using MenuKeys = window_test;

TEST_F(MenuKeys, EnterAndReturnOpenAFocusedEntry) {
    // Both keys get the same check. Each pass opens its own window and ends with window_.reset(),
    // which drops that window. Without the reset, the next pass would begin on the driver page the
    // first press opened, not on the device list that the assertion below expects.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        Tmain_form& w = open_window();
        w.show();
        ASSERT_EQ(w.current_card(), c_device_list);
        QToolButton* entry = w.findChild<nav_menu*>()->button_for(w.action("drive_config"));
        ASSERT_NE(entry, nullptr);
        entry->setFocus();
        // Key_Enter is the keypad's key, so it is sent with KeypadModifier as a keypad press would
        // be; Return goes without modifiers.
        QTest::keyClick(entry, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(w.current_card(), c_driver_cfg);
        window_.reset();
    }
}

TEST_F(MenuKeys, EnterFoldsAFocusedCategory) {
    Tmain_form& w = open_window();
    w.show();
    auto* menu = w.findChild<nav_menu*>();
    auto* header = menu->findChild<QToolButton*>(QStringLiteral("nav_category_0"));
    ASSERT_NE(header, nullptr);
    // The check compares against the starting state rather than a fixed value, so it holds whether
    // category 0 starts folded or unfolded: one press must flip it and a second must flip it back.
    const bool was = menu->category_expanded(0);
    header->setFocus();
    QTest::keyClick(header, Qt::Key_Return);
    EXPECT_NE(menu->category_expanded(0), was);
    QTest::keyClick(header, Qt::Key_Return);
    EXPECT_EQ(menu->category_expanded(0), was);
}

// Shows the dialog, presses Escape on `target` (a control inside it) and
// tells whether the dialog closed as Cancel.
bool escape_cancels(QDialog& d, QWidget* target) {
    d.show();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    // Hiding alone is not enough: result() must also be Rejected, so a dialog that Escape accepted
    // would fail here.
    return !d.isVisible() && d.result() == QDialog::Rejected;
}

using DialogKeys = window_test;

TEST_F(DialogKeys, MacAddressDialogClosesOnEscapeAndConfirmsOnEnter) {
    Tmain_form& w = open_window();
    std::array<uint8_t, 17> entry{};
    // The entry starts as 17 zero bytes and a copy is kept, so the Escape pass can be checked to
    // leave every byte and the changed flag untouched.
    const std::array<uint8_t, 17> before = entry;
    bool changed = false;
    {
        Tdev_cfg_modify_mac_addr d(w, 1, false, entry, changed, &w);
        EXPECT_TRUE(escape_cancels(d, d.byte_edit(0)));
    }
    EXPECT_EQ(entry, before);
    EXPECT_FALSE(changed);

    Tdev_cfg_modify_mac_addr d(w, 1, false, entry, changed, &w);
    d.show();
    d.byte_edit(0)->setFocus();
    // Selecting all first makes the typed "A" replace the byte's text, so Return confirms 0x0A at
    // the own-address offset.
    d.byte_edit(0)->selectAll();
    QTest::keyClicks(d.byte_edit(0), "A");
    QTest::keyClick(d.byte_edit(0), Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(entry[settings::ble::off_own_mac], 0x0A);
    EXPECT_TRUE(changed);
}

TEST_F(DialogKeys, PickersAndTextDialogCloseOnEscape) {
    Tmain_form& w = open_window();
    keyboard_records rec;
    {
        func_code code{};
        Tfunc_sel::params p;
        p.convert = &w.texts();
        p.code = code.data();
        p.dialogs = &dialogs_;
        Tfunc_sel d(p, &w);
        d.show();
        // When the picker has given no widget focus, Escape goes to the dialog itself.
        QWidget* target = d.focusWidget() ? d.focusWidget() : &d;
        EXPECT_TRUE(escape_cancels(d, target)) << "function picker";
    }
    {
        Tuser_led_select d(rec.kb_layout.data(), rec.lighting.data(), 0,
                           [](uint32_t, const char* t) { return QString::fromUtf8(t); }, &w);
        EXPECT_TRUE(escape_cancels(d, d.list())) << "ambient light picker";
    }
    {
        macro_steps result;
        Tmacro_str_edit d(result, 0, w.texts(), dialogs_, 1.0f, &w);
        EXPECT_TRUE(escape_cancels(d, d.findChild<QPlainTextEdit*>())) << "text to macro";
        // Cancelling must leave the macro result with no steps.
        EXPECT_EQ(result.count, 0u);
    }
}

} // namespace
} // namespace qvk::testing
