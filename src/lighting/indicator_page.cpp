/*
 * Builds the indicator-lights page on a shared canvas, together with a drawing of the keyboard.
 * The strip chooses one indicator; `show_indicator` reads its bytes in the lighting record to set
 * the switch, light text, effect buttons and colour swatch. Every change is written inside an
 * `edit_scope` on the lighting record, and a redraw of the keys follows any change that moves the
 * highlight. The key faces come from the function layer chosen on the function-layer page.
 * Clicking a key, while the indicator is on, makes it the indicator's key light. The ambient-light
 * dialog edits the lighting record in place as one action. Save sends the indicators' bytes with
 * the current index.
 */
#include "lighting/indicator_page.h"

#include <QButtonGroup>
#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "functions/func_code.h"
#include "functions/func_description.h"
#include "functions/short_notation.h"
#include "layers/flayer_record.h"
#include "common/colour.h"
#include "lighting/indicator_page_parts.h"
#include "lighting/led_state.h"
#include "lighting/lighting_texts.h"
#include "lighting/user_led_select.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/caption_fit.h"
#include "ui/colour_swatch.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"
#include "ui/selector_strip.h"
#include "ui/toggle_switch.h"

namespace qvk {

namespace {

namespace txt = lighting_text;
namespace ind = led::indicator;

// Unscaled pixel sizes; the constructor multiplies each by the host scale through `px`.
constexpr int left = 16;
constexpr int page_width = 640;
constexpr int label_height = 44;
constexpr int strip_height = 34;
constexpr int switch_width = 90;
constexpr int row_height = 26;
constexpr int button_width = 160;
constexpr int swatch_side = 40;
constexpr int gap = 8;
// Room between the colour swatch and the keyboard drawing.
constexpr int keys_gap = 24;
constexpr QRgb strip_cell = 0x06B025;
constexpr QRgb highlight_fill = 0xFF8C1A;

// The lighting pages draw keys and light-only positions.
bool lighting_position(const layout::key_entry& e) {
    return e.kind == layout::entry_key || e.kind == layout::entry_light_only;
}

QString short_text(const uint8_t* code) {
    // A null code, which `paint_key` passes when a key has no slot, gives an empty caption.
    return code ? QString::fromStdString(func_code_to_short_str(fc_from(code))) : QString();
}

} // namespace

// The keyboard drawing is built with the canvas and the filter above. The constructor lays out the
// widgets, hands the drawing its layout and callbacks, then shows the first indicator and draws
// the keys.
Tbkl_indicator_edit_frame::Tbkl_indicator_edit_frame(page_host& host, QWidget* canvas)
    : lighting_part_page(host, led::part_indicators), canvas_(canvas), drawing_(canvas, lighting_position) {
    const float s = host.scale();
    auto px = [s](int v) { return int(float(v) * s); };
    const int width = px(page_width);
    make_indicator_labels(labels_, canvas_);
    icon_indicator_select_ = make_indicator_strip(canvas_, strip_cell, [this](int i) { choose(unsigned(i)); });
    indicator_switch_ = new toggle_switch(canvas_);
    indicator_switch_->setObjectName(QStringLiteral("ToggleSwitch1"));
    QObject::connect(indicator_switch_, &QAbstractButton::clicked, indicator_switch_, [this](bool on) {
        {
            const edit_scope action = edit({record_ref::of(record_kind::lighting)});
            ind::set_on(indicator(), on);
        }
        draw_keys();
    });
    disp_led_cfg_ = new QLabel(canvas_);
    disp_led_cfg_->setObjectName(QStringLiteral("disp_led_cfg"));
    QFont bold = disp_led_cfg_->font();
    bold.setBold(true);
    disp_led_cfg_->setFont(bold);
    ambient_button_ = new QPushButton(canvas_);
    ambient_button_->setObjectName(QStringLiteral("Button2"));
    QObject::connect(ambient_button_, &QPushButton::clicked, &deferred_, [this] {
        // The dialog runs its own event loop: it opens once the click has
        // been handled.
        QTimer::singleShot(0, &deferred_, [this] { open_ambient_picker(); });
    });
    effects_ = new QButtonGroup(canvas_);
    // Button IDs 0 to 3 are the effect values written to the record by the group's click handler.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(canvas_);
        b->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
        effects_->addButton(b, i);
        effect_buttons_[size_t(i)] = b;
    }
    QObject::connect(effects_, &QButtonGroup::idClicked, effects_,
                     [this](int tag) {
                         const edit_scope action = edit({record_ref::of(record_kind::lighting)});
                         // The clicked button's ID is stored directly as the effect byte.
                         ind::set_effect(indicator(), uint8_t(tag));
                     });
    swatch_ = new colour_swatch(canvas_);
    swatch_->setObjectName(QStringLiteral("Image1"));
    swatch_->on_click = [this](Qt::MouseButton b) {
        // The chosen colour is written as three bytes at the indicator's colour offset.
        swatch_->pick(b, this->host().dialogs());
        const edit_scope action = edit({record_ref::of(record_kind::lighting)});
        colour::to_triple(swatch_->colour(), indicator() + ind::off_colour);
    };
    save_button_ = new QPushButton(canvas_);
    save_button_->setObjectName(QStringLiteral("Button1"));
    QObject::connect(save_button_, &QPushButton::clicked, &deferred_, [this] { save(); });

