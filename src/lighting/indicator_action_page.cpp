/*
 * Builds the indicator-actions page on a shared canvas and keeps it in step with the
 * indicator-actions record. The selector strip picks one of the three indicators; `show_indicator`
 * then draws that indicator's trigger switch and the two function codes from its 9-byte slice of
 * the record. The switch, a right click on a panel and the function picker each write into that
 * slice inside an `edit_scope` on the indicator-actions record. Left clicks and Save run their
 * work from slots tied to `deferred_`, and Save sends the whole record at once.
 */
#include "ui/caption_fit.h"
#include "ui/dialogs.h"
#include "lighting/indicator_action_page.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstring>

#include "functions/func_code.h"
#include "functions/func_description.h"
#include "functions/func_sel.h"
#include "lighting/indicator_page_parts.h"
#include "lighting/led_state.h"
#include "lighting/lighting_texts.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/click_panel.h"
#include "ui/page_host.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"

namespace qvk {

namespace {

namespace txt = lighting_text;

// Sizes are unscaled pixels; `px` multiplies each by the host scale, so at scale 1.5 `page_width`
// becomes 960.
constexpr int left = 16;
constexpr int page_width = 640;
constexpr int label_height = 44;
constexpr int strip_height = 34;
constexpr int switch_width = 90;
constexpr int switch_height = 26;
constexpr int panel_height = 48;
constexpr int button_width = 140;
constexpr int button_height = 30;
constexpr int gap = 8;
constexpr QRgb strip_cell = 0x06B025;
constexpr QRgb panel_fill = 0xFF8C1A;

} // namespace

Tindicator_action_edit_frame::Tindicator_action_edit_frame(page_host& host, QWidget* canvas)
    : keyboard_page(host), canvas_(canvas) {
    const float s = host.scale();
    // The conversion truncates: at scale 1.25, `gap` 8 becomes 10 and `label_height` 44 becomes
    // 55.
    auto px = [s](int v) { return int(float(v) * s); };
    const int width = px(page_width);
    make_indicator_labels(labels_, canvas_);
    icon_indicator_select_ = make_indicator_strip(canvas_, strip_cell, [this](int i) { choose(unsigned(i)); });
    trigger_switch_ = new toggle_switch(canvas_);
    trigger_switch_->setObjectName(QStringLiteral("ToggleSwitch1"));
    QObject::connect(trigger_switch_, &QAbstractButton::clicked, trigger_switch_,
                     [this](bool on) {
                         // The byte is written while the edit scope is alive, so the change
                         // belongs to that edit on the indicator-actions record.
                         const edit_scope action = edit({record_ref::of(record_kind::indicator_actions)});
                         // Only 0 or 1 is stored, but `show_indicator` and `panel_pressed` treat
                         // any nonzero byte as on.
                         indicator()[indicator_action::off_switch] = on ? 1 : 0;
                     });
    auto* p1 = new click_panel(canvas_);
    auto* p2 = new click_panel(canvas_);
    for (QLabel* p : {static_cast<QLabel*>(p1), static_cast<QLabel*>(p2)}) {
        p->setAutoFillBackground(true);
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, QColor(panel_fill));
        pal.setColor(QPalette::WindowText, Qt::white);
        p->setPalette(pal);
        QFont f = p->font();
        f.setBold(true);
        p->setFont(f);
        p->setAlignment(Qt::AlignCenter);
        p->setWordWrap(true);
    }
    p1->setObjectName(QStringLiteral("Panel1"));
    p2->setObjectName(QStringLiteral("Panel2"));
    p1->on_press = [this](Qt::MouseButton b) { panel_pressed(0, b); };
    p2->on_press = [this](Qt::MouseButton b) { panel_pressed(1, b); };
    light_up_panel_ = p1;
    go_out_panel_ = p2;
    save_button_ = new QPushButton(canvas_);
    save_button_->setObjectName(QStringLiteral("Button1"));
    // With `deferred_` as the context, the slot stops firing once the page's `deferred_` member is
    // destroyed.
    QObject::connect(save_button_, &QPushButton::clicked, &deferred_, [this] { save(); });

