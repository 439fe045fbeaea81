#pragma once
// The entries of the device-list page: per found interface a picture with a
// caption below it, in two rows of four. A double click on a picture asks
// the window to connect or disconnect that device.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace qvk {

class device_list_view {
public:
    static constexpr uint32_t max_entries = 8;
    static constexpr uint32_t per_row = 4;
    // Design sizes, multiplied by the screen scale.
    static constexpr float picture_width = 128;
    static constexpr float picture_height = 96;
    static constexpr float first_left = 100;
    static constexpr float column_gap = 56;
    static constexpr float first_top = 96;
    static constexpr float row_gap = 56;
    static constexpr float caption_gap = 3;

    struct entry_text {
        QString caption;
        QString hint;
    };

    // What the list area says while no keyboard is listed: that none was
    // found and what to do, with a button that adds the demo keyboard; or
    // that keyboards were found which this user may not open, with why and
    // the commands that give access.
    struct notice_text {
        QString title;
        QString body;
        QString details;   // the devices and their owners (access only)
        QString commands;  // one shell command a line (access only)
        QString demo_button;
        QString demo_hint;
        // Keyboards listed above the notice (0: it takes the first entry's place).
        uint32_t listed = 0;
    };
    enum class notice_kind { none, no_keyboard, access_denied };

    device_list_view(QWidget* page, std::function<void(uint32_t)> on_double_click,
                     std::function<void()> on_demo_button);

    // The line above the list that says how a listed keyboard connects.
    void set_connect_hint(const QString& text, float scale);
    void show_notice(notice_kind kind, const notice_text& text, float scale);
    void hide_notice() { show_notice(notice_kind::none, {}, 1.0f); }
    notice_kind shown_notice() const { return notice_kind_; }
    QWidget* notice() const { return notice_; }
    QLabel* notice_title() const { return notice_title_; }
    QLabel* notice_body() const { return notice_body_; }
    QLabel* notice_details() const { return notice_details_; }
    QLabel* notice_commands() const { return notice_commands_; }
    QPushButton* demo_button() const { return demo_button_; }
    QLabel* connect_hint() const { return connect_hint_; }

    // Lays out, fills and shows entry i; kind 0 draws nothing.
    void draw_entry(uint32_t i, uint32_t kind, bool connected, const entry_text& text, float scale);
    void hide_entry(uint32_t i);
    bool exists(uint32_t i) const { return i < max_entries && pictures_[i] && labels_[i]; }
    QLabel* picture(uint32_t i) const { return i < max_entries ? pictures_[i].data() : nullptr; }
    QLabel* label(uint32_t i) const { return i < max_entries ? labels_[i].data() : nullptr; }
    // The kind and connected state the picture shows now.
    uint32_t shown_kind(uint32_t i) const { return i < max_entries ? kinds_[i] : 0; }
    bool shown_connected(uint32_t i) const { return i < max_entries && connected_[i]; }

    // Where a picture of entry i goes (truncated to whole pixels).
    static QRect picture_rect(uint32_t i, float scale);

private:
    class entry_picture;
    void create(uint32_t i);

    void build_notice(std::function<void()> on_demo_button);

    QWidget* page_;
    std::function<void(uint32_t)> on_double_click_;
    QLabel* connect_hint_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* notice_title_ = nullptr;
    QLabel* notice_body_ = nullptr;
    QLabel* notice_details_ = nullptr;
    QLabel* notice_commands_ = nullptr;
    QPushButton* demo_button_ = nullptr;
    notice_kind notice_kind_ = notice_kind::none;
    std::array<QPointer<QLabel>, max_entries> pictures_{};
    std::array<QPointer<QLabel>, max_entries> labels_{};
    std::array<uint32_t, max_entries> kinds_{};
    std::array<bool, max_entries> connected_{};
};

} // namespace qvk
