// A file of the wrong kind tells the user which kind was expected and
// changes nothing: each loader of the tool's files against a text file and a
// file of another of the tool's kinds, and firmware made of random bytes,
// which is refused before any question about its version.

#include <QPushButton>
#include <random>

#include "maint/firmware_page.h"
#include "layers/flayer_mgr.h"
#include "layers/layer_strip.h"
#include "layers/tlayer_mgr.h"
#include "layers/tlayer_page.h"
#include "lighting_fixture.h"
#include "macros/macro_page.h"

namespace qvk::testing {
namespace {

std::string magic_file(uint32_t magic, size_t payload) {
    std::string f(4 + payload, '\x11');
    for (int i = 0; i < 4; ++i) f[size_t(i)] = char((magic >> (8 * i)) & 0xFF);
    return f;
}

using FileKinds = lighting_window;

TEST_F(FileKinds, AFileOfTheWrongKindNamesTheKindExpectedAndChangesNothing) {
    Tmain_form& w = open_board();
    const std::string text = "[Language]\r\n0=Keyboard list\r\n";
    const std::string function_layer = magic_file(0x23692752u, 1536);
    const std::string trigger_layer = magic_file(0x23692753u, 1520);
    const std::string macro_group = magic_file(0x23692754u, 2048);

    struct loader {
        const char* action;   // the page's menu action
        QString expected;     // the message naming the kind
        std::vector<std::string> wrong; // a text and the tool's other kinds
        std::function<QPushButton*()> load_button;
        std::function<std::vector<uint8_t>()> record;
    };
    const loader loaders[] = {
        {"fl_0", QString::fromUtf8("不是功能层文件 (.Fl_Cfg)"), {text, trigger_layer, macro_group},
         [&] { return flayer_strip(w)->button(layer_strip::btn_load); },
         [&] { return std::vector<uint8_t>(w.records().flayers[0].begin(), w.records().flayers[0].end()); }},
        {"tl_0", QString::fromUtf8("不是触发层文件 (.Tl_Cfg)"), {text, function_layer, macro_group},
         [&] { return dynamic_cast<tlayer_page*>(w.page(c_tlayer_edit))->strip()->button(layer_strip::btn_load); },
         [&] { return std::vector<uint8_t>(w.records().tlayers[0].begin(), w.records().tlayers[0].end()); }},
        {"macro_edit", QString::fromUtf8("不是宏文件 (.macro)"), {text, function_layer, trigger_layer},
         [&] { return dynamic_cast<macro_page*>(w.page(c_macro_edit))->frame()->load_file_button(); },
         [&] { return std::vector<uint8_t>(w.records().macros[0].begin(), w.records().macros[0].end()); }},
    };
    int n = 0;
    for (const loader& l : loaders) {
        SCOPED_TRACE(l.action);
        w.action(QString::fromLatin1(l.action))->trigger();
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        settle(30);
        const std::vector<uint8_t> before = l.record();
        for (const std::string& content : l.wrong) {
            dialogs_.messages.clear();
            dialogs_.file_to_open = QString::fromStdString(folder_.write("file" + std::to_string(n++), content));
            QTest::mouseClick(l.load_button(), Qt::LeftButton);
            EXPECT_EQ(dialogs_.messages, QStringList{l.expected}) << content.size() << " bytes";
            EXPECT_EQ(l.record(), before);
        }
    }
}

// Random bytes as firmware: "not a firmware file", and no question about
// an older version (the keyboard runs a newer one than any header says).
TEST_F(FileKinds, RandomBytesAsFirmwareAreNoFirmwareFileBeforeAnyVersionQuestion) {
    kb_ = add_keyboard(kind_usb, "QVK Test", 0xFFFF);
    Tmain_form& w = open_window();
    w.show();
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    w.action(QStringLiteral("device_manager"))->trigger();
    auto* page = dynamic_cast<firmware_page*>(w.page(c_kb_mgr));
    ASSERT_NE(page, nullptr);
    std::mt19937 random(23);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(size_t(100 + round * 37), '\0');
        for (char& c : bytes) c = char(random());
        dialogs_.messages.clear();
        dialogs_.last_caption.clear();
        dialogs_.file_to_open = QString::fromStdString(folder_.write("random" + std::to_string(round) + ".qvk", bytes));
        page->Button7Click();
        EXPECT_EQ(dialogs_.messages, QStringList{QString::fromUtf8("不是固件文件 (.qvk)")}) << "round " << round;
        EXPECT_TRUE(dialogs_.last_caption.isEmpty()) << "a question was asked";
        EXPECT_FALSE(page->start_button()->isEnabled());
    }
}

} // namespace
} // namespace qvk::testing
