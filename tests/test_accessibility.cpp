// What a screen reader finds in the window: every drawn control on every
// page of a connected keyboard has a name, its role and its value, in
// English and in Chinese; its items (strip cells) are children with names
// and states; changes of value, state and name are announced; a value bar
// takes a value set by the screen reader as a mouse would set it; every
// control a user can reach with Tab has a name, its own or its label's.

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <memory>
#include <set>

#include "app/busy_indicator.h"
#include "app/ui_batt_disp.h"
#include "functions/func_code.h"
#include "functions/func_sel.h"
#include "functions/func_sel_widgets.h"
#include "layers/layer_tile.h"
#include "lighting/backlight_page.h"
#include "lighting/custom_backlight_page.h"
#include "lighting_fixture.h"
#include "ui/choice_grid.h"
#include "ui/click_panel.h"
#include "ui/colour_swatch.h"
#include "ui/control_names.h"
#include "ui/drawn_accessible.h"
#include "ui/drawn_cursor.h"
#include "ui/key_picture.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"
#include "ui/value_bar.h"

namespace qvk::testing {
namespace {

// What the window told screen readers.
struct heard {
    // Qt's events use child -1 when they are about the object itself, which is why was_heard
    // defaults to -1.
    QAccessible::Event type;
    QObject* object;
    int child;
    // value is filled only for ValueChanged events and changed only for StateChanged events; for
    // other events both keep their defaults.
    QVariant value;
    QAccessible::State changed;
};
// Filled by listen; SetUp, TearDown and each test's step clear it, so was_heard sees only what was
// announced after the clear.
std::vector<heard> events_heard;

void listen(QAccessibleEvent* e) {
    // The data is copied out of the event at once rather than keeping the event pointer.
    heard h{e->type(), e->object(), e->child(), {}, {}};
    if (e->type() == QAccessible::ValueChanged) h.value = static_cast<QAccessibleValueChangeEvent*>(e)->value();
    if (e->type() == QAccessible::StateChanged) h.changed = static_cast<QAccessibleStateChangeEvent*>(e)->changedStates();
    events_heard.push_back(h);
}

// Type, object and child must all match: was_heard(StateChanged, strip, 4) counts only an
// announcement about cell 4, not one about the strip itself.
bool was_heard(QAccessible::Event type, const QObject* o, int child = -1) {
    return std::any_of(events_heard.begin(), events_heard.end(),
                       [&](const heard& h) { return h.type == type && h.object == o && h.child == child; });
}

// Code points 0x2E80..0x9FFF cover the CJK radicals through the unified ideographs; "速度" lies in
// this range.
bool has_cjk(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() >= 0x2E80 && c.unicode() <= 0x9FFF; });
}

// Outermost first, skipping ancestors with no object name: an object "b" inside an unnamed widget
// inside "w" gives "w/b". Used only to make failure messages findable.
QString where(const QObject* o) {
    QStringList path;
    for (; o; o = o->parent())
        if (!o->objectName().isEmpty()) path.prepend(o->objectName());
    return path.join(QLatin1Char('/'));
}

// Can be null; callers that go on to use the interface assert on it first.
QAccessibleInterface* iface(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

// The drawn controls of a type under root (they are told apart by their
// C++ type, not by Qt's meta-object).
template <class T>
std::vector<T*> shown(QWidget* root) {
    // Uses dynamic_cast, so subclasses of T count as well; hidden widgets are left out.
    std::vector<T*> out;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible()) out.push_back(t);
    return out;
}

