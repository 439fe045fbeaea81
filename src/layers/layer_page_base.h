#pragma once
// What the function-layer and trigger-layer pages share: the current layer
// and reading it when it is opened, keeping only the replies for it, the
// layer strip with its Save, Save as, Load file and Clear buttons, the
// notice shown while the layer was not received, the unsaved marks, and
// the function picker run for one code. Each page adds its own editor
// below the strip through the hooks at the end.

#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "functions/func_code.h"
#include "layers/layer_file.h"
#include "layers/layer_file_dialogs.h"
#include "layers/layer_strip.h"
#include "ui/keyboard_page.h"

class QDialog;
class QTimer;
class QWidget;

namespace qvk {

class unread_notice;

// What one kind of layer page reads, writes and reacts to.
struct layer_page_kind {
    record_kind kind;
    unsigned layer_count;
    size_t record_size;
    uint32_t read_command;
    uint32_t write_command;
    // Where the layer state names the layer the page starts on.
    size_t start_layer_offset;
    // The strip's button events.
    int ev_save, ev_save_as, ev_load, ev_clear;
    layer_file_format file_format;
    const layer_file_dialog_texts* file_texts;
    // The tool's copy of layer n, and emptying it for Clear.
    uint8_t* (*layer_bytes)(keyboard_records& rec, unsigned n);
    void (*clear_layer)(uint8_t* layer);
};

class layer_page_base : public keyboard_page {
public:
    ~layer_page_base() override;

    bool accepts(uint32_t command, uint32_t sub) const override;
    void record_arrived(uint32_t command, uint32_t sub) override;
    // Draws the layer shown; a layer the read did not bring (the page
    // outlived a reconnection, showing another layer than the default one)
    // is asked for.
    void initial_read_finished() override;
    void link_idle() override;
    void apply_texts() override;
    void close_dialogs() override;
    void record_edited(record_ref record) override;
    std::vector<record_ref> unsaved_records() override;
    void show_marks() override;
    void save_unsaved() override;

    // The one callback of the layer strip.
    void layer_strip_event(int index, int state, int event);

    QTimer* save_button_timer() const { return save_button_timer_.get(); }
    // Shown while the current layer was not received from the keyboard.
    unread_notice* notice() const { return notice_; }

protected:
    // Room around the drawing and between the strip and what is below it,
    // at scale 1.
    static constexpr int canvas_margin = 12;
    static constexpr int strip_gap = 16;

    layer_page_base(page_host& host, QWidget* canvas, const layer_page_kind& kind);

    // Shows layer `layer`, reading it first when the keyboard has not sent it.
    void open_layer(unsigned layer);
    // Save and the notice follow whether the current layer may be written.
    void show_layer_source();
    bool layer_known();
    layer_strip* strip_base() const { return strip_.get(); }
    // Runs the function picker on `code` (a copy of the slot's code) until
    // the user closes it or the window closes it.
    void run_picker(func_code& code);

    // ---- What each page does its own way
    virtual std::unique_ptr<layer_strip> make_strip(layer_strip_callback callback) = 0;
    // The current layer was set (opened, or taken from the layer state).
    virtual void layer_set() {}
    // Creates the editor or draws it anew, and shows it.
    virtual void show_editor() = 0;
    void show_editor_if_on_screen();
    // A layer not read yet was opened: the editor must stop offering the
    // keys of the layer shown before.
    virtual void editor_layer_unread() = 0;
    // The layer's bytes changed under the editor (undo, redo).
    virtual void redraw_editor() = 0;
    virtual void editor_texts() = 0;
    // The layer was replaced whole: loaded from a file (`loaded` false when
    // the load was given up) or cleared.
    enum class replaced_by { file, clearing };
    virtual void layer_replaced(replaced_by how, bool loaded) = 0;
    // Where the notice goes: its left and right edges and the bottom of the
    // strip above it.
    virtual QRect notice_span() const = 0;
    // After the notice was shown or hidden.
    virtual void layer_source_shown() {}
    // Strip events other than the tiles and the four buttons.
    virtual void other_strip_event(int /*index*/, int /*event*/) {}
    virtual void fit_canvas() = 0;

    QWidget* canvas_;
    unsigned cur_layer_ = 0;
    // Counts editors created (and, on the trigger-layer page, layers shown),
    // so that a picker closing after either changed writes nothing.
    unsigned editor_generation_ = 0;
    // Context of deferred calls: they are dropped with the page (a dialog's
    // event loop may outlive it).
    QObject deferred_;

private:
    void show_layer_strip();
    void save_layer();
    void save_layer_as();
    void load_layer_file();
    void clear_layer();
    void Timer_flayer_and_tlayer_save_button_enableTimer();
    void read_current_layer();

    const layer_page_kind& kind_;
    std::unique_ptr<layer_strip> strip_;
    unread_notice* notice_ = nullptr;
    // Keeps the Save button off for a second after a save.
    std::unique_ptr<QTimer> save_button_timer_;
    // The function picker while it is open.
    QPointer<QDialog> open_picker_;
    // The layer shown was not brought by the read after reconnecting: it is
    // asked for once nothing is in flight.
    bool read_wanted_ = false;
};

} // namespace qvk
