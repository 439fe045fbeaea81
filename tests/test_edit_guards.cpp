// Every way an edit could be lost asks first (Save all / Discard / Cancel)
// against a virtual keyboard; edits of a link that was lost are offered back
// to the same keyboard when it connects again, and never to another one.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include "app/device_list.h"
#include "lighting/led_state.h"
#include "link/link_kind.h"
#include "window_fixture.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// Caption of the write-back offer; tests compare dialogs_.last_caption against it to see whether
// the offer was shown.
const QString write_back_caption = QString::fromUtf8("写回修改");

// Because ASSERT_NE returns only from this helper, a missing picture fails the test without any
// click.
void double_click(QLabel* picture) {
    ASSERT_NE(picture, nullptr);
    QTest::mouseDClick(picture, Qt::LeftButton);
}

class EditGuard : public window_test {
protected:
    // Two keyboards found, the first connected and read.
    Tmain_form& connect_first() {
        // Both keyboards report firmware 0x0102, so they differ only by name; the wait below lets
        // edits start from the bytes kb_ holds.
        kb_ = add_keyboard(kind_usb, "QVK A", 0x0102);
        other_ = add_keyboard(kind_usb, "QVK B", 0x0102);
        Tmain_form& w = open_window();
        detect_and_probe();
        // These tests take a false return from connect_device as a started connection.
        EXPECT_FALSE(w.connect_device(0));
        EXPECT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
        return w;
    }
    // Changes a key of the function layer the read brought; returns the
    // edited layer's bytes.
    bytes edit_layer(Tmain_form& w) {
        // The loop picks the last function layer the read received, so the edited layer has a copy
        // on the keyboard to compare with.
        for (unsigned i = 0; i < record_size::flayer_count; ++i)
            if (w.records().sources.received(record_ref::flayer(i))) layer_ = i;
        auto& l = w.records().flayers[layer_];
        // XOR with 0x5A always changes the byte; for example, 0x00 becomes 0x5A.
        l[10] = uint8_t(l[10] ^ 0x5A);
        return {l.begin(), l.end()};
    }
    // This reads the virtual keyboard's own copy, separate from the window's records.
    bytes keyboard_layer() const { return kb_->record(cmd::read_flayer, layer_); }
    QString layer_name() const { return QString::fromUtf8("功能层") + QString::number(layer_); }

    std::shared_ptr<sim::virtual_keyboard> kb_;
    std::shared_ptr<sim::virtual_keyboard> other_;
    unsigned layer_ = 0;
};

// ---------------------------------------------------------------- every way asks

struct losing_way {
    const char* name;
    std::function<void(Tmain_form&)> act;
};

// Each entry is one action that would end the connection or the window. The skin index moves by
// one modulo the count, so it picks a different skin whenever there are at least two.
const losing_way losing_ways[] = {
    {"DoubleClickOnTheConnectedEntry", [](Tmain_form& w) { double_click(w.device_list().picture(0)); }},
    {"RefreshList", [](Tmain_form& w) { w.BitBtn1Click(); }},
    {"DoubleClickOnAnotherKeyboard", [](Tmain_form& w) { double_click(w.device_list().picture(1)); }},
    {"SkinChangeThatReconnects",
     [](Tmain_form& w) { w.skin_combo()->setCurrentIndex((w.skin_combo()->currentIndex() + 1) % w.skin_combo()->count()); }},
    {"CloseButton", [](Tmain_form& w) { w.close(); }},
    {"ExitFromTheTray", [](Tmain_form& w) { w.quit_from_tray(); }},
};

class EveryWay : public EditGuard, public ::testing::WithParamInterface<size_t> {};

