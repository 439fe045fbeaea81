/*
 * Sets up the function-layer page on top of layer_page_base. The flayer_kind table ties the shared
 * code to this page's record count and size, read and write commands, strip events, file format
 * and dialog texts, plus lambdas that reach or clear one layer's buffer. The page makes its strip,
 * and on demand an fl_edit_class editor bound to the keyboard records, cur_layer_ and shared
 * key-cap pictures. Most notifications from the base simply redraw that editor. A left click
 * schedules a picker that edits a copy of the clicked code and writes it back inside an edit
 * scope.
 */
#include "layers/flayer_page.h"

#include <QComboBox>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "layers/layer_state.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/key_cap_pictures.h"
#include "ui/page_host.h"

namespace qvk {

namespace {

const layer_file_dialog_texts flayer_file_texts{"function layer cfg file(*.Fl_Cfg);;all file(*.*)",
                                                "Fl_Cfg",
                                                "choice a hw cfg file...",
                                                "]create fail！",
                                                {339, "文件大小错误！"},
                                                {340, "文件读取错误！"},
                                                {9650, "不是功能层文件 (.Fl_Cfg)"}};

// Aggregate initialisation: the entries must follow the field order of layer_page_kind. The final
// lambda clears a layer by filling all record_size::flayer bytes with zero.
const layer_page_kind flayer_kind{
    record_kind::flayer,
    record_size::flayer_count,
    record_size::flayer,
    cmd::read_flayer,
    cmd::write_flayer,
    layer_state::off_default_flayer,
    ev_flayer_save,
    ev_flayer_save_as,
    ev_flayer_load,
    ev_flayer_clear,
    flayer_file_format,
    &flayer_file_texts,
    [](keyboard_records& rec, unsigned n) { return rec.flayers[n].data(); },
    [](uint8_t* layer) { std::fill_n(layer, record_size::flayer, uint8_t(0)); },
};

} // namespace

flayer_page::flayer_page(page_host& host, QWidget* canvas) : layer_page_base(host, canvas, flayer_kind) {}

// The editor is destroyed in the body, before any member is torn down, because it holds pointers
// to the key-cap pictures and to cur_layer_.
flayer_page::~flayer_page() { fl_edit_.reset(); }

std::unique_ptr<layer_strip> flayer_page::make_strip(layer_strip_callback callback) {
    return std::make_unique<flayer_mgr>(canvas_, host().scale(), host().records().layer_state.data(), host().texts(),
                                        std::move(callback));
}

// The trigger-layer page draws its key matrix with the codes of the
// function layer shown here.
void flayer_page::layer_set() { host().records().cur_flayer = cur_layer_; }

QRect flayer_page::notice_span() const {
    // The notice runs from the scaled left margin to the scale combo's right edge, at the strip's
    // bottom, with zero height.
    const int left = int(float(canvas_margin) * host().scale());
    const int bottom = strip()->bottom();
    return QRect(QPoint(left, bottom), QPoint(strip()->scale_combo()->geometry().right(), bottom));
}

void flayer_page::editor_layer_unread() {
    if (fl_edit_) fl_edit_->redraw();
}

void flayer_page::redraw_editor() {
    if (fl_edit_) fl_edit_->redraw();
}

void flayer_page::editor_texts() {
    if (fl_edit_) fl_edit_->redraw();
}

void flayer_page::layer_replaced(replaced_by, bool loaded) {
    // A loaded layer opens the editor only after the initial read has finished. Otherwise an
    // existing editor is redrawn, and it hides its keys if the layer is not known.
    if (loaded && host().initial_read_finished())
        show_flayer_editor();
    else if (fl_edit_)
        fl_edit_->redraw();
}

// ---------------------------------------------------------------- editor

void flayer_page::show_flayer_editor() {
    // The editor is created on first use. The generation count marks each new editor so that a
    // pending picker can tell it apart.
    if (!fl_edit_) {
        keyboard_records& rec = host().records();
        if (!dev_icon_collocation_) dev_icon_collocation_ = std::make_unique<key_cap_pictures>();
        fl_edit_ = std::make_unique<fl_edit_class>(canvas_, host().scale(), host().texts());
        ++editor_generation_;
        fl_edit_->set_layout(rec.kb_layout.data());
        // The editor holds a pointer to cur_layer_, so it follows layer switches but shows them
        // only when redrawn.
        fl_edit_->set_layer_buffers(&rec.flayers, &rec.sources, &cur_layer_);
        fl_edit_->set_pictures(dev_icon_collocation_.get());
        fl_edit_->set_draw_style(draw_styles_[0]);
        fl_edit_->set_key_click([this](Qt::MouseButton b, unsigned layer, unsigned key_id, bool press_half,
                                       unsigned column, unsigned row) {
            flayer_key_click(b, layer, key_id, press_half, column, row);
        });
        fl_edit_->set_edit_begin(
            [this](unsigned layer) -> std::optional<edit_scope> { return edit({record_ref::flayer(layer)}); });
        fl_edit_->set_view_scale(0);
        // Under a strip that is taller than usual (a large screen scale) the
        // drawing moves down with it.
        if (strip())
            fl_edit_->set_top_offset(std::max(fl_edit_class::default_top_offset, strip()->bottom() + strip_gap));
        fl_edit_->build();
    } else {
        fl_edit_->redraw();
    }
    fit_canvas();
}

void flayer_page::fit_canvas() {
    QSize need(0, 0);
    if (strip()) {
        const QComboBox* last = strip()->scale_combo();
        // right() is inclusive, so + 1 turns it into a width.
        need = QSize(last->geometry().right() + 1, strip()->bottom());
    }
    if (fl_edit_) need = need.expandedTo(fl_edit_->extent());
    canvas_->setMinimumSize(need + QSize(canvas_margin, canvas_margin));
}

void flayer_page::flayer_key_click(Qt::MouseButton button, unsigned layer, unsigned key_id, bool press_half,
                                   unsigned column, unsigned row) {
    // Right and middle clicks were already handled by the editor, which clears or disables the
    // code in place.
    if (button != Qt::LeftButton) return;
    // The picker runs its own event loop; it opens once the click has been
    // handled, so that nothing the loop does can pull the key away under
    // the click.
    QTimer::singleShot(0, &deferred_, [this, layer, key_id, press_half, column, row] {
        open_flayer_picker(layer, key_id, press_half, column, row);
    });
}

void flayer_page::open_flayer_picker(unsigned layer, unsigned key_id, bool press_half, unsigned column,
                                     unsigned row) {
    // These checks run again because the page may have changed between the click and the timer.
    if (!fl_edit_ || layer >= record_size::flayer_count || host().closing()) return;
    uint8_t* const buffer = host().records().flayers[layer].data();
    uint8_t* const target =
        flayer::slot_code(buffer, key_id, press_half ? flayer::key_half::press : flayer::key_half::release);
    if (!target) return;
    // The picker edits a copy, written back once it has returned.
    func_code code = fc_from(target);
    const unsigned generation = editor_generation_;
    run_picker(code);
    // The picker's event loop may replace or destroy the editor; the result is then dropped
    // unwritten.
    if (!fl_edit_ || generation != editor_generation_) return;
    {
        // The edit scope covers only the write-back and ends before the key is redrawn.
        const edit_scope action = edit({record_ref::flayer(layer)});
        std::memcpy(target, code.data(), code.size());
        if (press_half) flayer::copy_held_press_to_release(flayer::key_slot(buffer, key_id));
    }
    fl_edit_->draw_key(column, row);
}

// ---------------------------------------------------------------- strip events

void flayer_page::other_strip_event(int index, int event) {
    switch (event) {
    case ev_flayer_colours:
        // An index outside draw_styles_ is ignored.
        if (fl_edit_ && index >= 0 && index < int(draw_styles_.size())) {
            fl_edit_->set_draw_style(draw_styles_[size_t(index)]);
            fl_edit_->redraw();
        }
        break;
    case ev_flayer_scale:
        if (fl_edit_) {
            fl_edit_->set_view_scale(index);
            fl_edit_->redraw();
            // A new scale changes the drawing's extent, so the canvas is resized to fit.
            fit_canvas();
        }
        break;
    default: break;
    }
}

} // namespace qvk
