// The window without a mouse. Tab alone reaches every control of every
// page of a connected keyboard, and Shift+Tab walks back; a key's function
// (through the picker), a colour and an effect are edited with keys alone
// and reach the keyboard. Then each kind of drawn control on its own: the
// arrows move its focus, Space and Enter click, Shift+F10 and the Menu key
// right-click, Delete clears where a right click does, and a value bar
// steps by one and by ten.

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>
#include <optional>
#include <set>

#include "app/main_form_texts.h"
#include "app/skins.h"
#include "functions/func_code.h"
#include "functions/func_sel.h"
#include "functions/func_sel_widgets.h"
#include "layers/fl_edit_class.h"
#include "layers/flayer_record.h"
#include "layers/layer_tile.h"
#include "lighting/backlight_page.h"
#include "lighting/custom_backlight.h"
#include "lighting/custom_backlight_page.h"
#include "lighting/led_state.h"
#include "lighting_fixture.h"
#include "picker_answer.h"
#include "ui/click_panel.h"
#include "ui/colour_swatch.h"
#include "ui/drawn_cursor.h"
#include "ui/key_picture.h"
#include "ui/keyboard_drawing.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"
#include "ui/value_bar.h"

namespace qvk::testing {
namespace {

// A drawn control: the classes that paint their own items.
bool is_drawn(const QWidget* w) {
    return dynamic_cast<const key_picture*>(w) || dynamic_cast<const layer_tile*>(w) ||
           dynamic_cast<const selector_strip*>(w) || dynamic_cast<const colour_swatch*>(w) ||
           dynamic_cast<const value_bar*>(w) || dynamic_cast<const toggle_switch*>(w) ||
           dynamic_cast<const click_panel*>(w);
}

// Controls that lie in a row of their kind (the keys of a drawing, the
// tiles of a strip, the swatches of a palette, the radio buttons of one
// choice, the items of a list of checkable buttons) share one tab stop; the arrows move along the row.
bool in_a_row(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    return dynamic_cast<const key_picture*>(w) || dynamic_cast<const layer_tile*>(w) ||
           (dynamic_cast<const colour_swatch*>(w) && dynamic_cast<const colour_palette*>(w->parentWidget())) ||
           (b && ((b->group() && b->group()->exclusive()) || (b->autoExclusive() && b->isCheckable())));
}

// What Tab must reach: a control the user can see and use is one that
// takes focus from Tab, or a drawn control (whatever its policy); a
// control of a row is reached when any control of its row is, and one that
// hands its focus on (a tab widget to its tab bar) when that one is.
using reach_unit = std::pair<const QWidget*, std::string>;
reach_unit unit_of(const QWidget* w) {
    if (in_a_row(w)) return {w->parentWidget(), typeid(*w).name()};
    return {w, std::string()};
}
bool is_control(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && !w->focusProxy() &&
           ((w->focusPolicy() & Qt::TabFocus) || is_drawn(w));
}

QString where(const QWidget* w) {
    QStringList path;
    for (const QObject* o = w; o; o = o->parent())
        if (!o->objectName().isEmpty()) path.prepend(o->objectName());
    return path.join(QLatin1Char('/')) + QStringLiteral(" (%1)").arg(QString::fromLatin1(w->metaObject()->className()));
}

class KeyboardReach : public lighting_window {
protected:
    Tmain_form& open_active_board() {
        Tmain_form& w = open_board();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // One key to the focused widget, as the keyboard sends it.
    void press(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // A dialog that closed may have left no window active; the window
        // gives the focus back to where it was.
        if (!focused() && window_) {
            window_->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        }
        QWidget* f = focused();
        ASSERT_NE(f, nullptr) << "nothing has focus";
        QTest::keyClick(f, k, m);
        QCoreApplication::processEvents();
    }
    // Tab until `want` holds for the focused widget; false after `limit`.
    static bool tab_to(const std::function<bool(QWidget*)>& want, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (focused() && want(focused())) return true;
            QTest::keyClick(focused(), Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        return false;
    }
    void open_page(Tmain_form& w, const char* action) {
        w.action(QString::fromLatin1(action))->trigger();
        ASSERT_TRUE(wait_until([&] { return !w.is_busy(); }));
        settle(30);
    }
};

// Where a control sits in the page, in the panel's coordinates.
QRect place_in(const QWidget* panel, const QWidget* w) {
    return QRect(w->mapTo(panel, QPoint(0, 0)), w->size());
}

// Reading order: the next stop lies below the one before, to its right in
// the same row, or in a column further right; a stop that lies wholly above
// and wholly left of the one before goes back in the page.
bool goes_back(const QRect& from, const QRect& to) { return to.bottom() < from.top() && to.right() < from.left(); }

// Every page: a Tab cycle from the page's first control visits every
// control of the page in reading order, and a Shift+Tab cycle visits them
// again.
TEST_F(KeyboardReach, TabAloneReachesEveryControlOfEveryPageAndShiftTabWalksBack) {
    Tmain_form& w = open_active_board();
    for (int i = 0; i < nav_action_count; ++i) {
        const char* action = nav_actions[i].name;
        SCOPED_TRACE(action);
        open_page(w, action);
        QWidget* panel = w.page_panel(w.current_card());
        ASSERT_NE(panel, nullptr);
        std::map<reach_unit, const QWidget*> wanted;
        for (const QWidget* c : panel->findChildren<QWidget*>())
            if (is_control(c)) wanted.emplace(unit_of(c), c);
        ASSERT_FALSE(wanted.empty());
        // Every stop of the window's chain, the menu included, fits twice in
        // this many presses.
        const int stops = int(w.findChildren<QWidget*>().size());
        for (Qt::KeyboardModifiers direction : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            SCOPED_TRACE(direction == Qt::NoModifier ? "Tab" : "Shift+Tab");
            w.activateWindow();
            w.page_label()->setFocus(Qt::OtherFocusReason);
            std::set<reach_unit> reached;
            std::optional<QRect> last;
            for (int n = 0; n < stops && reached.size() < wanted.size(); ++n) {
                QWidget* f = focused();
                ASSERT_NE(f, nullptr);
                QTest::keyClick(f, Qt::Key_Tab, direction);
                QWidget* now = focused();
                if (!now || !wanted.count(unit_of(now)) || reached.count(unit_of(now))) continue;
                reached.insert(unit_of(now));
                const QRect at = place_in(panel, now);
                if (direction == Qt::NoModifier && last && goes_back(*last, at))
                    ADD_FAILURE() << "out of reading order: " << where(now).toStdString();
                last = at;
            }
            for (const auto& [unit, c] : wanted)
                if (!reached.count(unit)) ADD_FAILURE() << "never reached: " << where(c).toStdString();
        }
    }
}

// The layer's key functions as the keyboard holds them.
bytes kb_flayer(sim::virtual_keyboard& kb, unsigned layer) { return kb.record(cmd::read_flayer, layer); }

// A key's function through the picker, a colour of a custom picture and a
// backlight effect, each with keys alone; Ctrl+S saves, and the keyboard
// holds what was chosen.
TEST_F(KeyboardReach, KeyFunctionColourAndEffectAreEditedWithKeysAlone) {
    Tmain_form& w = open_active_board();

    // The function layer: Tab to the keys, Down to a lower half (the
    // press function), Enter opens the picker; in it Tab reaches the
    // on-screen keyboard, Right moves from Esc to F1 and Space chooses it.
    open_page(w, "fl_0");
    ASSERT_TRUE(tab_to([](QWidget* f) { return dynamic_cast<key_picture*>(f) != nullptr; }));
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    auto* key = dynamic_cast<key_picture*>(focused());
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(key->cursor().current(), 1) << "the lower half: the press function";
    const unsigned key_id = key->key_id();
    std::string picker_trail;
    next_picker picker([&](Tfunc_sel& p) {
        const bool there = tab_to([](QWidget* f) { return dynamic_cast<keyboard_widget*>(f) != nullptr; });
        if (!there) {
            picker_trail = "the on-screen keyboard was never reached";
            p.reject();
            return;
        }
        auto* keys = dynamic_cast<keyboard_widget*>(focused());
        const int esc = keys->index_of(QStringLiteral("key_29"));
        for (int step = 0; step < keyboard_widget::key_count && keys->cursor().current() != esc; ++step)
            QTest::keyClick(keys, Qt::Key_Left);
        QTest::keyClick(keys, Qt::Key_Right);
        picker_trail = keys->at(keys->cursor().current()).name.toStdString();
        QTest::keyClick(keys, Qt::Key_Space);
    });
    press(Qt::Key_Return);
    ASSERT_TRUE(wait_until([&] { return picker.done(); }));
    EXPECT_EQ(picker_trail, "key_3a") << "Right from Esc is F1";
    const uint8_t* code = flayer::slot_code(w.records().flayers[0].data(), key_id, flayer::key_half::press);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code[fc_kind], fk_key);
    EXPECT_EQ(code[fc_p1], 0x3A);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !w.records().differs(record_ref::flayer(0)); }));
    bytes held = kb_flayer(*kb_, 0);
    const uint8_t* kept = flayer::slot_code(held.data(), key_id, flayer::key_half::press);
    EXPECT_EQ(kept[fc_kind], fk_key);
    EXPECT_EQ(kept[fc_p1], 0x3A);

