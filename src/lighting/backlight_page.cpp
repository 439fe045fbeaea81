/*
 * Edits the keyboard's backlight settings (light driver current, three channel levels, effect
 * choice, the effect's speed and parameter, centre correction and the master switch) straight in
 * the host's lighting record, then queues the matching command to the keyboard. The bars and the
 * effect strip change the record while the mouse moves and send only on a left-button release,
 * with one edit scope held from press to release. Sends go into a queue that a 2 ms timer drains
 * whenever the host is not busy, so changes go out in the order they were made. Replies and
 * outside edits of the record call back into the redraw methods, and refresh_effect must have run
 * once (initialised_) before speed, parameter and switch changes are redrawn or sent.
 */
#include "lighting/backlight_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "common/kb_layout.h"
#include "lighting/backlight_values.h"
#include "lighting/lighting_texts.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/caption_fit.h"
#include "ui/page_host.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"
#include "ui/value_bar.h"

namespace qvk {

namespace {

namespace txt = lighting_text;

// Design sizes at scale 1.
constexpr int left = 16;
constexpr int page_width = 760;
constexpr int bar_height = 26;
constexpr int strip_height = 64;
constexpr int label_gap = 4;
constexpr int block_gap = 14;
constexpr int switch_width = 90;
constexpr int switch_height = 26;
constexpr int combo_width = 80;

// Fill colour of each brightness bar, in the same order as bar_names and the type tags 0..3.
constexpr QRgb channel_fills[4] = {0xFF8C1A, 0xFF0000, 0x00FF00, 0x0000FF};
// Cell colours of the effect strip: built-in effects use the first, custom effects the second, in
// both the cells and the lower caption band.
constexpr QRgb builtin_cell = 0x068825;
constexpr QRgb custom_cell = 0x506425;

// Object names of the four brightness bars; index t is also the type tag the bar sends, with tag 0
// the driver current.
const char* const bar_names[4] = {"icon_led_driver_current", "icon_led_logic_ch_r", "icon_led_logic_ch_g",
                                  "icon_led_logic_ch_b"};

} // namespace

Tled_bkl_edit_frame::Tled_bkl_edit_frame(page_host& host, QWidget* canvas) : lighting_part_page(host, led::part_backlight), canvas_(canvas) {
    const float s = host.scale();
    auto px = [s](int v) { return int(float(v) * s); };
    const int width = px(page_width);
    // The timer is the retry path of send_waiting: while commands still wait because the host is
    // busy, it fires every 2 ms and tries again.
    send_timer_ = new QTimer(canvas_);
    send_timer_->setInterval(2);
    QObject::connect(send_timer_, &QTimer::timeout, send_timer_, [this] { send_waiting(); });

    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(canvas_);
        labels_[i]->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        labels_[i]->setWordWrap(true);
    }
    master_switch_ = new toggle_switch(canvas_);
    master_switch_->setObjectName(QStringLiteral("ToggleSwitch1"));
    QObject::connect(master_switch_, &QAbstractButton::clicked, master_switch_, [this](bool on) { master_toggled(on); });
    for (int t = 0; t < 4; ++t) {
        auto* b = new value_bar(canvas_);
        b->setObjectName(QString::fromLatin1(bar_names[t]));
        b->set_fill_colour(channel_fills[t]);
        if (t == backlight::type_green) b->set_text_colour_over_fill(0x000000);
        // A press opens an edit scope first; if brightness_press refuses, end_drag (which always
        // returns false) closes it at once and the press is reported as not taken.
        b->on_press = [this, t](int x) {
            begin_drag();
            return brightness_press(t, x) || end_drag();
        };
        b->on_drag = [this, t](int x) { brightness_drag(t, x); };
        // The scope is closed before sending, so the drag counts as one user action whatever
        // happens to the send.
        b->on_release = [this, t](Qt::MouseButton button, int) {
            end_drag();
            brightness_release(t, button);
        };
        brightness_bars_[size_t(t)] = b;
    }
    icon_bkl_eff_select_ = new selector_strip(canvas_);
    icon_bkl_eff_select_->setObjectName(QStringLiteral("icon_bkl_eff_select"));
    icon_bkl_eff_select_->on_select = [this](int cell) { effect_chosen(cell); };
    // The lower band is split where the built-in cells end: with 17 built-in effects and cells 40
    // px wide the built-in part runs to x = 681 and the custom part starts at 682.
    icon_bkl_eff_select_->paint_lower = [this](QPainter& p, const QRect& lower) {
        const unsigned b = led::builtin_count(led());
        const int split = 2 + int(b) * icon_bkl_eff_select_->cell_width();
        const QRect builtin(QPoint(lower.left(), lower.top()), QPoint(split - 1, lower.bottom()));
        const QRect custom(QPoint(split, lower.top()), lower.bottomRight());
        p.setPen(Qt::NoPen);
        p.fillRect(builtin, QColor(builtin_cell));
        p.fillRect(custom, QColor(custom_cell));
        p.setPen(Qt::white);
        p.drawText(builtin, Qt::AlignCenter, builtin_caption());
        p.drawText(custom, Qt::AlignCenter, custom_caption());
    };
    icon_bkl_eff_speed_ = new value_bar(canvas_);
    icon_bkl_eff_speed_->setObjectName(QStringLiteral("icon_bkl_eff_speed"));
    icon_bkl_eff_para_ = new value_bar(canvas_);
    icon_bkl_eff_para_->setObjectName(QStringLiteral("icon_bkl_eff_para"));
    // The speed and parameter bars share one set of handlers; `speed` picks the bar, the cached
    // adjustable and the command type.
    for (bool speed : {true, false}) {
        value_bar* b = speed ? icon_bkl_eff_speed_ : icon_bkl_eff_para_;
        b->on_press = [this, speed](int x) {
            begin_drag();
            return adjustable_press(speed, x) || end_drag();
        };
        b->on_drag = [this, speed](int x) { adjustable_drag(speed, x); };
        b->on_release = [this, speed](Qt::MouseButton button, int) {
            end_drag();
            if (button != Qt::LeftButton || !led::master_on(led())) return;
            // The value the record holds, whether or not the press was on
            // a position that sets one (the frame does not).
            if (speed)
                send(backlight::type_speed, led::stored_speed(led()));
            else
                send(backlight::type_parameter, led::current_parameter(led()).value);
        };
    }
    centre_x_box_ = new QComboBox(canvas_);
    centre_x_box_->setObjectName(QStringLiteral("ComboBox1"));
    centre_y_box_ = new QComboBox(canvas_);
    centre_y_box_->setObjectName(QStringLiteral("ComboBox2"));
    // Combo index 0, 1, 2 stands for the signed centre offset -1, 0, 1; centre_chosen turns it
    // back into the offset.
    for (int axis = 0; axis < 2; ++axis) {
        QComboBox* box = centre_box(axis);
        box->addItems({QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1")});
        QObject::connect(box, &QComboBox::activated, box, [this, axis](int i) { centre_chosen(axis, i); });
    }

    // Top to bottom: switch, driver current, channels, effects, speed,
    // parameter, centre correction.
    int y = px(block_gap);
    // A row advances y by its height plus label_gap; the later `y += block_gap - label_gap` lines
    // widen that to a full block_gap between blocks.
    auto row = [&](QWidget* w, int h) {
        w->setGeometry(px(left), y, width, h);
        y += h + px(label_gap);
    };
    // Label heights depend on their texts; they are set in apply_texts and
    // the rows are placed once here with room for three lines each.
    const int label_h = px(54);
    auto labelled = [&](QLabel* l) {
        l->setGeometry(px(left), y, width, label_h);
        y += label_h + px(label_gap);
    };
    labelled(labels_[8]);
    master_switch_->setGeometry(px(left), y, px(switch_width), px(switch_height));
    y += px(switch_height) + px(block_gap);
    labelled(labels_[0]);
    row(brightness_bars_[0], px(bar_height));
    y += px(block_gap) - px(label_gap);
    labelled(labels_[1]);
    for (int t = 1; t < 4; ++t) row(brightness_bars_[size_t(t)], px(bar_height));
    y += px(block_gap) - px(label_gap);
    labelled(labels_[2]);
    icon_bkl_eff_select_->place(px(left), y, width, px(strip_height));
    y += px(strip_height) + px(block_gap);
    labelled(labels_[3]);
    row(icon_bkl_eff_speed_, px(bar_height));
    y += px(block_gap) - px(label_gap);
    labelled(labels_[4]);
    row(icon_bkl_eff_para_, px(bar_height));
    y += px(block_gap) - px(label_gap);
    labelled(labels_[5]);
    for (int axis = 0; axis < 2; ++axis) {
        QLabel* l = labels_[size_t(6 + axis)];
        l->setWordWrap(false);
        l->setGeometry(px(left), y, px(120), px(switch_height));
        centre_box(axis)->setGeometry(px(left + 124), y, px(combo_width), px(switch_height));
        y += px(switch_height) + px(label_gap);
    }
    // The canvas grows to hold every row, with the left margin on both sides and a block_gap below
    // the last combo.
    canvas_->setMinimumSize(px(left) * 2 + width, y + px(block_gap));
    for (QWidget* w : canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();

    apply_texts();
    refresh();
}

// The controls are deleted one by one and the canvas's minimum size is cleared, so the card can
// host another page on the same canvas.
Tled_bkl_edit_frame::~Tled_bkl_edit_frame() {
    delete send_timer_;
    for (QLabel* l : labels_) delete l;
    delete master_switch_;
    for (value_bar* b : brightness_bars_) delete b;
    delete icon_bkl_eff_select_;
    delete icon_bkl_eff_speed_;
    delete icon_bkl_eff_para_;
    delete centre_x_box_;
    delete centre_y_box_;
    canvas_->setMinimumSize(0, 0);
}

// All edits below write into this byte array directly; offsets come from the led namespace.
uint8_t* Tled_bkl_edit_frame::led() { return host().records().lighting.data(); }
const uint8_t* Tled_bkl_edit_frame::layout() const {
    // host() is non-const, hence the cast; the layout record is only read.
    return const_cast<Tled_bkl_edit_frame*>(this)->host().records().kb_layout.data();
}

// Bars and the strip act only while the lights are powered and a layout
// with key lights says where the change shows. Without a layout the switch
// is shown off, so nothing under it may act either.
bool Tled_bkl_edit_frame::bars_accept() const {
    const uint8_t* s = const_cast<Tled_bkl_edit_frame*>(this)->led();
    return led::master_on(s) && layout::present(layout()) && layout::key_lights_present(layout());
}

// A change made while an earlier send is still going out waits for it,
// behind the changes made before it, instead of being refused as busy.
void Tled_bkl_edit_frame::send(int type, uint32_t value) {
    // The new change goes behind anything already waiting, then the queue is drained as far as the
    // host allows.
    waiting_.put(type, value);
    send_waiting();
}

void Tled_bkl_edit_frame::send_waiting() {
    // A type/value pair with no matching command is dropped and the next one is tried.
    while (!waiting_.empty() && !host().is_busy()) {
        const auto [type, value] = *waiting_.take();
        const auto c = backlight::command_for(type, value);
        if (!c) continue;
        host().send_command(c->command, c->sub, c->value16, 0, 0, true);
    }
    // Stopping the timer only when the queue is empty keeps it running across busy periods without
    // restarting it on every send.
    if (waiting_.empty())
        send_timer_->stop();
    else if (!send_timer_->isActive())
        send_timer_->start();
}

// ---------------------------------------------------------------- opening and texts

void Tled_bkl_edit_frame::open(int) {
    // Only the first opening unchecks the switch when there is no layout; later openings leave its
    // state to refresh().
    const bool first = !opened_;
    opened_ = true;
    refresh();
    const bool has_layout = layout::present(layout());
    master_switch_->setEnabled(has_layout);
    if (first && !has_layout) master_switch_->setChecked(false);
}

void Tled_bkl_edit_frame::apply_texts() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QString t = host().lng(txt::backlight_labels[i].id, txt::backlight_labels[i].text);
        labels_[i]->setText(t);
        labels_[i]->setToolTip(t);
    }
    for (size_t t = 0; t < 4; ++t) brightness_bars_[t]->setToolTip(host().lng(txt::bar_hints[t].id, txt::bar_hints[t].text));
    // speed_ and param_ are only meaningful after refresh_effect has filled them, so the strip and
    // the two bars are redrawn with the new texts only from then on.
    if (initialised_) {
        draw_effect_strip();
        draw_adjustable(icon_bkl_eff_speed_, speed_);
        draw_adjustable(icon_bkl_eff_para_, param_);
    }
    fit_captions(canvas_);
}

void Tled_bkl_edit_frame::begin_drag() {
    // Any scope still open from an earlier press is closed before the new one is opened.
    bar_drag_.reset();
    bar_drag_.emplace(edit({record_ref::of(record_kind::lighting)}));
}

bool Tled_bkl_edit_frame::end_drag() {
    bar_drag_.reset();
    return false;
}

void Tled_bkl_edit_frame::record_edited(record_ref record) {
    // Edits of other records, and edits before the first full refresh, leave the page as it is.
    if (record != record_ref::of(record_kind::lighting) || !initialised_) return;
    refresh();
}

void Tled_bkl_edit_frame::refresh() {
    refresh_switch();
    for (int t = 0; t < 4; ++t) draw_brightness(t);
    draw_effect_strip();
    refresh_effect();
}

void Tled_bkl_edit_frame::refresh_switch() {
    const bool on = led::master_on(led());
    master_switch_->setChecked(on);
    enable_correction(on);
}

// ---------------------------------------------------------------- replies

void Tled_bkl_edit_frame::record_arrived(uint32_t command, uint32_t) {
    // Each reply redraws only the controls its command affects; the sub-command is not used.
    switch (command) {
    case cmd::bkl_driver_current:
        for (int t = 0; t < 4; ++t) draw_brightness(t);
        break;
    case cmd::bkl_effect:
        draw_effect_strip();
        refresh_effect();
        break;
    case cmd::bkl_speed: refresh_effect(); break;
    case cmd::bkl_master_switch: refresh_switch(); break;
    default: break;
    }
}

// ---------------------------------------------------------------- brightness

void Tled_bkl_edit_frame::draw_brightness(int tag) {
    value_bar* bar = brightness_bars_[size_t(tag)];
    const unsigned range = backlight::brightness_range(tag);
    const unsigned v = backlight::shown_brightness(led(), tag);
    bar->set_fill(backlight::brightness_fill(bar->width(), v, range));
    // The driver current is shown as a bare number, the three channels as a percentage.
    bar->set_text(tag == backlight::type_driver_current ? QString::number(v) : QString::number(v) + QLatin1Char('%'));
    bar->set_value(int(v), 0, int(range));
}

bool Tled_bkl_edit_frame::brightness_press(int tag, int x) {
    if (!bars_accept()) return false;
    // The four brightness values lie side by side in the record from off_driver_current, one byte
    // per tag; a position that gives no value leaves the record unchanged.
    if (const auto v = backlight::brightness_at(x, brightness_bars_[size_t(tag)]->width(),
                                                backlight::brightness_range(tag), true)) {
        led()[led::off_driver_current + size_t(tag)] = uint8_t(*v);
        draw_brightness(tag);
    }
    // True even when the position set nothing, so the press still counts and the drag scope stays
    // open.
    return true;
}

void Tled_bkl_edit_frame::brightness_drag(int tag, int x) {
    // Only the master switch is checked here; the layout test was already passed at press time.
    if (!led::master_on(led())) return;
    if (const auto v = backlight::brightness_at(x, brightness_bars_[size_t(tag)]->width(),
                                                backlight::brightness_range(tag), false)) {
        led()[led::off_driver_current + size_t(tag)] = uint8_t(*v);
        draw_brightness(tag);
    }
}

void Tled_bkl_edit_frame::brightness_release(int tag, Qt::MouseButton button) {
    // Only a left-button release sends, and it sends the byte the record now holds, not the last
    // mouse position.
    if (button != Qt::LeftButton || !led::master_on(led())) return;
    send(tag, led()[led::off_driver_current + size_t(tag)]);
}

// ---------------------------------------------------------------- effects

QString Tled_bkl_edit_frame::builtin_caption() const {
    const uint8_t* s = const_cast<Tled_bkl_edit_frame*>(this)->led();
    const unsigned index = s[led::off_effect];
    // An index below the built-in count names a built-in effect; otherwise the built-in band says
    // none is shown.
    if (index < led::builtin_count(s))
        return host().lng(txt::builtin_current.id, txt::builtin_current.text) + QString::number(index);
    return host().lng(txt::builtin_not_shown.id, txt::builtin_not_shown.text);
}

QString Tled_bkl_edit_frame::custom_caption() const {
    const uint8_t* s = const_cast<Tled_bkl_edit_frame*>(this)->led();
    const unsigned index = s[led::off_effect], b = led::builtin_count(s);
    // Custom effects are counted from zero: with 17 built-in and 20 in all, index 18 reads as
    // custom 1.
    if (index >= b && index < s[led::off_effect_count])
        return host().lng(txt::custom_current.id, txt::custom_current.text) + QString::number(index - b);
    return host().lng(txt::custom_not_shown.id, txt::custom_not_shown.text);
}

void Tled_bkl_edit_frame::draw_effect_strip() {
    const uint8_t* s = led();
    const unsigned n = s[led::off_effect_count], index = s[led::off_effect];
    const unsigned b = led::builtin_count(s);
    QStringList labels;
    // Nothing is drawn while the current index names no effect, nor for a
    // count the record cannot hold (17 built-in and 8 custom effects).
    if (index < n && n <= b + led::custom_group_count)
        for (unsigned i = 0; i < n; ++i) labels << QString::number(i < b ? i : i - b);
    const QRect g = icon_bkl_eff_select_->geometry();
    icon_bkl_eff_select_->set_cells(labels, selector_strip::arrangement::upper_half);
    // The strip is placed again at its old position and height and the full page width once its
    // cells are set.
    icon_bkl_eff_select_->place(g.x(), g.y(), int(float(page_width) * host().scale()), g.height());
    for (int i = 0; i < labels.size(); ++i)
        icon_bkl_eff_select_->set_cell_colour(i, unsigned(i) < b ? builtin_cell : custom_cell);
    // The selected cell is the raw record index, which covers built-in and custom cells alike; an
    // empty strip is hidden.
    icon_bkl_eff_select_->set_selected(labels.isEmpty() ? -1 : int(index));
    icon_bkl_eff_select_->setVisible(!labels.isEmpty());
}

void Tled_bkl_edit_frame::effect_chosen(int cell) {
    if (!bars_accept()) return;
    {
        // The scope ends with this block, so the edit action holds only the effect byte and is
        // closed before the redraw and the send.
        const edit_scope action = edit({record_ref::of(record_kind::lighting)});
        led()[led::off_effect] = uint8_t(cell);
    }
    draw_effect_strip();
    refresh_effect();
    send(backlight::type_effect, uint32_t(cell));
}

void Tled_bkl_edit_frame::refresh_effect() {
    const uint8_t* s = led();
    speed_ = led::current_speed(s);
    param_ = led::current_parameter(s);
    // Correction controls are shown only for an effect with a centre; their combo indexes come
    // from the effect's signed centre bytes.
    const bool centre = led::current_has_centre(s);
    show_correction(centre);
    if (centre) {
        const uint8_t* e = led::builtin_effect(s, s[led::off_effect]);
        centre_x_box_->setCurrentIndex(backlight::centre_position(int8_t(e[led::eff_off_centre_x])));
        centre_y_box_->setCurrentIndex(backlight::centre_position(int8_t(e[led::eff_off_centre_y])));
    }
    labels_[3]->setEnabled(speed_.enabled);
    labels_[4]->setEnabled(param_.enabled);
    draw_adjustable(icon_bkl_eff_speed_, speed_);
    draw_adjustable(icon_bkl_eff_para_, param_);
    // From here on, apply_texts and record_edited redraw the adjustable bars too.
    initialised_ = true;
}

void Tled_bkl_edit_frame::draw_adjustable(value_bar* bar, const led::adjustable& a) {
    bar->set_active(a.enabled);
    // A value the current effect does not use shows an empty bar and the "nothing adjustable"
    // text.
    if (!a.enabled) {
        bar->set_fill(0);
        bar->set_text(host().lng(txt::nothing_adjustable.id, txt::nothing_adjustable.text));
        return;
    }
    const int fill = backlight::adjustable_fill(bar->width(), a.value, a.minimum, a.maximum);
    // A computed fill below 1 is drawn as empty.
    bar->set_fill(fill >= 1 ? fill : 0);
    bar->set_text(txt::fill(host().lng(txt::adjustable_bar.id, txt::adjustable_bar.text),
                            {int64_t(a.minimum), int64_t(a.maximum), int64_t(a.value)}));
    bar->set_value(a.value, a.minimum, a.maximum);
}

// ---------------------------------------------------------------- speed and parameter

bool Tled_bkl_edit_frame::adjustable_press(bool speed, int x) {
    // A press is refused when the lights are off, there is no key-light layout, or the current
    // effect has no such value.
    if (!bars_accept() || !(speed ? speed_ : param_).enabled) return false;
    adjustable_set(speed, x, true);
    return true;
}

void Tled_bkl_edit_frame::adjustable_drag(bool speed, int x) {
    if (!led::master_on(led())) return;
    adjustable_set(speed, x, false);
}

void Tled_bkl_edit_frame::adjustable_set(bool speed, int x, bool pressing) {
    value_bar* bar = speed ? icon_bkl_eff_speed_ : icon_bkl_eff_para_;
    led::adjustable& a = speed ? speed_ : param_;
    // Both the record and the cached copy get the new value, so the release sends and later
    // redraws show the same number.
    const auto v = backlight::adjustable_at(x, bar->width(), a.minimum, a.maximum, pressing);
    if (!v) return;
    uint8_t* s = led();
    if (speed) {
        led::set_current_speed(s, *v);
        a.value = uint8_t(*v);
    } else {
        led::set_current_parameter(s, uint8_t(*v));
        a.value = uint8_t(*v);
    }
    // The fill follows the pointer, one pixel less when dragging than when pressing; near either
    // end (along 2 or less, or within 2 px of the width) the old fill stays while text and value
    // still change.
    const int along = pressing ? x - 2 : x - 1;
    if (along > 2 && along < bar->width() - 2) bar->set_fill(along);
    bar->set_text(txt::fill(host().lng(txt::adjustable_bar.id, txt::adjustable_bar.text),
                            {int64_t(a.minimum), int64_t(a.maximum), int64_t(*v)}));
    bar->set_value(int(*v), a.minimum, a.maximum);
}

// ---------------------------------------------------------------- correction and switch

void Tled_bkl_edit_frame::show_correction(bool visible) {
    // Visibility of the correction controls follows the effect; enable_correction below sets their
    // enabled state from the master switch.
    for (QWidget* w : {static_cast<QWidget*>(labels_[5]), static_cast<QWidget*>(labels_[6]),
                       static_cast<QWidget*>(labels_[7]), static_cast<QWidget*>(centre_x_box_),
                       static_cast<QWidget*>(centre_y_box_)})
        w->setVisible(visible);
}

void Tled_bkl_edit_frame::enable_correction(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(labels_[5]), static_cast<QWidget*>(labels_[6]),
                       static_cast<QWidget*>(labels_[7]), static_cast<QWidget*>(centre_x_box_),
                       static_cast<QWidget*>(centre_y_box_)})
        w->setEnabled(enabled);
}

