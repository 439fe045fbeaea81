#pragma once
// A panel showing one line of text that reports which mouse button was
// pressed on it: the function boxes and key panels of the editors. Their
// right click clears what the panel holds, so Delete gives one too.

#include <QLabel>
#include <functional>

namespace qvk {

class drawn_cursor;

class click_panel final : public QLabel {
public:
    explicit click_panel(QWidget* parent = nullptr);
    std::function<void(Qt::MouseButton)> on_press;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    drawn_cursor* cursor_;
};

} // namespace qvk