    // A custom picture: Tab to the keys, Space selects one, Tab on to the
    // palette, Right to the second swatch, Space paints the key in it.
    open_page(w, "led_custom_bkl");
    auto* custom = dynamic_cast<Tled_custom_editer_frame*>(w.page(w.current_card()));
    ASSERT_NE(custom, nullptr);
    ASSERT_TRUE(wait_until([&] { return custom->save_picture_button()->isEnabled() && !w.is_busy(); }));
    ASSERT_TRUE(tab_to([&](QWidget* f) {
        auto* k = dynamic_cast<key_picture*>(f);
        return k && custom->key_at(k->column(), k->row()) == k;
    }));
    press(Qt::Key_Space);
    auto* lit = dynamic_cast<key_picture*>(focused());
    ASSERT_NE(lit, nullptr);
    EXPECT_TRUE(custom->selection().selected(lit->column(), lit->row()));
    ASSERT_TRUE(tab_to([&](QWidget* f) { return f->parentWidget() == custom->palette(); }));
    press(Qt::Key_Right);
    auto* swatch = dynamic_cast<colour_swatch*>(focused());
    ASSERT_EQ(swatch, custom->palette()->swatch(1));
    press(Qt::Key_Space);
    const unsigned picture = custom->current_picture();
    ASSERT_TRUE(w.records().differs(record_ref::custom_picture(picture)));
    w.activateWindow();
    lit->setFocus();
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !w.records().differs(record_ref::custom_picture(picture)); }));
    const bytes stored = kb_->record(cmd::read_custom_picture, picture);
    EXPECT_EQ(custom_bkl::colour_at(stored.data(), lit->column(), lit->row()), swatch->colour());

    // The backlight effect: Tab to the effect strip, Right, Space.
    open_page(w, "led_bkl_lig");
    auto* backlight = dynamic_cast<Tled_bkl_edit_frame*>(w.page(w.current_card()));
    ASSERT_NE(backlight, nullptr);
    selector_strip* effects = backlight->effect_strip();
    ASSERT_TRUE(tab_to([&](QWidget* f) { return f == effects; }));
    const int before = effects->selected();
    press(before + 1 < effects->cell_count() ? Qt::Key_Right : Qt::Key_Left);
    const int chosen = effects->focused_cell();
    ASSERT_NE(chosen, before);
    kb_->clear_messages();
    press(Qt::Key_Space);
    ASSERT_TRUE(wait_until([&] { return !kb_->messages_of(cmd::bkl_effect).empty() && !w.is_busy(); }));
    EXPECT_EQ(kb_->messages_of(cmd::bkl_effect).back().sub, unsigned(chosen));
    EXPECT_EQ(effects->selected(), chosen);
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(wait_until([&] { return !w.is_busy() && !w.records().differs(record_ref::of(record_kind::lighting)); }));
    EXPECT_EQ(kb_->record(cmd::read_lighting)[led::off_effect], chosen);
}