void Tled_bkl_edit_frame::centre_chosen(int axis, int position) {
    uint8_t* s = led();
    // Only combo indexes 0..2 are accepted, and only while the current effect has a centre to
    // correct.
    if (!led::current_has_centre(s) || position < 0 || position > 2) return;
    uint8_t* e = led::builtin_effect(s, s[led::off_effect]);
    {
        const edit_scope action = edit({record_ref::of(record_kind::lighting)});
        // The record keeps the signed offset: index 0 is stored as int8 -1, index 2 as 1.
        e[axis == 0 ? led::eff_off_centre_x : led::eff_off_centre_y] = uint8_t(int8_t(position - 1));
    }
    // The command carries the combo index 0..2, not the signed offset written to the record.
    send(axis == 0 ? backlight::type_centre_x : backlight::type_centre_y, uint32_t(position));
}

void Tled_bkl_edit_frame::master_toggled(bool on) {
    // Without a layout the switch springs back to off and neither the record nor the keyboard
    // changes.
    if (!layout::present(layout())) {
        master_switch_->setChecked(false);
        return;
    }
    {
        const edit_scope action = edit({record_ref::of(record_kind::lighting)});
        led()[led::off_master] = on ? 1 : 0;
    }
    enable_correction(on);
    // Before the first full refresh the record is still changed but nothing is sent.
    if (initialised_) send(backlight::type_master, led()[led::off_master]);
}

} // namespace qvk