    int y = px(gap * 2);
    auto place = [&](QWidget* w, int x, int wd, int h) {
        w->setGeometry(x, y, wd, h);
        y += h + px(gap);
    };
    place(labels_[0], px(left), width, px(label_height));
    icon_indicator_select_->place(px(left), y, px(240), px(strip_height));
    y += px(strip_height) + px(gap * 2);
    place(labels_[2], px(left), width, px(label_height));
    place(indicator_switch_, px(left), px(switch_width), px(row_height));
    place(labels_[1], px(left), width, px(label_height));
    // The light text shares its row with the ambient button at the right edge. At scale 1 the text
    // is 640 − 168 = 472 wide and the button starts at x = 496; the button's `place` advances `y`
    // for both.
    disp_led_cfg_->setGeometry(px(left), y, width - px(button_width + gap), px(row_height));
    place(ambient_button_, px(left) + width - px(button_width), px(button_width), px(row_height));
    place(labels_[3], px(left), width, px(label_height));
    for (int i = 0; i < 4; ++i)
        effect_buttons_[size_t(i)]->setGeometry(px(left) + i * (width / 4), y, width / 4, px(row_height));
    y += px(row_height) + px(gap);
    // The swatch and Save share a row, and `y` moves by the swatch's side, the taller of the two.
    swatch_->setGeometry(px(left), y, px(swatch_side), px(swatch_side));
    save_button_->setGeometry(px(left) + width - px(button_width), y, px(button_width), px(row_height));
    y += px(swatch_side);
    drawing_.set_scale(s);
    // `keys_gap` is added unscaled below the swatch row.
    drawing_.set_origin(QPoint(0, y + keys_gap));
    drawing_.set_layout(host.records().kb_layout.data());
    drawing_.set_paint([this](key_picture& k, const layout::key_entry& e) { paint_key(k, e); });
    drawing_.set_click([this](key_picture& k, Qt::MouseButton b, QPoint) { key_clicked(k, b); });
    // `draw_keys` later grows this minimum to fit the drawing.
    canvas_->setMinimumSize(px(left) * 2 + width, y + px(gap));
    for (QWidget* w : canvas_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->show();

    apply_texts();
    choose(0);
    draw_keys();
}

Tbkl_indicator_edit_frame::~Tbkl_indicator_edit_frame() {
    for (QLabel* l : labels_) delete l;
    delete icon_indicator_select_;
    delete indicator_switch_;
    delete disp_led_cfg_;
    for (QRadioButton* b : effect_buttons_) delete b;
    delete effects_;
    delete swatch_;
    delete save_button_;
    delete ambient_button_;
    canvas_->setMinimumSize(0, 0);
}

uint8_t* Tbkl_indicator_edit_frame::indicator() { return ind::at(host().records().lighting.data(), current_); }

// The drawing shows the function layer the user edits on the function-layer
// page, not the keyboard's default layer: the keyboard may report a new
// default at any time, one the tool has not read.
unsigned Tbkl_indicator_edit_frame::layer_shown() const {
    // `host()` is not const, hence the cast.
    return const_cast<Tbkl_indicator_edit_frame*>(this)->host().records().cur_flayer;
}

bool Tbkl_indicator_edit_frame::keys_drawable() const {
    keyboard_records& rec = const_cast<Tbkl_indicator_edit_frame*>(this)->host().records();
    const unsigned layer = layer_shown();
    // Keys are drawn only when the layout is present and usable, the layer index is in range and
    // that layer's record is known.
    return layout::present(rec.kb_layout.data()) && drawing_.layout_usable() && layer < record_size::flayer_count &&
           rec.sources.known(record_ref::flayer(layer));
}

void Tbkl_indicator_edit_frame::open(int) {
    icon_indicator_select_->set_selected(int(current_));
    show_indicator();
    draw_keys();
}

void Tbkl_indicator_edit_frame::record_arrived(uint32_t command, uint32_t) {
    // Only function-layer reads change the key faces, so only they cause a redraw.
    if (command == cmd::read_flayer) draw_keys();
}

void Tbkl_indicator_edit_frame::apply_texts() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QString t = host().lng(txt::indicator_labels[i].id, txt::indicator_labels[i].text);
        labels_[i]->setText(t);
        labels_[i]->setToolTip(t);
    }
    for (size_t i = 0; i < effect_buttons_.size(); ++i)
        effect_buttons_[i]->setText(host().lng(txt::indicator_effects[i].id, txt::indicator_effects[i].text));
    save_button_->setText(host().lng(txt::indicator_save.id, txt::indicator_save.text));
    save_button_->setToolTip(host().lng(txt::indicator_save_hint.id, txt::indicator_save_hint.text));
    ambient_button_->setText(host().lng(txt::indicator_pick_ambient.id, txt::indicator_pick_ambient.text));
    ambient_button_->setToolTip(host().lng(txt::indicator_pick_ambient_hint.id, txt::indicator_pick_ambient_hint.text));
    swatch_->setToolTip(host().lng(txt::indicator_swatch_hint.id, txt::indicator_swatch_hint.text));
    // The light text is built from a translated template, so it is rebuilt after the captions
    // change.
    show_light_text();
    fit_captions(canvas_);
}