class Accessibility : public lighting_window {
protected:
    // A shown picker of w that edits `code`.
    std::unique_ptr<Tfunc_sel> open_picker(Tmain_form& w, func_code& code) {
        // The picker writes into code's own storage, so a test reads the chosen function from code
        // after the picker closes.
        Tfunc_sel::params p;
        p.convert = &w.texts();
        p.code = code.data();
        p.dialogs = &dialogs_;
        // Parented to w, but owned by the returned pointer, which deletes it.
        auto picker = std::make_unique<Tfunc_sel>(p, &w);
        picker->show();
        return picker;
    }
    void SetUp() override {
        lighting_window::SetUp();
        // Copies the language files into the fixture's folder; choose_language asserts that the
        // named language is then offered.
        copy_language_files(folder_, QStringLiteral(QVK_RESOURCES "/Language/"));
        // The offscreen display has no screen reader: the test hears what
        // the tool announces.
        listen_to_announcements(listen);
        // Cleared after listening starts, so nothing announced while the window was set up counts.
        events_heard.clear();
    }
    void TearDown() override {
        lighting_window::TearDown();
        listen_to_announcements(nullptr);
        events_heard.clear();
    }
    // findText gives -1 for an unknown name, which leaves the combo without a current text, so the
    // assertion fails.
    void choose_language(Tmain_form& w, const char* name) {
        QComboBox* c = w.language_combo();
        c->setCurrentIndex(c->findText(QString::fromLatin1(name)));
        ASSERT_EQ(c->currentText(), QString::fromLatin1(name));
    }
    // Shows every page of the keyboard in turn and checks it as it shows.
    void on_every_page(Tmain_form& w, const std::function<void(const QString& page)>& check) {
        // After each navigation action the check runs only once the window is no longer busy and
        // has settled; the action's name is passed on for failure traces.
        for (int i = 0; i < nav_action_count; ++i) {
            w.action(QString::fromLatin1(nav_actions[i].name))->trigger();
            wait_until([&] { return !w.is_busy(); });
            settle(30);
            check(QString::fromLatin1(nav_actions[i].name));
        }
    }
};

// ---------------------------------------------------------------- every drawn control

// The kinds of drawn controls and the role each has.
struct drawn_kind {
    // Shown in traces and in the seen set; is decides membership, and role is the role the screen
    // reader must get.
    const char* name;
    std::function<bool(const QWidget*)> is;
    QAccessible::Role role;
};

const std::vector<drawn_kind>& drawn_kinds() {
    // Built once. A widget is checked against every kind that matches it; key pictures split into
    // plain keys and grid positions by grid_position(), and the battery is found by object name
    // rather than by type.
    static const std::vector<drawn_kind> kinds{
        {"key", [](const QWidget* w) { auto* k = dynamic_cast<const key_picture*>(w); return k && !k->grid_position(); },
         QAccessible::Button},
        {"grid position",
         [](const QWidget* w) { auto* k = dynamic_cast<const key_picture*>(w); return k && k->grid_position(); },
         QAccessible::Cell},
        {"layer tile", [](const QWidget* w) { return dynamic_cast<const layer_tile*>(w) != nullptr; }, QAccessible::CheckBox},
        {"selector strip", [](const QWidget* w) { return dynamic_cast<const selector_strip*>(w) != nullptr; },
         QAccessible::List},
        {"colour swatch", [](const QWidget* w) { return dynamic_cast<const colour_swatch*>(w) != nullptr; },
         QAccessible::Button},
        {"colour palette", [](const QWidget* w) { return dynamic_cast<const colour_palette*>(w) != nullptr; },
         QAccessible::Grouping},
        {"value bar", [](const QWidget* w) { return dynamic_cast<const value_bar*>(w) != nullptr; }, QAccessible::Slider},
        {"toggle switch", [](const QWidget* w) { return dynamic_cast<const toggle_switch*>(w) != nullptr; },
         QAccessible::CheckBox},
        {"click panel", [](const QWidget* w) { return dynamic_cast<const click_panel*>(w) != nullptr; },
         QAccessible::Button},
        {"activity indicator", [](const QWidget* w) { return dynamic_cast<const busy_indicator*>(w) != nullptr; },
         QAccessible::Animation},
        {"battery", [](const QWidget* w) { return w->objectName() == QLatin1String("battery_image"); },
         QAccessible::ProgressBar},
        {"on-screen keyboard", [](const QWidget* w) { return dynamic_cast<const keyboard_widget*>(w) != nullptr; },
         QAccessible::Grouping},
        {"button list",
         [](const QWidget* w) {
             // An on-screen keyboard also passes the choice_grid cast, so it is excluded here to
             // count only as its own kind.
             return dynamic_cast<const choice_grid*>(w) != nullptr && dynamic_cast<const keyboard_widget*>(w) == nullptr;
         },
         QAccessible::List},
    };
    return kinds;
}

