#pragma once
// The trigger-layer page: the trigger-layer strip with its tiles (the
// active trigger layer) and toolbar, and the editor frame below it with its
// five tabs and key matrix. Trigger layers are read when first opened,
// saved with the strip's Save button, and saved to or loaded from .Tl_Cfg
// files.

#include <QObject>
#include <QPointer>
#include <memory>

#include "layers/tl_edit_frame.h"
#include "ui/keyboard_page.h"

class QDialog;
class QTimer;
class QWidget;

namespace qvk {

class tlayer_mgr;
class unread_notice;

class tlayer_page final : public keyboard_page {
public:
    // The page draws on `canvas`, the panel of the trigger-layer card.
    tlayer_page(page_host& host, QWidget* canvas);
    ~tlayer_page() override;

    // tl_0 .. tl_7: shows trigger layer `tag`, reading it first when needed.
    void open(int tag) override { tl_0Execute(unsigned(tag)); }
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

    void tl_0Execute(unsigned layer);
    // The one callback of the layer strip.
    void layer_strip_event(int index, int state, int event);

    unsigned cur_tlayer() const { return cur_tlayer_; }
    tlayer_mgr* strip() const { return tlayer_mgr_.get(); }
    Ttl_edit_frame* editor() const { return tl_edit_.get(); }
    QTimer* save_button_timer() const { return save_button_timer_.get(); }
    // Shown while the current layer was not received from the keyboard.
    unread_notice* notice() const { return notice_; }

private:
    void show_layer_strip();
    // Creates the editor frame (once the strip exists) or refreshes it, and
    // shows it.
    void show_tl_editor();
    // Creates the editor frame (hidden) or refreshes it; false without a strip.
    bool ensure_tl_editor();
    void fit_canvas();
    void pick_code(tlayer::page p, unsigned item, unsigned which);
    void open_tlayer_picker(unsigned layer, tlayer::page p, unsigned item, unsigned which);
    void save_tlayer();
    void save_tlayer_as();
    void load_tlayer_file();
    void clear_tlayer();
    void Timer_flayer_and_tlayer_save_button_enableTimer();
    // Save, the notice and the editor's place follow whether the current
    // layer may be written.
    void show_layer_source();
    bool layer_known();
    // The layer shown was not brought by the read after reconnecting: it is
    // asked for once nothing is in flight.
    bool read_wanted_ = false;
    // Where the editor frame goes: below the strip, and below the notice
    // while it shows.
    void place_editor();

    QWidget* canvas_;
    unsigned cur_tlayer_ = 0;
    std::unique_ptr<tlayer_mgr> tlayer_mgr_;
    std::unique_ptr<Ttl_edit_frame> tl_edit_;
    unread_notice* notice_ = nullptr;
    // Keeps the Save button off for a second after a save.
    std::unique_ptr<QTimer> save_button_timer_;
    // Counts editors created and layers shown, so that a picker closing
    // after either changed writes nothing.
    unsigned editor_generation_ = 0;
    QPointer<QDialog> open_picker_;
    // False once the page is gone: a dialog's event loop may outlive it.
    // Context of deferred calls: they are dropped with the page.
    QObject deferred_;
};

} // namespace qvk
