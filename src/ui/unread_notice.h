#pragma once
// A small bar a page shows over a record the tool has not received from the
// connected keyboard: it says so, and its button reads the record again.
// While it shows, the page's control that would write the record is off.

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace qvk {

class unread_notice final : public QWidget {
public:
    // `read_again` runs when the button is clicked.
    unread_notice(QWidget* parent, float scale, std::function<void()> read_again);

    void set_texts(const QString& note, const QString& button);
    QLabel* note() const { return note_; }
    QPushButton* read_again_button() const { return read_again_button_; }

private:
    QLabel* note_ = nullptr;
    QPushButton* read_again_button_ = nullptr;
};

// Texts of the bar, shared by every page that shows it.
namespace unread_text {
constexpr uint32_t note_id = 9103;
constexpr const char* note = "尚未从键盘读取这项数据，不能保存到键盘。请重新读取，或者加载文件、清空后再保存。";
constexpr uint32_t button_id = 9104;
constexpr const char* button = "重新读取";
} // namespace unread_text

} // namespace qvk
