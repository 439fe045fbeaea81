/*
 * Binds the shared layer page to trigger layers and adds the editor frame below the strip. The
 * editor is made lazily, only once the strip exists, and is placed below the strip or below the
 * notice while it shows. The canvas minimum size grows to hold both the strip and the editor.
 * Refreshes, redraws and text changes reach the editor only when it exists. Code picking is
 * deferred to a zero-delay timer and guarded by the shown layer and editor_generation_, so a
 * picker whose layer or editor changed meanwhile writes nothing.
 */
#include "layers/tlayer_page.h"

#include <QTimer>
#include <QWidget>

#include "layers/layer_state.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/page_host.h"
#include "ui/unread_notice.h"

namespace qvk {

namespace {

// Each of the last three entries pairs a text id with the default text used when no translation is
// found.
const layer_file_dialog_texts tlayer_file_texts{"trigger layer cfg file(*.Tl_Cfg);;all file(*.*)",
                                                "Tl_Cfg",
                                                "choice a trigger cfg file...",
                                                "]create fail!",
                                                {342, "文件大小错误！"},
                                                {343, "文件读取错误！"},
                                                {9651, "不是触发层文件 (.Tl_Cfg)"}};

// Tells the base page how trigger layers are stored and moved: the record kind and counts, read
// and write commands, the layer-state offset of the active layer, the strip's events, the file
// format and texts, an accessor giving layer n's bytes, and the clearing function.
const layer_page_kind tlayer_kind{
    record_kind::tlayer,
    record_size::tlayer_count,
    record_size::tlayer,
    cmd::read_tlayer,
    cmd::write_tlayer,
    layer_state::off_active_tlayer,
    ev_tlayer_save,
    ev_tlayer_save_as,
    ev_tlayer_load,
    ev_tlayer_clear,
    tlayer_file_format,
    &tlayer_file_texts,
    [](keyboard_records& rec, unsigned n) { return rec.tlayers[n].data(); },
    tlayer::clear_layer,
};

} // namespace

tlayer_page::tlayer_page(page_host& host, QWidget* canvas) : layer_page_base(host, canvas, tlayer_kind) {}

tlayer_page::~tlayer_page() { tl_edit_.reset(); }

void tlayer_page::tl_0Execute(unsigned layer) {
    // A picker still open for the layer shown before writes nothing.
    if (layer < record_size::tlayer_count) ++editor_generation_;
    open_layer(layer);
}

std::unique_ptr<layer_strip> tlayer_page::make_strip(layer_strip_callback callback) {
    // The strip is given a pointer into the records' layer-state bytes, not a copy of them.
    return std::make_unique<tlayer_mgr>(canvas_, host().scale(), host().records().layer_state.data(), host().texts(),
                                        std::move(callback));
}

QRect tlayer_page::notice_span() const {
    const int bottom = strip()->buttons_bottom();
    // Both corners share the same y, so the span is one line at the buttons' bottom, running from
    // the first button to the right edge of tile 7.
    return QRect(QPoint(strip()->buttons_left(), bottom), QPoint(strip()->tile(7)->geometry().right(), bottom));
}

void tlayer_page::layer_source_shown() {
    place_editor();
    fit_canvas();
}

void tlayer_page::place_editor() {
    if (!tl_edit_ || !strip()) return;
    const int gap = int(float(strip_gap) * host().scale());
    int top = strip()->buttons_bottom() + gap;
    // While the notice is visible, the editor goes half a gap below the notice instead of a full
    // gap below the buttons.
    if (notice() && notice()->isVisibleTo(canvas_)) top = notice()->geometry().bottom() + 1 + gap / 2;
    tl_edit_->move(strip()->buttons_left(), top);
}

void tlayer_page::editor_layer_unread() {
    if (tl_edit_) tl_edit_->refresh();
}

void tlayer_page::redraw_editor() {
    if (tl_edit_) tl_edit_->redraw();
}

void tlayer_page::editor_texts() {
    if (tl_edit_) tl_edit_->apply_texts();
}

void tlayer_page::layer_replaced(replaced_by how, bool) {
    if (how == replaced_by::clearing) {
        // The editor is made if it is missing, but not shown by this.
        ensure_tl_editor();
    } else if (tl_edit_) {
        tl_edit_->refresh();
    }
}

// ---------------------------------------------------------------- editor

void tlayer_page::show_tl_editor() {
    if (!ensure_tl_editor()) return;
    tl_edit_->show();
    fit_canvas();
}

bool tlayer_page::ensure_tl_editor() {
    if (!strip()) return false;
    if (!tl_edit_) {
        keyboard_records& rec = host().records();
        Ttl_edit_frame::params p;
        p.records = &rec;
        p.cur_flayer = &rec.cur_flayer;
        p.cur_tlayer = &cur_layer_;
        p.scale = host().scale();
        p.texts = &host().texts();
        p.dialogs = &host().dialogs();
        p.pick = [this](tlayer::page kind, unsigned item, unsigned which) { pick_code(kind, item, which); };
        // cur_layer_ is read when the edit begins, not when the frame is made, so each edit covers
        // the layer shown at that moment.
        p.begin_edit = [this]() -> std::optional<edit_scope> { return edit({record_ref::tlayer(cur_layer_)}); };
        tl_edit_ = std::make_unique<Ttl_edit_frame>(p, canvas_);
        // A new frame starts a new generation, so any picker begun before it will not write into
        // it.
        ++editor_generation_;
        place_editor();
    } else {
        tl_edit_->refresh();
    }
    return true;
}

void tlayer_page::fit_canvas() {
    QSize need(0, 0);
    if (strip()) need = QSize(strip()->tile(7)->geometry().right() + 1, strip()->buttons_bottom());
    if (tl_edit_) need = need.expandedTo(QSize(tl_edit_->geometry().right() + 1, tl_edit_->geometry().bottom() + 1));
    // The margin is added on both axes after taking the larger of the strip's and the editor's
    // extents.
    canvas_->setMinimumSize(need + QSize(canvas_margin, canvas_margin));
}

// The picker runs its own event loop; it opens once the click has been
// handled, so that nothing the loop does can pull the box away under the
// click.
void tlayer_page::pick_code(tlayer::page p, unsigned item, unsigned which) {
    // The layer is captured now, so the deferred call can see whether another layer was opened
    // before it ran.
    const unsigned layer = cur_layer_;
    // With deferred_ as the context object, the call is dropped if deferred_ is destroyed first.
    QTimer::singleShot(0, &deferred_, [this, layer, p, item, which] { open_tlayer_picker(layer, p, item, which); });
}

void tlayer_page::open_tlayer_picker(unsigned layer, tlayer::page p, unsigned item, unsigned which) {
    if (!tl_edit_ || layer != cur_layer_ || layer >= record_size::tlayer_count || host().closing()) return;
    const uint8_t* target = tlayer::item_code(host().records().tlayers[layer].data(), p, item, which);
    if (!target) return;
    // The picker edits a copy, written back once it has returned.
    func_code code = fc_from(target);
    // Taken before run_picker: its event loop may open another layer or make a new editor, and
    // either change makes the result be thrown away.
    const unsigned generation = editor_generation_;
    run_picker(code);
    if (!tl_edit_ || generation != editor_generation_ || layer != cur_layer_) return;
    tl_edit_->code_chosen(p, item, which, code.data());
}

} // namespace qvk
