#include "layers/layer_page_base.h"

#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "functions/func_sel.h"
#include "layers/layer_state.h"
#include "link/command_catalogue.h"
#include "link/keyboard_records.h"
#include "ui/dialogs.h"
#include "ui/page_host.h"
#include "ui/unread_notice.h"

namespace qvk {

namespace {

constexpr int save_reenable_ms = 1000;

} // namespace

layer_page_base::layer_page_base(page_host& host, QWidget* canvas, const layer_page_kind& kind)
    : keyboard_page(host), canvas_(canvas), kind_(kind), save_button_timer_(std::make_unique<QTimer>()) {
    save_button_timer_->setObjectName(QStringLiteral("Timer_flayer_and_tlayer_save_button_enable"));
    save_button_timer_->setInterval(save_reenable_ms);
    QObject::connect(save_button_timer_.get(), &QTimer::timeout, &deferred_,
                     [this] { Timer_flayer_and_tlayer_save_button_enableTimer(); });
}

// The page's editor is gone by now (the derived page's members go first).
layer_page_base::~layer_page_base() {
    delete notice_;
    strip_.reset();
    canvas_->setMinimumSize(0, 0);
}

void layer_page_base::open_layer(unsigned layer) {
    if (layer >= kind_.layer_count) return;
    cur_layer_ = layer;
    layer_set();
    if (layer_known()) {
        show_editor();
    } else {
        // Until the layer arrives the editor must not offer the keys of the
        // layer shown before (they would be edited, and saved, under the
        // new layer's name).
        editor_layer_unread();
        read_current_layer();
    }
    show_layer_source();
}

void layer_page_base::read_current_layer() {
    host().send_command(kind_.read_command, uint8_t(cur_layer_), 0, 0, 1, true);
}

bool layer_page_base::layer_known() { return host().records().sources.known({kind_.kind, cur_layer_}); }

void layer_page_base::show_layer_source() {
    if (!strip_) return;
    const bool known = layer_known();
    strip_->save_button()->setEnabled(known && !save_button_timer_->isActive());
    if (!notice_) {
        notice_ = new unread_notice(canvas_, host().scale(), [this] { read_current_layer(); });
        notice_->set_texts(host().lng(unread_text::note_id, unread_text::note),
                           host().lng(unread_text::button_id, unread_text::button));
    }
    const QRect span = notice_span();
    notice_->setGeometry(span.left(), span.top() + int(float(strip_gap) * host().scale()) / 2, span.width(),
                         notice_->height());
    notice_->setVisible(!known);
    layer_source_shown();
}

// ---------------------------------------------------------------- replies

void layer_page_base::initial_read_finished() {
    show_editor_if_on_screen();
    read_wanted_ = !layer_known();
    show_layer_source();
}

// Building an editor draws every key, which takes longer than many reports
// of the read after connecting; a page whose card is not shown builds it
// when it is opened (open_layer) instead of inside a reply.
void layer_page_base::show_editor_if_on_screen() {
    if (canvas_->isVisibleTo(canvas_->window())) show_editor();
}

void layer_page_base::link_idle() {
    if (!read_wanted_) return;
    read_wanted_ = false;
    if (!layer_known()) read_current_layer();
}

// Only the layer shown is kept: a reply for another layer is stale.
bool layer_page_base::accepts(uint32_t command, uint32_t sub) const {
    return command != kind_.read_command || sub == cur_layer_;
}

void layer_page_base::record_arrived(uint32_t command, uint32_t) {
    if (command == cmd::read_layer_state || command == cmd::layer_state_changed) {
        show_layer_strip();
    } else if (command == kind_.read_command) {
        // The first layer of a connection is shown when the initial read ends.
        if (host().initial_read_finished()) show_editor_if_on_screen();
        show_layer_source();
    }
}

void layer_page_base::show_layer_strip() {
    if (strip_) {
        strip_->redraw_tiles();
        return;
    }
    strip_ = make_strip([this](int i, int s, int e) { layer_strip_event(i, s, e); });
    strip_->redraw_tiles();
    // A layer number beyond the eight layers names nothing to edit.
    const uint8_t start = host().records().layer_state[kind_.start_layer_offset];
    cur_layer_ = start < kind_.layer_count ? start : 0;
    layer_set();
    fit_canvas();
    show_layer_source();
}

void layer_page_base::apply_texts() {
    if (strip_) strip_->apply_texts();
    editor_texts();
    if (notice_)
        notice_->set_texts(host().lng(unread_text::note_id, unread_text::note),
                           host().lng(unread_text::button_id, unread_text::button));
}

std::vector<record_ref> layer_page_base::unsaved_records() { return unsaved_of(host().records(), kind_.kind); }

void layer_page_base::show_marks() {
    if (strip_) strip_->show_unsaved(host().records(), kind_.kind);
}

// Every layer of the page's kind edited and not saved, not only the one shown.
void layer_page_base::save_unsaved() { host().save_records(unsaved_records()); }

void layer_page_base::close_dialogs() {
    if (open_picker_) open_picker_->reject();
}

// Undo or redo changed a layer: the one shown is drawn again (an undone
// file load or clear may make it unread again); another layer shows its
// bytes when it is opened.
void layer_page_base::record_edited(record_ref record) {
    if (record != record_ref{kind_.kind, cur_layer_}) return;
    redraw_editor();
    show_layer_source();
}

void layer_page_base::run_picker(func_code& code) {
    Tfunc_sel picker(picker_params(host(), code.data(), 0), host().dialog_parent());
    open_picker_ = &picker;
    host().dialogs().run_modal(picker);
}

// ---------------------------------------------------------------- strip events

void layer_page_base::layer_strip_event(int index, int, int event) {
    if (event == ev_tile) {
        if (index >= 0 && index < 8)
            host().send_block(cmd::write_layer_state, 0, host().records().layer_state.data(),
                              record_size::layer_state, 0, true);
    } else if (event == kind_.ev_save) {
        save_layer();
    } else if (event == kind_.ev_save_as) {
        save_layer_as();
    } else if (event == kind_.ev_load) {
        load_layer_file();
    } else if (event == kind_.ev_clear) {
        clear_layer();
    } else {
        other_strip_event(index, event);
    }
}

void layer_page_base::save_layer() {
    if (strip_) strip_->save_button()->setEnabled(false);
    host().send_block(kind_.write_command, uint8_t(cur_layer_), kind_.layer_bytes(host().records(), cur_layer_),
                      uint32_t(kind_.record_size), 0, true);
    if (!save_button_timer_->isActive()) save_button_timer_->start();
}

void layer_page_base::Timer_flayer_and_tlayer_save_button_enableTimer() {
    save_button_timer_->stop();
    show_layer_source();
}

void layer_page_base::save_layer_as() {
    save_layer_file_as(host(), kind_.file_format, kind_.layer_bytes(host().records(), cur_layer_), *kind_.file_texts);
}

void layer_page_base::load_layer_file() {
    const unsigned layer = cur_layer_;
    bool loaded = false;
    {
        const edit_scope action = edit({{kind_.kind, layer}});
        loaded = load_layer_file_into(host(), kind_.file_format, kind_.layer_bytes(host().records(), layer),
                                      *kind_.file_texts);
        // A layer loaded whole from a file is the user's to write.
        if (loaded) host().records().sources.mark_replaced({kind_.kind, layer});
    }
    layer_replaced(replaced_by::file, loaded);
    show_layer_source();
}

void layer_page_base::clear_layer() {
    if (!host().dialogs().ask_yes_no(host().lng(318, "警告"), host().lng(317, "这会清空本层的所有配置，确定要这么做吗？")))
        return;
    {
        const edit_scope action = edit({{kind_.kind, cur_layer_}});
        kind_.clear_layer(kind_.layer_bytes(host().records(), cur_layer_));
        host().records().sources.mark_replaced({kind_.kind, cur_layer_});
    }
    layer_replaced(replaced_by::clearing, true);
    show_layer_source();
}

} // namespace qvk