// Undo or redo changed the lighting record: the indicator shown is drawn
// again from it.
void Tbkl_indicator_edit_frame::record_edited(record_ref record) {
    if (record != record_ref::of(record_kind::lighting)) return;
    show_indicator();
    draw_keys();
}

void Tbkl_indicator_edit_frame::show_marks() {
    // Each cell of the strip is marked from its own indicator's byte range.
    for (unsigned i = 0; i < led::indicator_count; ++i)
        icon_indicator_select_->set_cell_marked(int(i), led::lighting_edited(host().records(), led::indicator_range(i)));
}

void Tbkl_indicator_edit_frame::close_dialogs() {
    if (open_dialog_) open_dialog_->reject();
}

// ---------------------------------------------------------------- indicators

void Tbkl_indicator_edit_frame::choose(unsigned i) {
    if (i >= led::indicator_count) return;
    current_ = i;
    icon_indicator_select_->set_selected(int(i));
    show_indicator();
    draw_keys();
}

void Tbkl_indicator_edit_frame::show_indicator() {
    const uint8_t* d = indicator();
    indicator_switch_->setChecked(ind::on(d));
    show_light_text();
    // A stored effect beyond the four buttons checks none of them.
    const uint8_t effect = ind::effect(d);
    // An exclusive group does not let its checked button be unchecked. Dropping exclusivity lets
    // every button clear, as when the stored effect is 5.
    effects_->setExclusive(false);
    for (size_t b = 0; b < effect_buttons_.size(); ++b) effect_buttons_[b]->setChecked(b == effect);
    effects_->setExclusive(true);
    swatch_->set_colour(colour::from_triple(d + ind::off_colour));
}

void Tbkl_indicator_edit_frame::show_light_text() {
    const uint32_t w = ind::word(indicator());
    QString t;
    // Any other source leaves the text empty.
    switch (ind::source_of(w)) {
    case ind::source_key: {
        const unsigned c = ind::column_of(w), r = ind::row_of(w);
        const layout::key_entry e = layout::read_key_entry(host().records().kb_layout.data(), c, r);
        // The key-light template is filled with the column, the row and the key ID at that
        // position.
        t = txt::fill(host().lng(txt::indicator_key_light.id, txt::indicator_key_light.text),
                      {int64_t(c), int64_t(r), int64_t(e.key_id)});
        break;
    }
    case ind::source_matrix:
        t = txt::fill(host().lng(txt::indicator_matrix_light.id, txt::indicator_matrix_light.text),
                      {int64_t(ind::x_of(w)), int64_t(ind::y_of(w))});
        break;
    case ind::source_bead:
        t = txt::fill(host().lng(txt::indicator_bead_light.id, txt::indicator_bead_light.text),
                      {int64_t(ind::chain_of(w))});
        break;
    default: break;
    }
    disp_led_cfg_->setText(t);
}

// ---------------------------------------------------------------- keys

