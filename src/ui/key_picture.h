#pragma once
// One key of a keyboard drawing: a picture the page renders into, which
// remembers the matrix position and key ID it shows and reports mouse
// presses and releases on it. From the keyboard it is one item, or two
// (its upper and lower half) where the halves do different things.

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

namespace qvk {

class drawn_cursor;

class key_picture final : public QWidget {
public:
    key_picture(unsigned column, unsigned row, QWidget* parent);

    unsigned column() const { return column_; }
    unsigned row() const { return row_; }
    unsigned key_id() const { return key_id_; }
    void set_key_id(unsigned id) { key_id_ = id; }
    // The upper and lower half are items of their own.
    void set_halves(bool halves) { halves_ = halves; }
    drawn_cursor& cursor() const { return *cursor_; }

    // The picture shown; the page paints into it and calls update().
    QImage& image() { return image_; }
    const QImage& image() const { return image_; }

    // What the picture shows, as a screen reader tells it: the upper and
    // lower text of a key face, or the colour of a position and whether it
    // is chosen. A grid position is a cell of the bare matrix, not a key.
    void set_shown_texts(const QString& upper, const QString& lower);
    void set_shown_colour(QRgb rrggbb, bool chosen);
    void set_grid_position(bool on) { grid_position_ = on; }
    const QString& upper_text() const { return upper_; }
    const QString& lower_text() const { return lower_; }
    std::optional<QRgb> shown_colour() const { return colour_; }
    bool chosen() const { return chosen_; }
    bool grid_position() const { return grid_position_; }

    // Button and point of a press, in the picture's own coordinates.
    std::function<void(key_picture&, Qt::MouseButton, QPoint)> on_press;
    // Button and point of a release, for clicks that act when the button
    // comes up.
    std::function<void(key_picture&, Qt::MouseButton, QPoint)> on_release;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    unsigned column_, row_;
    unsigned key_id_ = 0;
    bool halves_ = false;
    QImage image_;
    QString upper_, lower_;
    std::optional<QRgb> colour_;
    bool chosen_ = false;
    bool grid_position_ = false;
    drawn_cursor* cursor_;
};

} // namespace qvk