// With Cancel as the answer, each way must ask exactly once, name the edited layer, and leave the
// link, selection, edit, differs flag and skin as they were, with nothing written.
TEST_P(EveryWay, AsksOnceListingTheEditAndCancelKeepsEditAndConnection) {
    const losing_way& way = losing_ways[GetParam()];
    Tmain_form& w = connect_first();
    const int skin = w.skin_combo()->currentIndex();
    const bytes edited = edit_layer(w);
    hidconnect* link = w.active_link();
    dialogs_.save_answer = save_choice::cancel;

    way.act(w);
    QCoreApplication::processEvents();

    ASSERT_EQ(dialogs_.save_questions.size(), 1) << way.name;
    EXPECT_TRUE(dialogs_.save_questions[0].contains(layer_name())) << dialogs_.save_questions[0].toStdString();
    EXPECT_EQ(w.active_link(), link) << way.name;
    EXPECT_EQ(w.current_index(), 0u);
    EXPECT_FALSE(w.closing()) << way.name;
    EXPECT_TRUE(same_bytes(w.records().flayers[layer_], edited)) << way.name;
    EXPECT_TRUE(w.records().differs(record_ref::flayer(layer_))) << way.name;
    EXPECT_EQ(w.skin_combo()->currentIndex(), skin) << way.name;
    EXPECT_TRUE(kb_->messages_of(cmd::write_flayer).empty());
    // Nothing happens later either: no reconnection drops the edit.
    wait_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(w.active_link(), link) << way.name;
    EXPECT_TRUE(same_bytes(w.records().flayers[layer_], edited)) << way.name;
}

// Each instance is named after its way, so a failure names the action that lost the edit.
INSTANTIATE_TEST_SUITE_P(Ways, EveryWay, ::testing::Range<size_t>(0, std::size(losing_ways)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return losing_ways[i.param].name; });

// With no edits, a refresh drops the link at once without asking.
TEST_F(EditGuard, NothingUnsavedAsksNothing) {
    Tmain_form& w = connect_first();
    w.BitBtn1Click();
    EXPECT_TRUE(dialogs_.save_questions.isEmpty());
    EXPECT_EQ(w.active_link(), nullptr);
}

TEST_F(EditGuard, CloseToTrayOnlyHidesAndDoesNotAsk) {
    kb_ = add_keyboard(kind_usb);
    Tmain_form& w = open_window(false, 1);
    detect_and_probe();
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    // Checking close-to-tray makes close only hide the window, so the link and the edit stay and
    // no question comes.
    w.close_to_tray_box()->click();
    ASSERT_TRUE(w.minimise_on_close());
    edit_layer(w);
    w.show();
    w.close();
    EXPECT_TRUE(dialogs_.save_questions.isEmpty());
    EXPECT_TRUE(w.in_tray());
    EXPECT_NE(w.active_link(), nullptr);
}

// ---------------------------------------------------------------- discard and save all

TEST_F(EditGuard, DiscardRevertsToWhatTheKeyboardHoldsAndGoesOn) {
    // Discard reloads the layer from the keyboard's bytes before the connect goes on, and nothing
    // is written.
    Tmain_form& w = connect_first();
    const bytes before = keyboard_layer();
    edit_layer(w);
    dialogs_.save_answer = save_choice::discard;

    double_click(w.device_list().picture(0));

    EXPECT_EQ(dialogs_.save_questions.size(), 1);
    EXPECT_EQ(w.active_link(), nullptr);
    EXPECT_TRUE(same_bytes(w.records().flayers[layer_], before));
    EXPECT_TRUE(kb_->messages_of(cmd::write_flayer).empty());
}

TEST_F(EditGuard, SaveAllWritesEveryEditedRecordAndOnlyTheLightingPartsThatDifferThenGoesOn) {
    Tmain_form& w = connect_first();
    const bytes layer = edit_layer(w);
    ASSERT_TRUE(w.records().sources.received(record_ref::of(record_kind::lighting)));
    auto& led = w.records().lighting;
    // Group 2 starts at off_ambient_groups + 2 * ambient_group_size, so this changes one byte
    // inside the third ambient group.
    led[led::off_ambient_groups + 2 * led::ambient_group_size + 3] ^= 0x11;
    led[led::off_beads + 7] ^= 0x04;
    const bytes lighting(led.begin(), led.end());
    dialogs_.save_answer = save_choice::save_all;

    w.BitBtn1Click();

    ASSERT_EQ(dialogs_.save_questions.size(), 1);
    EXPECT_TRUE(dialogs_.save_questions[0].contains(QString::fromUtf8("灯光设置")));
    EXPECT_EQ(w.active_link(), nullptr); // the refresh went on
    EXPECT_EQ(keyboard_layer(), layer);
    EXPECT_EQ(kb_->record(cmd::read_lighting), lighting);
    const auto ambient = kb_->messages_of(cmd::write_ambient_group);
    // Only ambient group 2 and the beads differ, so exactly one group write with sub 2 and one
    // bead write are expected, with none for indicators or custom backlight.
    ASSERT_EQ(ambient.size(), 1u);
    EXPECT_EQ(ambient[0].sub, 2u);
    EXPECT_EQ(kb_->messages_of(cmd::write_beads).size(), 1u);
    EXPECT_TRUE(kb_->messages_of(cmd::write_indicator_lights).empty());
    EXPECT_TRUE(kb_->messages_of(cmd::custom_bkl_settings).empty());
    EXPECT_TRUE(other_->messages_of(cmd::write_flayer).empty());
}