// ---------------------------------------------------------------- each drawn control

// What a control reported: the button and where (-1 when it does not say).
struct heard {
    Qt::MouseButton button;
    int where;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool operator==(const heard&) const = default;
};
std::ostream& operator<<(std::ostream& o, const heard& h) {
    return o << "{button " << int(h.button) << ", at " << h.where << ", mods " << int(h.modifiers) << "}";
}

// One control in a window of its own, its clicks heard; `second` is the
// focus target one Right press away (an item index or another widget).
struct drawn_case {
    const char* name;
    std::function<QWidget*(QWidget& window, std::vector<heard>& log)> make;
    int right_moves_to;      // item after Right; -1: the next control of the row takes focus
    heard first_click;       // Space on the control as made
    bool delete_clears;      // Delete gives a right click
};

std::ostream& operator<<(std::ostream& o, const drawn_case& c) { return o << c.name; }

QWidget* make_strip(QWidget& window, std::vector<heard>& log) {
    auto* s = new selector_strip(&window);
    s->set_cells({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                 selector_strip::arrangement::two_rows);
    s->place(10, 10, 204, 60);
    s->set_selected(0);
    s->on_select = [&log](int cell) { log.push_back({Qt::LeftButton, cell}); };
    return s;
}

QWidget* make_keys(QWidget& window, std::vector<heard>& log, bool halves) {
    // Two keys side by side in one row of a drawing.
    static std::vector<uint8_t> plan(4096);
    std::fill(plan.begin(), plan.end(), 0);
    plan[layout::off_columns] = 2;
    plan[layout::off_rows] = 1;
    for (unsigned c = 0; c < 2; ++c) {
        layout::key_entry e;
        e.kind = layout::entry_key;
        e.key_id = 10 + c;
        e.x = uint16_t(60 * c);
        e.y = 0;
        e.width = 56;
        e.height = 56;
        layout::write_key_entry(plan.data(), c, 0, e);
    }
    auto* drawing = new keyboard_drawing(&window, [](const layout::key_entry& e) { return e.is_key(); });
    QObject::connect(&window, &QObject::destroyed, [drawing] { delete drawing; });
    drawing->set_layout(plan.data());
    drawing->set_key_halves(halves);
    drawing->set_right_click_clears(halves);
    drawing->set_click([&log](key_picture& k, Qt::MouseButton b, QPoint at) {
        log.push_back({b, int(k.key_id()) * 10 + (at.y() >= k.height() / 2 ? 1 : 0), QApplication::keyboardModifiers()});
    });
    drawing->draw_all();
    return drawing->picture_at(0, 0);
}

const drawn_case drawn_cases[] = {
    {"selector_strip",
     make_strip, 1, {Qt::LeftButton, -2}, false}, // Space on the selected cell: nothing, as a click there
    {"keys_with_halves", [](QWidget& w, std::vector<heard>& log) { return make_keys(w, log, true); }, -1,
     {Qt::LeftButton, 100}, true},
    {"keys_whole", [](QWidget& w, std::vector<heard>& log) { return make_keys(w, log, false); }, -1,
     {Qt::LeftButton, 100}, false},
    {"layer_tiles",
     [](QWidget& w, std::vector<heard>& log) -> QWidget* {
         auto* row = new layer_tile_row(&w);
         QObject::connect(&w, &QObject::destroyed, [row] { delete row; });
         row->place(1.0f);
         row->set_on_press([&log](unsigned layer, Qt::MouseButton b) { log.push_back({b, int(layer)}); });
         return row->tile(0);
     },
     -1, {Qt::LeftButton, 0}, false},
    {"palette",
     [](QWidget& w, std::vector<heard>& log) -> QWidget* {
         auto* p = new colour_palette(3, 20, 4, &w);
         p->on_click = [&log](int i, Qt::MouseButton b) { log.push_back({b, i}); };
         return p->swatch(0);
     },
     -1, {Qt::LeftButton, 0}, false},
    {"click_panel",
     [](QWidget& w, std::vector<heard>& log) -> QWidget* {
         auto* c = new click_panel(&w);
         c->setGeometry(10, 10, 100, 24);
         c->on_press = [&log](Qt::MouseButton b) { log.push_back({b, 0}); };
         return c;
     },
     0, {Qt::LeftButton, 0}, true},
    {"toggle_switch",
     [](QWidget& w, std::vector<heard>& log) -> QWidget* {
         auto* t = new toggle_switch(&w);
         t->setGeometry(10, 10, 80, 24);
         QObject::connect(t, &QAbstractButton::clicked, t, [&log](bool on) { log.push_back({Qt::LeftButton, on ? 1 : 0}); });
         return t;
     },
     0, {Qt::LeftButton, 1}, false},
};

class DrawnControl : public ::testing::TestWithParam<drawn_case> {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 200);
        control_ = GetParam().make(*window_, log_);
        ASSERT_NE(control_, nullptr);
        window_->show();
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        control_->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control_->hasFocus());
    }
    void TearDown() override { window_.reset(); }
    static QWidget* focused() { return QApplication::focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(focused(), k, m);
        QCoreApplication::processEvents(); // tiles act once the press is done
        QCoreApplication::processEvents();
    }
    drawn_cursor* cursor_of(QWidget* w) { return w->findChild<drawn_cursor*>(QString(), Qt::FindDirectChildrenOnly); }

    std::unique_ptr<QWidget> window_;
    QWidget* control_ = nullptr;
    std::vector<heard> log_;
};

