#pragma once
// The trigger-layer page: the trigger-layer strip with its tiles (the
// active trigger layer) and toolbar, and the editor frame below it with its
// five tabs and key matrix. Trigger layers are read when first opened,
// saved with the strip's Save button, and saved to or loaded from .Tl_Cfg
// files.

#include <memory>

#include "layers/layer_page_base.h"
#include "layers/tl_edit_frame.h"
#include "layers/tlayer_mgr.h"

class QWidget;

namespace qvk {

class tlayer_page final : public layer_page_base {
public:
    // The page draws on `canvas`, the panel of the trigger-layer card.
    tlayer_page(page_host& host, QWidget* canvas);
    ~tlayer_page() override;

    // tl_0 .. tl_7: shows trigger layer `tag`, reading it first when needed.
    void open(int tag) override { tl_0Execute(unsigned(tag)); }

    void tl_0Execute(unsigned layer);

    unsigned cur_tlayer() const { return cur_layer_; }
    tlayer_mgr* strip() const { return static_cast<tlayer_mgr*>(strip_base()); }
    Ttl_edit_frame* editor() const { return tl_edit_.get(); }

private:
    std::unique_ptr<layer_strip> make_strip(layer_strip_callback callback) override;
    void show_editor() override { show_tl_editor(); }
    void editor_layer_unread() override;
    void redraw_editor() override;
    void editor_texts() override;
    void layer_replaced(replaced_by how, bool loaded) override;
    QRect notice_span() const override;
    // The editor's place follows the notice.
    void layer_source_shown() override;
    void fit_canvas() override;

    // Creates the editor frame (once the strip exists) or refreshes it, and
    // shows it.
    void show_tl_editor();
    // Creates the editor frame (hidden) or refreshes it; false without a strip.
    bool ensure_tl_editor();
    void pick_code(tlayer::page p, unsigned item, unsigned which);
    void open_tlayer_picker(unsigned layer, tlayer::page p, unsigned item, unsigned which);
    // Where the editor frame goes: below the strip, and below the notice
    // while it shows.
    void place_editor();

    std::unique_ptr<Ttl_edit_frame> tl_edit_;
};

} // namespace qvk