    // `y` is a running cursor: `place` sets a widget at `y`, then moves `y` past its height plus
    // one gap. At scale 1 the first label sits at 16 and the next row starts at 68.
    int y = px(gap * 2);
    auto place = [&](QWidget* w, int x, int wd, int h) {
        w->setGeometry(x, y, wd, h);
        y += h + px(gap);
    };
    place(labels_[0], px(left), width, px(label_height));
    // The strip's own `place` does not move `y`, so the next line steps past it with a double gap.
    icon_indicator_select_->place(px(left), y, px(240), px(strip_height));
    y += px(strip_height) + px(gap * 2);
    place(labels_[2], px(left), width, px(label_height));
    place(trigger_switch_, px(left), px(switch_width), px(switch_height));
    place(labels_[1], px(left), width, px(label_height));
    place(light_up_panel_, px(left), width, px(panel_height));
    place(labels_[3], px(left), width, px(label_height));
    place(go_out_panel_, px(left), width, px(panel_height));
    y += px(gap);
    place(save_button_, px(left), px(button_width), px(button_height));
    // At scale 1 the width is 16 + 16 + 640 = 672; the height is the final cursor plus one gap.
    canvas_->setMinimumSize(px(left) * 2 + width, y + px(gap));
    // Widgets added to a canvas that is already visible stay hidden until shown.
    for (QWidget* w : canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();

    apply_texts();
    choose(0);
}

// The canvas is shared between pages, so each widget made here is deleted and its minimum size
// reset for the next page.
Tindicator_action_edit_frame::~Tindicator_action_edit_frame() {
    for (QLabel* l : labels_) delete l;
    delete icon_indicator_select_;
    delete trigger_switch_;
    delete light_up_panel_;
    delete go_out_panel_;
    delete save_button_;
    canvas_->setMinimumSize(0, 0);
}

// `choose` keeps `current_` below `count` (3), so the slice starts at 0, 9 or 18; for example,
// indicator 2 starts at byte 18.
uint8_t* Tindicator_action_edit_frame::indicator() {
    return host().records().indicator_actions.data() + indicator_action::record_size * current_;
}

void Tindicator_action_edit_frame::open(int) {
    icon_indicator_select_->set_selected(int(current_));
    show_indicator();
}

void Tindicator_action_edit_frame::apply_texts() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QString t = host().lng(txt::action_labels[i].id, txt::action_labels[i].text);
        labels_[i]->setText(t);
        labels_[i]->setToolTip(t);
    }
    save_button_->setText(host().lng(txt::action_save.id, txt::action_save.text));
    show_indicator();
    fit_captions(canvas_);
}

void Tindicator_action_edit_frame::close_dialogs() {
    // `open_picker_` is a `QPointer`, null once the picker is destroyed, so only a picker still
    // open is rejected.
    if (open_picker_) open_picker_->reject();
}

// Undo or redo changed the indicator actions: the one shown is drawn again.
void Tindicator_action_edit_frame::record_edited(record_ref record) {
    if (record == record_ref::of(record_kind::indicator_actions)) show_indicator();
}

std::vector<record_ref> Tindicator_action_edit_frame::unsaved_records() {
    return unsaved_of(host().records(), record_kind::indicator_actions);
}

void Tindicator_action_edit_frame::save_unsaved() { host().save_records(unsaved_records()); }

void Tindicator_action_edit_frame::choose(unsigned i) {
    // Out-of-range indices are ignored and leave the current indicator unchanged.
    if (i >= indicator_action::count) return;
    current_ = i;
    icon_indicator_select_->set_selected(int(i));
    show_indicator();
}

void Tindicator_action_edit_frame::show_indicator() {
    const uint8_t* ind = indicator();
    auto describe = [&](size_t off) {
        return QString::fromStdString(func_code_to_desc_str(host().texts(), fc_from(ind + off), true));
    };
    light_up_panel_->setText(describe(indicator_action::off_on_code));
    go_out_panel_->setText(describe(indicator_action::off_off_code));
    trigger_switch_->setChecked(ind[indicator_action::off_switch] != 0);
}

// The panels act only while the indicator's trigger switch is on.
void Tindicator_action_edit_frame::panel_pressed(int which, Qt::MouseButton button) {
    // Clicks on either panel are ignored while the switch byte is 0.
    uint8_t* ind = indicator();
    if (ind[indicator_action::off_switch] == 0) return;
    uint8_t* slot = ind + (which == 0 ? indicator_action::off_on_code : indicator_action::off_off_code);
    if (button == Qt::RightButton) {
        {
            const edit_scope action = edit({record_ref::of(record_kind::indicator_actions)});
            slot[0] = 0; // transparent: no function; the parameters stay
        }
        show_indicator();
    } else if (button == Qt::LeftButton) {
        // The picker runs its own event loop: it opens once the click has
        // been handled.
        const unsigned i = current_;
        QTimer::singleShot(0, &deferred_, [this, i, which] { open_picker(i, which); });
    }
}

void Tindicator_action_edit_frame::open_picker(unsigned i, int which) {
    // While the window is closing, or while a picker is already open, the request is dropped.
    if (host().closing() || open_picker_) return;
    keyboard_records& rec = host().records();
    // The slot comes from the captured index `i`, not from `current_`.
    uint8_t* slot = rec.indicator_actions.data() + indicator_action::record_size * i +
                    (which == 0 ? indicator_action::off_on_code : indicator_action::off_off_code);
    // The picker edits a copy, written back once it has returned.
    func_code code = fc_from(slot);
    {
        Tfunc_sel picker(picker_params(host(), code.data(), 0), host().dialog_parent());
        open_picker_ = &picker;
        // The picker and the pointer to it last only for this block; `open_picker_` becomes null
        // when the picker is destroyed at the block's end.
        host().dialogs().run_modal(picker);
    }
    {
        const edit_scope action = edit({record_ref::of(record_kind::indicator_actions)});
        // The copy is written back in its own edit, after the picker is gone.
        std::memcpy(slot, code.data(), code.size());
    }
    show_indicator();
}

void Tindicator_action_edit_frame::save() {
    // The whole indicator-actions record goes out in one block, not just the indicator shown.
    host().send_block(cmd::write_indicator_actions, 0, host().records().indicator_actions.data(),
                      record_size::indicator_actions, 0, true);
}

} // namespace qvk