// Checks every drawn control shown in `root`: its role, a name in the
// language shown, and what its kind tells besides; notes the kinds seen.
void check_drawn_controls(QWidget* root, bool english, std::set<std::string>& seen) {
    // Every visible descendant is tried against all kinds, so each check below runs for every
    // shown control of its type.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        for (const drawn_kind& k : drawn_kinds()) {
            if (!k.is(w)) continue;
            seen.insert(k.name);
            SCOPED_TRACE(std::string(k.name) + " " + where(w).toStdString());
            QAccessibleInterface* i = iface(w);
            // ASSERT leaves this function at the first control without an interface, so the
            // remaining controls are not checked.
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->role(), k.role);
            const QString name = i->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty());
            // Only English names are checked for Chinese characters; in Chinese, only a non-empty
            // name is required.
            if (english) {
                EXPECT_FALSE(has_cjk(name)) << name.toStdString();
            }
            // The reported value must equal the bar's, lie within the reported range, and the
            // spoken value must be the bar's own text.
            if (auto* bar = dynamic_cast<value_bar*>(w)) {
                auto* v = i->valueInterface();
                ASSERT_NE(v, nullptr);
                EXPECT_EQ(v->currentValue().toInt(), bar->value());
                EXPECT_EQ(i->text(QAccessible::Value), bar->text());
                EXPECT_LE(v->minimumValue().toInt(), bar->value());
                EXPECT_GE(v->maximumValue().toInt(), bar->value());
            }
            if (auto* sw = dynamic_cast<toggle_switch*>(w)) {
                EXPECT_TRUE(i->state().checkable);
                EXPECT_EQ(bool(i->state().checked), sw->isChecked());
            }
            // States 1 and 2 (on, and the default layer) both count as checked; only 0 does not.
            if (auto* t = dynamic_cast<layer_tile*>(w)) {
                EXPECT_EQ(bool(i->state().checked), t->state() != 0);
            }
            if (auto* s = dynamic_cast<colour_swatch*>(w)) {
                EXPECT_TRUE(name.contains(colour_words(s->colour())));
            }
            if (auto* kp = dynamic_cast<key_picture*>(w); kp && kp->shown_colour()) {
                EXPECT_TRUE(name.contains(colour_words(*kp->shown_colour())));
            }
            // An on-screen keyboard passes this cast too, so its keys are checked here as well.
            if (auto* g = dynamic_cast<choice_grid*>(w)) {
                // Every key or entry is a button named by its whole caption.
                ASSERT_EQ(i->childCount(), g->count());
                for (int c = 0; c < g->count(); ++c) {
                    QAccessibleInterface* item = i->child(c);
                    ASSERT_NE(item, nullptr);
                    EXPECT_EQ(item->role(), QAccessible::Button);
                    EXPECT_EQ(item->text(QAccessible::Name), g->item_text(c));
                    EXPECT_FALSE(g->item_text(c).trimmed().isEmpty()) << g->at(c).name.toStdString();
                }
            }
            // A cell's name only has to start with the item's text, because marks such as ",
            // unsaved changes" may follow. selected() may match no cell, and then no cell may
            // report selected.
            if (auto* s = dynamic_cast<selector_strip*>(w)) {
                ASSERT_EQ(i->childCount(), s->cell_count());
                for (int c = 0; c < s->cell_count(); ++c) {
                    QAccessibleInterface* cell = i->child(c);
                    ASSERT_NE(cell, nullptr);
                    EXPECT_EQ(cell->role(), QAccessible::ListItem);
                    EXPECT_EQ(cell->parent(), i);
                    EXPECT_EQ(i->indexOfChild(cell), c);
                    EXPECT_TRUE(cell->text(QAccessible::Name).startsWith(s->item_text(c)));
                    EXPECT_EQ(bool(cell->state().selected), c == s->selected());
                }
            }
        }
    }
}

TEST_F(Accessibility, EveryDrawnControlHasANameItsRoleAndItsValueInEveryLanguage) {
    Tmain_form& w = open_board();
    // The whole walk is repeated per language, each with a fresh set of seen kinds.
    for (const char* language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        choose_language(w, language);
        const bool english = std::string(language) == "English";
        std::set<std::string> seen;
        on_every_page(w, [&](const QString& page) {
            SCOPED_TRACE(page.toStdString());
            check_drawn_controls(&w, english, seen);
        });
        // The picker's on-screen keyboard.
        func_code code{};
        // The picker lives until the end of this statement, so it is checked while shown and
        // deleted right after.
        check_drawn_controls(open_picker(w, code).get(), english, seen);
        // Every kind must appear at least once per language, on some page or in the picker;
        // otherwise its checks would have passed without running.
        for (const drawn_kind& k : drawn_kinds()) EXPECT_TRUE(seen.count(k.name)) << k.name << " was never shown";
    }
}

// ---------------------------------------------------------------- what each kind tells