TEST_P(DrawnControl, KeysActAsTheMouseWould) {
    const drawn_case& c = GetParam();
    EXPECT_TRUE(control_->focusPolicy() & Qt::TabFocus) << "Tab reaches it";

    key(Qt::Key_Space);
    if (c.first_click.where == -2) {
        EXPECT_TRUE(log_.empty()) << "the selected cell is already chosen";
    } else {
        ASSERT_EQ(log_.size(), 1u);
        EXPECT_EQ(log_.back(), c.first_click);
    }
    log_.clear();

    // Right moves the focus: onto another item, or onto the next control.
    key(Qt::Key_Right);
    if (c.right_moves_to >= 0) {
        EXPECT_EQ(focused(), control_);
        EXPECT_EQ(cursor_of(control_)->current(), c.right_moves_to);
    } else {
        ASSERT_NE(focused(), control_);
        EXPECT_EQ(focused()->parentWidget(), control_->parentWidget());
        EXPECT_GT(focused()->x(), control_->x());
        EXPECT_TRUE(focused()->focusPolicy() & Qt::TabFocus) << "the row's tab stop follows the focus";
        EXPECT_FALSE(control_->focusPolicy() & Qt::TabFocus);
        key(Qt::Key_Left);
        EXPECT_EQ(focused(), control_);
    }
    EXPECT_TRUE(log_.empty()) << "moving clicks nothing";
    log_.clear();

    // Return and the keypad's Enter click too.
    key(Qt::Key_Return);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    if (c.first_click.where != -2) {
        EXPECT_EQ(log_.size(), 2u);
        for (const heard& h : log_) EXPECT_EQ(h.button, Qt::LeftButton);
    }
    log_.clear();

    // The right click: Shift+F10 and the Menu key; Delete only where the
    // right click clears.
    key(Qt::Key_F10, Qt::ShiftModifier);
    key(Qt::Key_Menu);
    key(Qt::Key_Delete);
    const size_t rights = std::count_if(log_.begin(), log_.end(), [](const heard& h) { return h.button == Qt::RightButton; });
    if (dynamic_cast<selector_strip*>(control_) || dynamic_cast<toggle_switch*>(control_)) {
        EXPECT_EQ(rights, 0u) << "a right click does nothing here";
    } else {
        EXPECT_EQ(rights, c.delete_clears ? 3u : 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DrawnControl, ::testing::ValuesIn(drawn_cases),
                         [](const ::testing::TestParamInfo<drawn_case>& i) { return std::string(i.param.name); });

// The halves of a key are items of their own: Down reaches the lower half,
// and Space clicks it there.
TEST(DrawnKeys, DownReachesTheLowerHalfAndCtrlSpaceIsACtrlClick) {
    QWidget window;
    window.resize(300, 200);
    std::vector<heard> log;
    QWidget* first = make_keys(window, log, true);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(first, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], (heard{Qt::LeftButton, 101, Qt::ControlModifier}));
    // Right from the lower half lands on the lower half of the next key.
    QTest::keyClick(first, Qt::Key_Right);
    QWidget* second = QApplication::focusWidget();
    ASSERT_NE(second, first);
    QTest::keyClick(second, Qt::Key_Space);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], (heard{Qt::LeftButton, 111}));
}

