/*
 * Draws the battery picture as a pixmap set on a label: a green frame with an orange bar and a
 * centred level or voltage text, or only a grey outline when nothing is known. update stores a
 * reading and computes the bar length from the label's current width, then redraws and notifies
 * screen readers. Clicks on the label come back through clicked, which switches the shown value or
 * calls the update request callback. battery_accessible reads the owner's state to give screen
 * readers a progress bar with the level as its value.
 */
#include "app/ui_batt_disp.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "common/text_format.h"
#include "link/battery_reply.h"
#include "ui/drawn_accessible.h"
#include "ui/drawn_cursor.h"

namespace qvk {

namespace {
constexpr QRgb back_colour = 0x06B025;
constexpr QRgb border_colour = 0xBCBCBC;
constexpr QRgb bar_colour = 0xFF8C1A;
constexpr int bar_inset = 2;
} // namespace

const char* const ui_batt_disp::empty_hint_default = "未连接键盘：连接后显示电池电量";

const char* const ui_batt_disp::hint_default =
    "电池电压=%.03fV 电池电量=%u% \r\n鼠标左键单击切换电压/电量显示\r\n鼠标右键单击更新当前电量\r\n电量值在关灯时，才会准确";

class ui_batt_disp::picture_label final : public QLabel {
public:
    // From the keyboard: Space clicks, the Menu key right-clicks.
    picture_label(QWidget* parent, ui_batt_disp* owner)
        : QLabel(parent), owner_(owner), cursor_(new drawn_cursor(this)) {}
    // Lets accessible_for reach the display object that the label belongs to.
    const ui_batt_disp* owner() const { return owner_; }

protected:
    // Each press, whatever its button, is passed to the owner; only left and right buttons have
    // any effect there.
    void mousePressEvent(QMouseEvent* e) override { owner_->clicked(e->button()); }
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        QPainter p(this);
        cursor_->paint(p);
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // Resizing rebuilds the pixmap at the new size.
        owner_->redraw();
    }

private:
    ui_batt_disp* owner_;
    drawn_cursor* cursor_;
};

namespace {

// The picture as a level indicator: "Battery: 50%" (or its voltage, as
// shown), the level in percent as its value.
class battery_accessible final : public drawn_accessible, public QAccessibleValueInterface {
public:
    battery_accessible(QWidget* w, const ui_batt_disp& owner)
        : drawn_accessible(w, QAccessible::ProgressBar, {9837, "电池"}), owner_(owner) {}

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) return drawn_accessible::text(t);
        // With no reading, the name uses a no-reading text instead of an empty value.
        const QString shown = owner_.empty() ? say({9838, "无读数"}) : owner_.shown_text();
        return say({9837, "电池"}) + QStringLiteral(": ") + shown;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return drawn_accessible::interface_cast(t);
    }
    // The value is the level from 0 to 100, matching the range reported below.
    QVariant currentValue() const override { return int(owner_.level()); }
    // Screen readers cannot change the level, so this setter does nothing.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const ui_batt_disp& owner_;
};

} // namespace

QAccessibleInterface* ui_batt_disp::accessible_for(QObject* o) {
    auto* p = dynamic_cast<picture_label*>(o);
    // Returns null for any object other than a battery label; the interface keeps a reference to
    // the label's owner.
    return p ? new battery_accessible(p, *p->owner()) : nullptr;
}

ui_batt_disp::ui_batt_disp(QWidget* parent, text_lookup texts, std::function<void()> request_update)
    : texts_(std::move(texts)), request_update_(std::move(request_update)) {
    picture_ = new picture_label(parent, this);
    picture_->setObjectName(QStringLiteral("battery_image"));
    picture_->setCursor(Qt::PointingHandCursor);
}

// QPointer is null if the parent widget already destroyed the label, and deleting null does
// nothing.
ui_batt_disp::~ui_batt_disp() { delete picture_.data(); }

void ui_batt_disp::update(uint8_t level, double voltage) {
    empty_ = false;
    level_ = level;
    voltage_ = voltage;
    // The bar is two pixels shorter than the picture at 100%; for example, width 102 at level 50
    // gives (100*50)/100 = 50.
    fill_ = int(double(picture_->width() - 2) * level / 100.0);
    redraw();
    announce_value(picture_, level_);
    announce_name(picture_);
}

void ui_batt_disp::clear() {
    // update clears empty_, so empty_ must be set after it and the picture redrawn a second time
    // as an outline.
    update(0, 0.0);
    empty_ = true;
    redraw();
    announce_name(picture_);
}

void ui_batt_disp::update_from_reply(const uint8_t* payload) {
    // The payload must hold at least the battery reply's level and voltage fields; no length is
    // checked here.
    update(payload[battery_reply::off_level], battery_reply::voltage_of(payload));
}

QString ui_batt_disp::shown_text() const {
    // An empty display shows no text at all.
    if (empty_) return {};
    return QString::fromStdString(show_voltage_ ? format_template("%.03fV", {voltage_})
                                                : format_template("%u%", {int64_t(level_)}));
}

void ui_batt_disp::redraw() {
    if (!picture_) return;
    const int w = picture_->width();
    const int h = picture_->height();
    // A label that has not been laid out yet has no size, so nothing is drawn.
    if (w <= 0 || h <= 0) return;
    QPixmap pm(w, h);
    if (empty_) {
        // Only the outline: a full green battery reading 0% would say the
        // opposite of what is known.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(border_colour));
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, w - 1, h - 1);
        p.end();
        picture_->setPixmap(pm);
        // The hint text is looked up by ID when a lookup is set, with the built-in text as its
        // fallback.
        picture_->setToolTip(texts_ ? texts_(empty_hint_id, empty_hint_default) : QString::fromUtf8(empty_hint_default));
        return;
    }
    QPainter p(&pm);
    // Rectangles cover their left and top edges but not their right and
    // bottom ones.
    p.setPen(QColor(border_colour));
    p.setBrush(QColor(back_colour));
    p.drawRect(0, 0, w - 1, h - 1);
    // The bar is drawn only for a fill of 3 to 100 pixels; QRect's corner points are inclusive, so
    // with fill 50 and height 20 it covers x 2..49 and y 2..17.
    if (fill_ >= 1 && fill_ <= 100 && fill_ > bar_inset)
        p.fillRect(QRect(QPoint(bar_inset, bar_inset), QPoint(fill_ - 1, h - bar_inset - 1)), QColor(bar_colour));
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QString text = shown_text();
    const QFontMetrics m(f);
    const int tw = m.horizontalAdvance(text);
    const int th = m.height();
    // The text is centred by hand; for example, width 100 and text width 30 put it at x 35.
    p.drawText(QRect((w - tw) / 2, (h - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    picture_->setPixmap(pm);

    const std::string tmpl = texts_ ? texts_(hint_text_id, hint_default).toStdString() : hint_default;
    // The template takes the voltage first and the level second; its CR LF breaks become LF for
    // the tooltip.
    QString hint = QString::fromStdString(format_template(tmpl, {voltage_, int64_t(level_)}));
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    picture_->setToolTip(hint);
}

void ui_batt_disp::clicked(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        // The left button switches between voltage and level, and redraw shows the new text at
        // once.
        show_voltage_ = !show_voltage_;
        redraw();
        announce_name(picture_);
    } else if (button == Qt::RightButton) {
        // The right button asks for a fresh reading only when a request callback was given.
        if (request_update_) request_update_();
    }
}

} // namespace qvk