TEST_F(Accessibility, AKeySaysItsIdAndBothFunctionsAndAPositionItsPlaceAndColour) {
    Tmain_form& w = open_board();
    choose_language(w, "English");
    w.action(QStringLiteral("fl_0"))->trigger();
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    key_picture* key = nullptr;
    // Keeps the last key picture that has both texts, not the first.
    for (key_picture* k : shown<key_picture>(&w))
        if (!k->upper_text().isEmpty() && !k->lower_text().isEmpty()) key = k;
    ASSERT_NE(key, nullptr);
    QAccessibleInterface* i = iface(key);
    // For example, key 5 with texts "A" and "B" must be named "Key 5: released A, pressed B".
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Key %1: released %2, pressed %3")
                                              .arg(QString::number(key->key_id()), key->upper_text(), key->lower_text()));
    EXPECT_EQ(i->text(QAccessible::Description), key->toolTip());

    w.action(QStringLiteral("led_custom_bkl"))->trigger();
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    auto* page = dynamic_cast<Tled_custom_editer_frame*>(w.page(c_bkl_custom_edit));
    ASSERT_NE(page, nullptr);
    // cell_at takes a zero-based column and then row: (2, 1) is spoken as "Column 3, row 2".
    key_picture* cell = page->cell_at(2, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->shown_colour());
    EXPECT_EQ(iface(cell)->text(QAccessible::Name),
              QStringLiteral("Column 3, row 2: ") + colour_words(*cell->shown_colour()));
    // A swatch says its place in the palette and its colour.
    colour_swatch* s = page->palette()->swatch(1);
    // Swatch index 1 is spoken as colour 2 of the palette's count.
    EXPECT_EQ(iface(s)->text(QAccessible::Name), QStringLiteral("Colour 2 of %1: %2")
                                                     .arg(page->palette()->count())
                                                     .arg(colour_words(s->colour())));
    // Cleared so that only set_colour's announcement can satisfy was_heard.
    events_heard.clear();
    s->set_colour(0x12AB34);
    // The colour words end with the colour's hex form, so the new name ends in "#12AB34".
    EXPECT_TRUE(iface(s)->text(QAccessible::Name).endsWith(QStringLiteral("#12AB34")));
    EXPECT_TRUE(was_heard(QAccessible::NameChanged, s));
}

TEST_F(Accessibility, ALayerTileSaysItsLayerAndWhetherItIsOnOrTheDefault) {
    Tmain_form& w = open_board();
    choose_language(w, "English");
    w.action(QStringLiteral("fl_0"))->trigger();
    ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
    const std::vector<layer_tile*> tiles = shown<layer_tile>(&w);
    ASSERT_FALSE(tiles.empty());
    const QString words[] = {QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("default layer")};
    for (layer_tile* t : tiles) {
        SCOPED_TRACE(t->layer());
        QAccessibleInterface* i = iface(t);
        // The state indexes words, so it must be 0, 1 or 2 before words[t->state()] is read.
        ASSERT_GE(t->state(), 0);
        ASSERT_LE(t->state(), 2);
        EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Layer %1, %2").arg(t->layer()).arg(words[t->state()]));
        EXPECT_TRUE(i->state().checkable);
    }
    // A tile that changes says so.
    layer_tile* t = tiles.back();
    const int was = t->state();
    events_heard.clear();
    // Switches 0 to 1 and any other state to 0: a default-layer tile (2) becomes off, so it must
    // no longer be checked and its name must end in "off".
    t->set_state(was == 0 ? 1 : 0, t->toolTip());
    EXPECT_EQ(bool(iface(t)->state().checked), was == 0);
    EXPECT_TRUE(iface(t)->text(QAccessible::Name).endsWith(was == 0 ? words[1] : words[0]));
    EXPECT_TRUE(was_heard(QAccessible::StateChanged, t));
    EXPECT_TRUE(was_heard(QAccessible::NameChanged, t));
    // The unsaved mark is appended after the state words.
    t->set_unsaved(true);
    EXPECT_TRUE(iface(t)->text(QAccessible::Name).endsWith(QStringLiteral(", unsaved changes")));
}