TEST_F(EditGuard, SaveAllBeforeConnectingAnotherKeyboardWritesToTheFirstOnly) {
    Tmain_form& w = connect_first();
    const bytes layer = edit_layer(w);
    dialogs_.save_answer = save_choice::save_all;

    // Save all writes to kb_ first; only then does the connection move to index 1, and other_
    // never receives the layer.
    double_click(w.device_list().picture(1));

    EXPECT_EQ(keyboard_layer(), layer);
    EXPECT_TRUE(wait_until([&] { return w.active_link() && w.current_index() == 1u; }));
    EXPECT_TRUE(other_->messages_of(cmd::write_flayer).empty());
}

// ---------------------------------------------------------------- a lost link

struct return_case {
    const char* name;
    // Firmware version kb_ reports when it is plugged back.
    uint16_t version_on_return;
    bool answer_yes;
    // Whether the write-back offer is expected to appear.
    bool offered;
    // Whether the keyboard is expected to end up holding the edited layer.
    bool written;
};

class LostLink : public EditGuard, public ::testing::WithParamInterface<return_case> {};

TEST_P(LostLink, EditsAreOfferedBackOnlyToTheSameKeyboard) {
    const return_case& c = GetParam();
    Tmain_form& w = connect_first();
    const bytes before = keyboard_layer();
    const bytes edited = edit_layer(w);
    // Unplugging other_ first leaves kb_ alone, so after it returns the detector counts one
    // keyboard and index 0 is kb_.
    other_->unplug();

    kb_->unplug();
    ASSERT_TRUE(wait_until([&] { return w.active_link() == nullptr && !w.teardown_pending(); }));
    EXPECT_TRUE(dialogs_.save_questions.isEmpty()); // losing the link cannot ask
    // A different version here (0x0103) makes the returning device count as another keyboard, so
    // no offer is made and the edits stay held.
    kb_->set_firmware_version(c.version_on_return);
    kb_->plug();
    ASSERT_TRUE(wait_until([&] { return w.detector() && w.detector()->count() == 1 && !w.probe_link() &&
                                        !w.is_task_busy(); }));
    dialogs_.answer_yes = c.answer_yes;
    ASSERT_FALSE(w.connect_device(0));
    ASSERT_TRUE(wait_until([&] { return w.initial_read_finished() && !w.is_busy() && !w.pages_waiting(); }));
    // The wait is long only when an offer is expected; otherwise 300 ms is enough to show that
    // none comes.
    wait_until([&] { return dialogs_.last_caption == write_back_caption; }, std::chrono::milliseconds(c.offered ? 5000 : 300));
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));

    EXPECT_EQ(dialogs_.last_caption == write_back_caption, c.offered) << c.name;
    if (c.offered) {
        ASSERT_FALSE(dialogs_.messages.isEmpty());
        EXPECT_TRUE(dialogs_.messages.last().contains(layer_name()));
    }
    // When the offer is declined or not made, the keyboard keeps its old layer and the records
    // match it again.
    EXPECT_EQ(keyboard_layer(), c.written ? edited : before) << c.name;
    if (!c.written) {
        EXPECT_FALSE(w.records().differs(record_ref::flayer(layer_))) << c.name;
    }
    // Edits not offered wait for their own keyboard.
    EXPECT_EQ(w.edits_of_lost_links().has("QVK A", 0x0102), !c.offered) << c.name;
    EXPECT_TRUE(same_bytes(w.records().flayers[layer_], c.written ? edited : before)) << c.name;
}

// The three cases are: same keyboard with the offer accepted, same keyboard with it declined, and
// a changed firmware version.
INSTANTIATE_TEST_SUITE_P(
    Returns, LostLink,
    ::testing::Values(return_case{"SameKeyboardYes", 0x0102, true, true, true},
                      return_case{"SameKeyboardNo", 0x0102, false, true, false},
                      return_case{"OtherFirmwareVersion", 0x0103, true, false, false}),
    [](const ::testing::TestParamInfo<return_case>& i) { return std::string(i.param.name); });

} // namespace
} // namespace qvk::testing
