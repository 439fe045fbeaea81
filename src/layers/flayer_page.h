#pragma once
// The function-layer page: the layer strip with its tiles and toolbar, and
// the keyboard drawing in which the keys of the current function layer are
// edited. Layers are read when first opened, saved with the strip's Save
// button, and saved to or loaded from .Fl_Cfg files.

#include <array>
#include <memory>

#include "layers/fl_edit_class.h"
#include "layers/flayer_mgr.h"
#include "layers/layer_page_base.h"

class QWidget;

namespace qvk {

class key_cap_pictures;

class flayer_page final : public layer_page_base {
public:
    // The page draws on `canvas`, a panel of the function-layer card.
    flayer_page(page_host& host, QWidget* canvas);
    ~flayer_page() override;

    // fl_0 .. fl_7: shows layer `tag`, reading it first when needed.
    void open(int tag) override { fl_0Execute(unsigned(tag)); }

    void fl_0Execute(unsigned layer) { open_layer(layer); }

    unsigned cur_flayer() const { return cur_layer_; }
    flayer_mgr* strip() const { return static_cast<flayer_mgr*>(strip_base()); }
    fl_edit_class* editor() const { return fl_edit_.get(); }

private:
    std::unique_ptr<layer_strip> make_strip(layer_strip_callback callback) override;
    void layer_set() override;
    void show_editor() override { show_flayer_editor(); }
    void editor_layer_unread() override;
    void redraw_editor() override;
    void editor_texts() override;
    void layer_replaced(replaced_by how, bool loaded) override;
    QRect notice_span() const override;
    void other_strip_event(int index, int event) override;
    void fit_canvas() override;

    void show_flayer_editor();
    void flayer_key_click(Qt::MouseButton button, unsigned layer, unsigned key_id, bool press_half, unsigned column,
                          unsigned row);
    void open_flayer_picker(unsigned layer, unsigned key_id, bool press_half, unsigned column, unsigned row);

    std::unique_ptr<fl_edit_class> fl_edit_;
    std::unique_ptr<key_cap_pictures> dev_icon_collocation_;
    // The editor's drawing styles, one per item of the icon-colour combo.
    std::array<draw_style, 3> draw_styles_{{{-1, 0x000000, 0x267397, 0x267397},
                                            {0, 0x000000, 0x267397, 0x267397},
                                            {1, 0xFFFFFF, 0x267397, 0x267397}}};
};

} // namespace qvk