// A value bar whose page maps the pointer to 0..100 over its width (the
// press and the drag map differently, as the backlight bars do) and sends
// the value on release.
TEST(DrawnValueBar, PlusMinusArrowsAndPagesStepTheValueThroughThePage) {
    QWidget window;
    window.resize(300, 100);
    auto* bar = new value_bar(&window);
    bar->setGeometry(10, 10, 204, 24);
    int value = 50, sent = -1, presses = 0;
    const auto show = [&] {
        bar->set_fill(2 * value);
        bar->set_text(QString::number(value) + QLatin1Char('%'));
    };
    const auto at = [](int x, int offset) { return std::clamp((x + offset) / 2, 0, 100); };
    bar->on_press = [&](int x) {
        ++presses;
        value = at(x, -2);
        show();
        return true;
    };
    bar->on_drag = [&](int x) {
        value = at(x, 1);
        show();
    };
    bar->on_release = [&](Qt::MouseButton b, int) {
        if (b == Qt::LeftButton) sent = value;
    };
    show();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    bar->setFocus(Qt::TabFocusReason);

    const struct {
        Qt::Key key;
        int after;
    } steps[] = {{Qt::Key_Plus, 51},     {Qt::Key_Right, 52},   {Qt::Key_Up, 53},      {Qt::Key_Minus, 52},
                 {Qt::Key_Left, 51},     {Qt::Key_Down, 50},    {Qt::Key_PageUp, 60},  {Qt::Key_PageDown, 50},
                 {Qt::Key_PageDown, 40}, {Qt::Key_PageUp, 50}};
    for (const auto& s : steps) {
        SCOPED_TRACE(QTest::toString(s.key));
        QTest::keyClick(bar, s.key);
        EXPECT_EQ(value, s.after);
        EXPECT_EQ(sent, s.after) << "the page sends the value as after a drag";
        EXPECT_FALSE(bar->armed());
    }
    // At the ends the value stays.
    value = 100;
    show();
    QTest::keyClick(bar, Qt::Key_PageUp);
    EXPECT_EQ(value, 100);
    value = 0;
    show();
    QTest::keyClick(bar, Qt::Key_Minus);
    EXPECT_EQ(value, 0);
    // An inactive bar does nothing, as it takes no press.
    presses = 0;
    bar->set_active(false);
    QTest::keyClick(bar, Qt::Key_Plus);
    EXPECT_EQ(presses, 0);
}

