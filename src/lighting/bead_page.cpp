/*
 * Builds the bead page on a root widget placed on the canvas, fills the list with one line per
 * bead found in the keyboard layout, and edits bead bytes directly in the tool's copy of the
 * lighting record. Picking exactly one line loads that bead's format and brightness into the strip
 * and bar. A format choice, or a left release on the bar, writes to every selected bead inside one
 * edit scope. A press or drag only changes the page's own brightness_. Nothing reaches the
 * keyboard until the save button sends the whole bead block. Undo and redo come back through
 * record_edited, which redraws every line.
 */
#include "lighting/bead_page.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "common/kb_layout.h"
#include "lighting/ambient_texts.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/caption_fit.h"
#include "ui/page_host.h"
#include "ui/selector_strip.h"
#include "ui/value_bar.h"

namespace qvk {

namespace {

using namespace ambient_text;

// Cell colour for both format cells of the strip.
constexpr QRgb format_cell_colour = 0x06B025;
// Index 0 is GRB and 1 is RGB. The same index is used for the strip's cells and for
// led::bead_rgb's result.
const char* const format_names[2] = {"GRB", "RGB"};

// Design positions at scale 1.
constexpr int margin = 20;
constexpr int list_width = 360;
// Left edge of the right-hand column: 20 + 360 + 20 = 400.
constexpr int right_x = margin + list_width + 20;
constexpr int right_width = 400;

} // namespace

// Controls must exist before apply_texts writes into them. The list is filled last, so its lines
// already get texts from host.
Tbkl_user_led_editer::Tbkl_user_led_editer(page_host& host, QWidget* canvas) : lighting_part_page(host, led::part_beads), canvas_(canvas) {
    build_controls();
    apply_texts();
    fill_list();
}

// The page's widgets are deleted before the canvas's minimum size is released, so the canvas can
// shrink once the page is gone.
Tbkl_user_led_editer::~Tbkl_user_led_editer() {
    root_.reset();
    canvas_->setMinimumSize(0, 0);
}

// Writes through this pointer change the host's copy of the lighting record in place.
uint8_t* Tbkl_user_led_editer::led_state() { return host().records().lighting.data(); }

void Tbkl_user_led_editer::build_controls() {
    const float s = host().scale();
    // Converts design positions to pixels with the host's scale, truncating.
    auto at = [s](int v) { return int(float(v) * s); };
    root_ = std::make_unique<QWidget>(canvas_);
    QWidget* r = root_.get();
    auto label = [&](int i, int x, int y, int w, int h) {
        auto* l = new QLabel(r);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setWordWrap(true);
        l->setGeometry(at(x), at(y), at(w), at(h));
        labels_[size_t(i)] = l;
    };
    label(0, margin, 10, list_width, 60);
    lb1_ = new QListWidget(r);
    lb1_->setObjectName(QStringLiteral("lb1"));
    lb1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lb1_->setGeometry(at(margin), at(74), at(list_width), at(420));
    // deferred_ is the context object, so the connection is dropped when the page's deferred_
    // member is destroyed.
    QObject::connect(lb1_, &QListWidget::itemSelectionChanged, &deferred_, [this] { lb1Click(); });

    label(1, right_x, 10, right_width, 100);
    icon_data_mode_sel_ = new selector_strip(r);
    icon_data_mode_sel_->setObjectName(QStringLiteral("icon_data_mode_sel"));
    icon_data_mode_sel_->set_cells({QString::fromLatin1(format_names[0]), QString::fromLatin1(format_names[1])});
    icon_data_mode_sel_->set_cell_colour(format_cell_colour);
    // Width for two 80-unit cells plus 4 units between them.
    icon_data_mode_sel_->place(at(right_x), at(114), at(2 * 80 + 4), at(34));
    icon_data_mode_sel_->on_select = [this](int cell) { icon_data_mode_sel_choose(unsigned(cell)); };

    label(2, right_x, 170, right_width, 80);
    percentage_bar_ = new value_bar(r);
    percentage_bar_->setObjectName(QStringLiteral("percentage_bar"));
    percentage_bar_->setGeometry(at(right_x), at(254), at(right_width), at(30));
    // Returning true accepts the press. A press already moves the bar, just as a drag does.
    percentage_bar_->on_press = [this](int x) {
        brightness_from(x);
        return true;
    };
    percentage_bar_->on_drag = [this](int x) { brightness_from(x); };
    // The release position is ignored; the value comes from the last press or drag.
    percentage_bar_->on_release = [this](Qt::MouseButton b, int) { brightness_released(b); };

    save_button_ = new QPushButton(r);
    save_button_->setObjectName(QStringLiteral("Button1"));
    save_button_->setGeometry(at(right_x), at(310), at(200), at(32));
    QObject::connect(save_button_, &QPushButton::clicked, &deferred_, [this] { Button1Click(); });

    // At scale 1 the root is 820 x 514: the right column's end plus a margin, and the list's
    // bottom plus a margin. The canvas is kept at least that large.
    root_->setGeometry(0, 0, at(right_x + right_width + margin), at(74 + 420 + margin));
    root_->show();
    canvas_->setMinimumSize(root_->size());
}

// Re-run on a language change. It also re-texts every list line and the bar caption from the
// current brightness_.
void Tbkl_user_led_editer::apply_texts() {
    for (size_t i = 0; i < labels_.size(); ++i) {
        const QString t = host().lng(bead_labels[i].id, bead_labels[i].text);
        labels_[i]->setText(t);
        labels_[i]->setToolTip(t);
    }
    save_button_->setText(host().lng(bead_save.id, bead_save.text));
    icon_data_mode_sel_->setToolTip(host().lng(format_strip_hint.id, format_strip_hint.text));
    percentage_bar_->setToolTip(host().lng(brightness_bar_hint.id, brightness_bar_hint.text));
    // Only rows present in both the widget and lines_ are redrawn, because the list may still be
    // empty at this point.
    for (int i = 0; i < lb1_->count() && size_t(i) < lines_.size(); ++i) redraw_line(i);
    percentage_bar_->set_text(fill(host().lng(bead_bar.id, bead_bar.text), {int64_t(brightness_)}));
    percentage_bar_->set_value(int(brightness_), 0, int(beads::max_brightness));
    fit_captions(root_.get());
    // Set again after the captions are fitted, so the canvas follows the root's current size.
    canvas_->setMinimumSize(root_->size());
}

// The tag is ignored; the list is rebuilt from the current layout each time the page opens.
void Tbkl_user_led_editer::open(int) { fill_list(); }

// ---------------------------------------------------------------- the list

QString Tbkl_user_led_editer::line_text(const beads::bead_line& b) {
    // The brightness here is the raw stored value, not capped as show_bead caps it.
    return fill(host().lng(bead_line.id, bead_line.text),
                {int64_t(b.number), std::string(format_names[led::bead_rgb(led_state(), b.chain_pos) ? 1 : 0]),
                 int64_t(led::bead_brightness(led_state(), b.chain_pos))});
}

void Tbkl_user_led_editer::redraw_line(int line) { lb1_->item(line)->setText(line_text(lines_[size_t(line)])); }

void Tbkl_user_led_editer::fill_list() {
    // Signals are blocked while the list is cleared and refilled, so lb1Click does not run for a
    // half-built list.
    lines_ = beads::bead_lines(host().records().kb_layout.data());
    {
        const QSignalBlocker quiet(lb1_);
        lb1_->clear();
        for (const beads::bead_line& b : lines_) lb1_->addItem(line_text(b));
    }
    // With no beads, the save button is disabled and nothing is selected.
    save_button_->setEnabled(!lines_.empty());
    if (!lines_.empty()) {
        lb1_->setCurrentRow(0);
        lb1Click();
    }
}

// Rows are sorted so edits reach the beads in list order, whatever order the selection was made
// in.
std::vector<int> Tbkl_user_led_editer::selected_lines() const {
    std::vector<int> rows;
    for (const QListWidgetItem* it : lb1_->selectedItems()) rows.push_back(lb1_->row(it));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// With several lines selected the bar keeps its last value, and a release applies that value to
// all of them.
void Tbkl_user_led_editer::lb1Click() {
    const std::vector<int> rows = selected_lines();
    if (rows.size() == 1) show_bead(rows[0]);
}

// A bead beyond the chain's length keeps the bar as it was; its format is
// still shown.
void Tbkl_user_led_editer::show_bead(int line) {
    const beads::bead_line& b = lines_[size_t(line)];
    icon_data_mode_sel_->set_selected(led::bead_rgb(led_state(), b.chain_pos) ? 1 : 0);
    // The chain length is read from the layout record.
    if (b.chain_pos >= host().records().kb_layout[layout::off_chain_length]) return;
    // shown_brightness caps a stored value above max_brightness and also stores the capped value
    // in the record.
    brightness_ = beads::shown_brightness(led_state(), b.chain_pos);
    percentage_bar_->set_fill(beads::brightness_fill(brightness_, percentage_bar_->width()));
    percentage_bar_->set_text(fill(host().lng(bead_bar.id, bead_bar.text), {int64_t(brightness_)}));
    percentage_bar_->set_value(int(brightness_), 0, int(beads::max_brightness));
    redraw_line(line); // a corrected brightness shows on its line too
}

// ---------------------------------------------------------------- format and brightness

void Tbkl_user_led_editer::icon_data_mode_sel_choose(unsigned format) {
    const std::vector<int> rows = selected_lines();
    // Formats other than 0 and 1 are ignored, and so is a choice made with nothing selected.
    if (format > 1 || rows.empty()) return;
    // The scope is held across the loop, so all the selected beads' changes form one edit.
    const edit_scope action = edit({record_ref::of(record_kind::lighting)});
    for (int line : rows) {
        // Only the format bit changes; the bead's brightness bits are kept.
        beads::set_rgb(led_state(), lines_[size_t(line)].chain_pos, format == 1);
        redraw_line(line);
    }
    icon_data_mode_sel_->set_selected(int(format));
}

void Tbkl_user_led_editer::brightness_from(int x) {
    const int w = percentage_bar_->width();
    // Presses within two pixels of either edge are ignored. Example: on a 404-pixel bar, x = 202
    // gives (202-1)/(404-4), about half of max_brightness, and a fill of 201.
    if (x < 2 || x > w - 2) return;
    brightness_ = beads::brightness_at(x, w);
    percentage_bar_->set_fill(x - 1);
    percentage_bar_->set_text(fill(host().lng(bead_bar.id, bead_bar.text), {int64_t(brightness_)}));
    percentage_bar_->set_value(int(brightness_), 0, int(beads::max_brightness));
}

// Only the left button commits. Any other release leaves the bar showing a value the record does
// not hold.
void Tbkl_user_led_editer::brightness_released(Qt::MouseButton button) {
    if (button != Qt::LeftButton) return;
    const edit_scope action = edit({record_ref::of(record_kind::lighting)});
    for (int line : selected_lines()) {
        beads::set_brightness(led_state(), lines_[size_t(line)].chain_pos, brightness_);
        redraw_line(line);
    }
}

// Undo or redo changed the lighting record: every line and the bead shown
// are drawn again from it.
void Tbkl_user_led_editer::record_edited(record_ref record) {
    // Changes to other records are ignored. lb1Click then reloads the strip and bar when exactly
    // one line is selected.
    if (record != record_ref::of(record_kind::lighting)) return;
    for (size_t line = 0; line < lines_.size(); ++line) redraw_line(int(line));
    lb1Click();
}

void Tbkl_user_led_editer::Button1Click() {
    // All bead bytes leave in one block, starting at the beads' offset in the lighting record.
    // Format and brightness edits send nothing on their own.
    host().send_block(cmd::write_beads, 0, led_state() + led::off_beads, record_size::beads, 0, true);
}

} // namespace qvk