// A value set through the screen reader reaches the keyboard as one set
// with the mouse does; the bar's value follows and is announced.
TEST_F(Accessibility, AValueBarTakesAValueFromTheScreenReader) {
    Tmain_form& w = open_board();
    w.action(QStringLiteral("led_bkl_lig"))->trigger();
    auto* page = dynamic_cast<Tled_bkl_edit_frame*>(w.page(c_bkl_lig_edit));
    ASSERT_NE(page, nullptr);
    settle();
    struct wanted {
        int bar, value;
        uint8_t command;
    };
    // Each case gives a bar index, the value to set and the command the keyboard must then receive
    // with that value.
    for (const wanted& c : {wanted{1, 37, cmd::bkl_red}, wanted{3, 100, cmd::bkl_blue}, wanted{2, 0, cmd::bkl_green},
                            wanted{0, 200, cmd::bkl_driver_current}}) {
        SCOPED_TRACE(c.bar);
        value_bar* bar = page->brightness_bar(c.bar);
        QAccessibleValueInterface* v = iface(bar)->valueInterface();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->currentValue().toInt(), bar->value());
        // Both logs are cleared per bar, so the checks see only this set.
        kb_->clear_messages();
        events_heard.clear();
        const int before = bar->value();
        v->setCurrentValue(c.value);
        EXPECT_EQ(bar->value(), c.value);
        EXPECT_EQ(v->currentValue().toInt(), c.value);
        // The command is required even when the value was already the one set.
        ASSERT_TRUE(wait_messages(w, 1));
        EXPECT_EQ(short_commands(kb_->messages()), (std::vector<taken>{{c.command, unsigned(c.value), 0}}));
        const auto heard_value = std::find_if(events_heard.begin(), events_heard.end(), [&](const heard& h) {
            return h.type == QAccessible::ValueChanged && h.object == bar;
        });
        // Only an unchanged value excuses a missing announcement; otherwise the first ValueChanged
        // event for this bar must carry the new value.
        if (before == c.value) continue; // nothing changed to announce
        ASSERT_NE(heard_value, events_heard.end());
        EXPECT_EQ(heard_value->value.toInt(), c.value);
    }
    // The speed bar follows the effect's range.
    value_bar* speed = page->speed_bar();
    QAccessibleValueInterface* v = iface(speed)->valueInterface();
    // The range is compared only while the speed bar is active.
    if (speed->active()) {
        EXPECT_EQ(v->minimumValue().toInt(), speed->minimum());
        EXPECT_EQ(v->maximumValue().toInt(), speed->maximum());
        EXPECT_EQ(v->currentValue().toInt(), speed->value());
    }
}