// The focus frame is drawn in the skin's highlight: a control with focus
// shows that colour, one without does not.
TEST(DrawnFocus, FrameIsDrawnInThePalettesHighlight) {
    QWidget window;
    window.resize(300, 100);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Highlight, QColor(0x12, 0x34, 0x56));
    window.setPalette(pal);
    auto* swatch = new colour_swatch(&window);
    swatch->setGeometry(10, 10, 30, 30);
    swatch->set_colour(0xFFFFFF);
    auto* other = new colour_swatch(&window);
    other->setGeometry(50, 10, 30, 30);
    other->set_colour(0xFFFFFF);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    swatch->setFocus(Qt::TabFocusReason);
    const auto has_highlight = [](QWidget* w) {
        const QImage img = w->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == 0x123456) return true;
        return false;
    };
    EXPECT_TRUE(has_highlight(swatch));
    EXPECT_FALSE(has_highlight(other));
}

// In every skin the focus frame is drawn, and one of its two rings stands
// out from the page at least 3:1 (what a control's outline needs to be
// seen); the swatch is filled in the page's own colour, so that only the
// frame can show.
TEST(DrawnFocus, FrameStandsOutFromThePageInEverySkin) {
    for (int i = 0; i < int(skin_names().size()); ++i) {
        SCOPED_TRACE(skin_names()[i].toStdString());
        apply_skin(i);
        QWidget window;
        window.resize(100, 60);
        auto* swatch = new colour_swatch(&window);
        swatch->setGeometry(10, 10, 30, 30);
        const QPalette pal = swatch->palette();
        const QColor page = pal.color(QPalette::Window);
        swatch->set_colour(page.rgb());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        swatch->setFocus(Qt::TabFocusReason);
        const QImage img = swatch->grab().toImage();
        double best = 0;
        for (QPalette::ColorRole ring : {QPalette::Highlight, QPalette::HighlightedText}) {
            const QRgb c = pal.color(ring).rgb() & 0xFFFFFF;
            bool drawn = false;
            for (int y = 0; y < img.height() && !drawn; ++y)
                for (int x = 0; x < img.width() && !drawn; ++x) drawn = (img.pixel(x, y) & 0xFFFFFF) == c;
            if (drawn) best = std::max(best, contrast_ratio(pal.color(ring), page));
        }
        EXPECT_GE(best, 3.0);
    }
    apply_skin(0);
}

} // namespace
} // namespace qvk::testing