int Tbkl_indicator_edit_frame::highlighted_key_id() {
    const uint8_t* d = indicator();
    const uint32_t w = ind::word(d);
    // -1 means no highlight: the indicator is off, or its light is not a key light.
    if (!ind::on(d) || ind::source_of(w) != ind::source_key) return -1;
    const layout::key_entry e =
        layout::read_key_entry(host().records().kb_layout.data(), ind::column_of(w), ind::row_of(w));
    return e.key_id;
}

bool Tbkl_indicator_edit_frame::highlighted(const key_picture& k) const {
    return highlight_id_ >= 0 && int(k.key_id()) == highlight_id_;
}

void Tbkl_indicator_edit_frame::draw_keys() {
    if (!keys_drawable()) {
        // Without a drawable layout or layer, every key picture is hidden rather than drawn from
        // incomplete data.
        drawing_.hide_all();
        return;
    }
    // `paint_key` reads `highlight_id_`, so it is set before the pictures are drawn.
    highlight_id_ = highlighted_key_id();
    drawing_.draw_all();
    const QSize extent = drawing_.extent();
    // `expandedTo` only grows the minimum size, so the drawing never shrinks the space taken by
    // the widgets above it.
    canvas_->setMinimumSize(canvas_->minimumSize().expandedTo(extent + QSize(gap, gap)));
}

void Tbkl_indicator_edit_frame::paint_key(key_picture& k, const layout::key_entry& e) {
    keyboard_records& rec = host().records();
    // With no slot for the key, both captions are empty and no tooltip is set.
    const uint8_t* slot = flayer::slot_code(rec.flayers[layer_shown()].data(), e.key_id, flayer::key_half::press);
    const uint8_t* release = slot ? slot + flayer::off_release : nullptr;
    const uint8_t* press = slot ? slot + flayer::off_press : nullptr;
    key_face face;
    face.key_id = e.key_id;
    face.upper = short_text(release);
    face.lower = short_text(press);
    if (highlight_id_ >= 0 && e.key_id == unsigned(highlight_id_)) face.plain_fill = highlight_fill;
    drawing_.paint_face(k, draw_style{}, face);
    if (slot)
        k.setToolTip(host().lng(600, "按键弹起：") +
                     QString::fromStdString(func_code_to_desc_str(host().texts(), fc_from(release), false)) +
                     QStringLiteral("\n") + host().lng(601, "按键按下：") +
                     QString::fromStdString(func_code_to_desc_str(host().texts(), fc_from(press), false)));
}

// A key becomes the indicator's light only while the indicator is on.
void Tbkl_indicator_edit_frame::key_clicked(key_picture& k, Qt::MouseButton) {
    uint8_t* d = indicator();
    // While the indicator is off, clicks on keys change nothing.
    if (!ind::on(d)) return;
    {
        const edit_scope action = edit({record_ref::of(record_kind::lighting)});
        // The light word is rebuilt to name the clicked key's column and row.
        ind::set_word(d, ind::with_key(ind::word(d), k.column(), k.row()));
    }
    show_light_text();
    // Redrawing replaces the pictures: the click's picture is not used
    // after this point.
    QTimer::singleShot(0, &deferred_, [this] { draw_keys(); });
}

// ---------------------------------------------------------------- ambient lights and saving

void Tbkl_indicator_edit_frame::open_ambient_picker() {
    // While the window is closing, or while a dialog is already open, the request is dropped.
    if (host().closing() || open_dialog_) return;
    keyboard_records& rec = host().records();
    // The dialog edits the record in place while it is open: one action.
    const edit_scope action = edit({record_ref::of(record_kind::lighting)});
    {
        page_host& h = host();
        // The dialog receives the layout, the whole lighting record and the current index, plus a
        // translator that calls the host's `lng`.
        Tuser_led_select dialog(rec.kb_layout.data(), rec.lighting.data(), current_,
                                [&h](uint32_t id, const char* def) { return h.lng(id, def); }, host().dialog_parent());
        // The dialog opens at the mouse cursor.
        dialog.move(QCursor::pos());
        open_dialog_ = &dialog;
        host().dialogs().run_modal(dialog);
    }
    show_light_text();
    draw_keys();
}

void Tbkl_indicator_edit_frame::save() {
    // The indicators' block of the lighting record goes out with the current index as the
    // command's second argument.
    host().send_block(cmd::write_indicator_lights, uint8_t(current_),
                      host().records().lighting.data() + led::off_indicators, led::indicators_size, 0, true);
}

} // namespace qvk