TEST_F(Accessibility, StripCellsAreItemsThatSayWhetherTheyAreChosenAndPressLikeAClick) {
    Tmain_form& w = open_board();
    choose_language(w, "English");
    w.action(QStringLiteral("led_bkl_lig"))->trigger();
    auto* page = dynamic_cast<Tled_bkl_edit_frame*>(w.page(c_bkl_lig_edit));
    ASSERT_NE(page, nullptr);
    settle();
    selector_strip* strip = page->effect_strip();
    QAccessibleInterface* i = iface(strip);
    // More than four cells, so cells 3 and 4 both exist.
    ASSERT_GT(i->childCount(), 4);
    const int before = strip->selected();
    // Cell 4, or cell 3 when 4 is already chosen, so the press always changes the selection.
    const int target = before == 4 ? 3 : 4;
    QAccessibleInterface* cell = i->child(target);
    EXPECT_FALSE(cell->state().selected);
    // Hit-testing at a cell's centre must find that same cell.
    EXPECT_EQ(i->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
    kb_->clear_messages();
    events_heard.clear();
    ASSERT_NE(cell->actionInterface(), nullptr);
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(wait_messages(w, 1));
    // Pressing the cell sends the effect command with the cell's index, as a click does.
    EXPECT_EQ(short_commands(kb_->messages()).front(), (taken{cmd::bkl_effect, unsigned(target), 0}));
    EXPECT_EQ(strip->selected(), target);
    EXPECT_TRUE(cell->state().selected);
    EXPECT_TRUE(was_heard(QAccessible::StateChanged, strip, target));
    // selected() is negative when no cell was chosen; then no previous cell has to lose its state.
    if (before >= 0) {
        EXPECT_FALSE(i->child(before)->state().selected);
        EXPECT_TRUE(was_heard(QAccessible::StateChanged, strip, before));
    }
    // A cell marked as edited says so.
    strip->set_cell_marked(target, true);
    EXPECT_EQ(cell->text(QAccessible::Name), strip->item_text(target) + QStringLiteral(", unsaved changes"));
    EXPECT_TRUE(was_heard(QAccessible::NameChanged, strip, target));

    // The switch is a check box that follows the switch.
    toggle_switch* sw = page->master();
    QAccessibleInterface* s = iface(sw);
    const bool on = sw->isChecked();
    // The toggle action flips the switch, and the checked state the screen reader reads follows
    // it.
    s->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(sw->isChecked(), !on);
    EXPECT_EQ(bool(s->state().checked), !on);
}

TEST_F(Accessibility, APickerKeyIsAButtonThatIsFollowedByTheCursorAndChoosesItsUsageWhenPressed) {
    Tmain_form& w = open_board();
    choose_language(w, "English");
    func_code code{};
    const std::unique_ptr<Tfunc_sel> shown = open_picker(w, code);
    Tfunc_sel& picker = *shown;
    auto* keys = picker.findChild<keyboard_widget*>(QStringLiteral("keyboard"));
    ASSERT_NE(keys, nullptr);
    QAccessibleInterface* i = iface(keys);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("On-screen keyboard"));
    const int a = keys->index_of(QStringLiteral("key_04"));
    QAccessibleInterface* key = i->child(a);
    ASSERT_NE(key, nullptr);
    // key_04 carries HID usage 0x04, the A key, and is named by its caption "A".
    EXPECT_EQ(key->text(QAccessible::Name), QStringLiteral("A"));
    // The arrows move a cursor over the keys; a screen reader follows it.
    picker.activateWindow();
    keys->setFocus();
    ASSERT_TRUE(wait_until([&] { return keys->hasFocus(); }));
    events_heard.clear();
    keys->cursor().set_current(keys->index_of(QStringLiteral("key_29"))); // Esc
    // Right from Esc lands on F1; the move must be announced as focus on that child and show as
    // its focused state.
    QTest::keyClick(keys, Qt::Key_Right);
    const int f1 = keys->index_of(QStringLiteral("key_3a"));
    EXPECT_EQ(keys->cursor().current(), f1);
    EXPECT_TRUE(was_heard(QAccessible::Focus, keys, f1));
    EXPECT_TRUE(i->child(f1)->state().focused);
    EXPECT_FALSE(key->state().focused);
    EXPECT_EQ(i->child(f1)->text(QAccessible::Name), QStringLiteral("F1"));

    // Pressing A, not the cursor's F1, accepts the picker and stores a key function with usage
    // 0x04 in code.
    key->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(wait_until([&] { return !picker.isVisible(); }));
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(code[fc_kind], fk_key);
    EXPECT_EQ(code[fc_p1], 0x04);
}

TEST_F(Accessibility, TheTitleBarSaysTheBatteryLevelAndWhetherTheToolIsBusy) {
    Tmain_form& w = open_board();
    choose_language(w, "English");
    ui_batt_disp* b = w.battery();
    ASSERT_NE(b, nullptr);
    events_heard.clear();
    // The level 63 must become the picture's value and be announced as a value change.
    b->update(63, 3.9);
    QAccessibleInterface* i = iface(b->picture());
    EXPECT_EQ(i->valueInterface()->currentValue().toInt(), 63);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Battery: ") + b->shown_text());
    EXPECT_TRUE(was_heard(QAccessible::ValueChanged, b->picture()));
    b->clear();
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Battery: no reading"));

    busy_indicator* busy = w.activity_indicator();
    // Stopped first, so that start is a real change of state and is announced.
    busy->stop();
    events_heard.clear();
    busy->start();
    EXPECT_TRUE(iface(busy)->state().busy);
    EXPECT_TRUE(was_heard(QAccessible::StateChanged, busy));
    busy->stop();
    EXPECT_FALSE(iface(busy)->state().busy);
}

// ---------------------------------------------------------------- standard controls

// The name a screen reader reads for a control: its own, or its label's
// (a label whose buddy it is, or the title of the group box it lies in),
// or a button's caption.
QString name_read(QWidget* w) {
    // The order is: the control's own name, then the text of a sibling label whose buddy it is,
    // then the title of the group box holding it, then whatever the control's interface reports.
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (QWidget* parent = w->parentWidget()) {
        for (QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l->buddy() == w && !l->text().isEmpty()) return l->text();
        if (auto* box = qobject_cast<QGroupBox*>(parent); box && !box->title().isEmpty()) return box->title();
    }
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QLineEdit*>(w))
        return {}; // these read their value where their name is missing
    QAccessibleInterface* i = iface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

// True for the edit inside a combo box or spin box; such parts are read through the outer control.
bool inside_compound(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)) return true;
    return false;
}

TEST_F(Accessibility, EveryControlTabReachesHasAName) {
    Tmain_form& w = open_board();
    for (const char* language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        choose_language(w, language);
        std::set<std::string> unnamed;
        on_every_page(w, [&](const QString& page) {
            // Unnamed controls are gathered per language and each is reported as one failure after
            // all pages are walked.
            for (QWidget* c : w.findChildren<QWidget*>()) {
                // (A widget with a focus proxy hands its focus on: a tab
                // widget's goes to its tab bar.)
                if (!c->isVisible() || !(c->focusPolicy() & Qt::TabFocus) || c->focusProxy() || inside_compound(c))
                    continue;
                // A scroll box is read through what it holds.
                if (c->metaObject() == &QScrollArea::staticMetaObject) continue;
                if (name_read(c).trimmed().isEmpty())
                    unnamed.insert(page.toStdString() + ": " + c->metaObject()->className() + " " +
                                   where(c).toStdString());
            }
        });
        for (const std::string& s : unnamed) ADD_FAILURE() << s;
    }
}

// How controls find their label: in a layout, the label before them
// becomes their buddy; placed by hand, the label to their left (else the
// one above, a caption before an explanation) names them; a name the page
// gave stays; new captions replace the names given before.
TEST(ControlNames, ControlsTakeTheirLabelsCaption) {
    QWidget page;
    auto* row = new QWidget(&page);
    auto* h = new QHBoxLayout(row);
    auto* in_layout = new QLabel(QStringLiteral("Layer:"), row);
    auto* laid_out = new QComboBox(row);
    h->addWidget(in_layout);
    h->addWidget(laid_out);

    auto* left_label = new QLabel(QStringLiteral("&Speed"), &page);
    left_label->setGeometry(10, 100, 60, 20);
    auto* spin = new QSpinBox(&page);
    spin->setGeometry(80, 98, 60, 24);
    auto* above_label = new QLabel(QStringLiteral("Name"), &page);
    above_label->setGeometry(10, 140, 100, 20);
    auto* edit = new QLineEdit(&page);
    edit->setGeometry(10, 162, 150, 24);
    auto* named = new QComboBox(&page);
    named->setGeometry(200, 98, 80, 24);
    named->setAccessibleName(QStringLiteral("Own name"));
    auto* hinted = new QComboBox(&page);
    hinted->setGeometry(400, 300, 80, 24);
    hinted->setToolTip(QStringLiteral("Colour scheme\nof the icons"));
    // A caption wins over a nearer explanation.
    auto* caption = new QLabel(QStringLiteral("Delay"), &page);
    caption->setGeometry(10, 220, 50, 20);
    auto* note = new QLabel(QStringLiteral("Note: shorter delays use more power"), &page);
    note->setWordWrap(true);
    note->setGeometry(70, 200, 100, 60);
    auto* delay = new QSpinBox(&page);
    delay->setGeometry(180, 218, 60, 24);

    // The label in the layout becomes the combo's buddy instead of giving it a name, and the
    // mnemonic "&" of "&Speed" is dropped.
    name_controls(&page);
    EXPECT_EQ(in_layout->buddy(), laid_out);
    EXPECT_TRUE(laid_out->accessibleName().isEmpty());
    EXPECT_EQ(spin->accessibleName(), QStringLiteral("Speed"));
    EXPECT_EQ(edit->accessibleName(), QStringLiteral("Name"));
    EXPECT_EQ(named->accessibleName(), QStringLiteral("Own name"));
    // A tooltip gives only its first line when no label is near: "Colour scheme".
    EXPECT_EQ(hinted->accessibleName(), QStringLiteral("Colour scheme"));
    // The note is nearer to the spin box horizontally, yet the caption "Delay" on the same row
    // names it.
    EXPECT_EQ(delay->accessibleName(), QStringLiteral("Delay"));

    left_label->setText(QStringLiteral("速度："));
    // Naming again replaces the earlier name and drops the trailing full-width colon; a name the
    // page set itself is kept.
    name_controls(&page);
    EXPECT_EQ(spin->accessibleName(), QStringLiteral("速度"));
    EXPECT_EQ(named->accessibleName(), QStringLiteral("Own name"));
}

} // namespace
} // namespace qvk::testing
