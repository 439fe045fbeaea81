/*
 * Places and updates the device-list page's widgets on a parent page: a hint line, a notice panel
 * that stays hidden until show_notice fills it, and for each entry a picture with a caption under
 * it. Entry widgets are made on first use and then reused. Every position is a design size times
 * the screen scale. picture_rect places pictures four to a row, and the notice and captions are
 * laid out from its rectangles. draw_entry and hide_entry keep kinds_ and connected_ in step with
 * what is on screen, and each picture passes its own index to the double-click callback.
 */
#include "app/device_list.h"

#include <QFontDatabase>
#include <algorithm>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/device_pictures.h"

namespace qvk {

// A picture label that reports a left-button double click, with the entry index it was made for.
class device_list_view::entry_picture final : public QLabel {
public:
    entry_picture(QWidget* parent, uint32_t tag, std::function<void(uint32_t)> on_double_click)
        : QLabel(parent), tag_(tag), on_double_click_(std::move(on_double_click)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && on_double_click_) on_double_click_(tag_);
    }

private:
    uint32_t tag_;
    std::function<void(uint32_t)> on_double_click_;
};

namespace {
// Design sizes of the notice and the hint line, multiplied by the screen
// scale.
constexpr float notice_width = 640;
constexpr float hint_left = 144;
constexpr float hint_top = 12;
constexpr float hint_height = 32;
constexpr float hint_width = 640;
} // namespace

// The double-click callback is kept so that each picture made later by create gets its own copy of
// it.
device_list_view::device_list_view(QWidget* page, std::function<void(uint32_t)> on_double_click,
                                   std::function<void()> on_demo_button)
    : page_(page), on_double_click_(std::move(on_double_click)) {
    connect_hint_ = new QLabel(page_);
    connect_hint_->setObjectName(QStringLiteral("device_list_connect_hint"));
    connect_hint_->setWordWrap(true);
    connect_hint_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    build_notice(std::move(on_demo_button));
}

// Stacks title, body, details, commands and the demo button in one vertical layout. The panel
// starts hidden, and only show_notice fills and places it.
void device_list_view::build_notice(std::function<void()> on_demo_button) {
    notice_ = new QWidget(page_);
    notice_->setObjectName(QStringLiteral("device_list_notice"));
    auto* lay = new QVBoxLayout(notice_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(10);
    // Each call parents a label to the notice and appends it to the layout, so the order of calls
    // is the order on screen.
    auto wrapped = [this, lay](const char* name) {
        auto* l = new QLabel(notice_);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lay->addWidget(l);
        return l;
    };
    notice_title_ = wrapped("device_list_notice_title");
    QFont big = notice_title_->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    notice_title_->setFont(big);
    notice_body_ = wrapped("device_list_notice_body");
    notice_details_ = wrapped("device_list_notice_details");
    notice_details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The commands are meant to be copied into a terminal as they stand.
    notice_commands_ = wrapped("device_list_notice_commands");
    // Without wrapping, the label's size hint is as wide as its longest command line, and
    // show_notice widens the notice to that.
    notice_commands_->setWordWrap(false);
    notice_commands_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    notice_commands_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_commands_->setFrameShape(QFrame::StyledPanel);
    notice_commands_->setMargin(8);
    demo_button_ = new QPushButton(notice_);
    demo_button_->setObjectName(QStringLiteral("demo_keyboard_button"));
    // The connection's context is the notice, so the connection ends with the notice. An empty
    // callback makes the click do nothing.
    QObject::connect(demo_button_, &QPushButton::clicked, notice_, [f = std::move(on_demo_button)] {
        if (f) f();
    });
    lay->addWidget(demo_button_, 0, Qt::AlignLeft);
    // Height to spare goes below the notice, not between its lines.
    lay->addStretch(1);
    notice_->hide();
}

// At scale 1.5 the hint sits at (216, 18) and is 960 by 48 pixels.
void device_list_view::set_connect_hint(const QString& text, float scale) {
    connect_hint_->setText(text);
    connect_hint_->setGeometry(int(hint_left * scale), int(hint_top * scale), int(hint_width * scale),
                               int(hint_height * scale));
}

// The kind is recorded even for none, so shown_notice reports a hidden notice as none.
void device_list_view::show_notice(notice_kind kind, const notice_text& text, float scale) {
    notice_kind_ = kind;
    if (kind == notice_kind::none) {
        notice_->hide();
        return;
    }
    // Details and commands show only for access_denied. For no_keyboard they stay hidden even if
    // text was given.
    const bool access = kind == notice_kind::access_denied;
    notice_title_->setText(text.title);
    notice_body_->setText(text.body);
    notice_details_->setText(text.details);
    notice_details_->setVisible(access);
    notice_commands_->setText(text.commands.trimmed());
    notice_commands_->setVisible(access);
    demo_button_->setText(text.demo_button);
    demo_button_->setToolTip(text.demo_hint);
    // Where the first entry would be, as wide as the page allows.
    const int left = int(first_left * scale);
    // The notice is as wide as the commands, but at most what the page leaves right of left minus
    // 12, and never narrower than the design width. At scale 1, a 900-pixel page and 1000-pixel
    // commands give min(1000, max(788, 640)) = 788.
    const int width = std::max(int(notice_width * scale), notice_commands_->sizeHint().width());
    notice_->setFixedWidth(std::min(width, std::max(page_->width() - left - 12, int(notice_width * scale))));
    notice_->adjustSize();
    // Below the keyboards listed, when there are any: their picture and
    // the caption under it.
    int top = int(first_top * scale);
    // listed is clamped to max_entries. At scale 1 with three listed, entry 2's rectangle ends at
    // bottom 191, so the notice starts at 191 + 59 plus one line height.
    if (text.listed > 0) {
        const QRect last = picture_rect(std::min<uint32_t>(text.listed, max_entries) - 1, scale);
        top = last.bottom() + int((caption_gap + row_gap) * scale) + notice_->fontMetrics().height();
    }
    notice_->move(left, top);
    notice_->show();
}

// The column is i modulo per_row. The first per_row indices form the first row and any later index
// goes to the second. At scale 1, entry 5 is in column 1: left = 128 + 100 + 56 = 284 and top = 96
// + 96 + 56 = 248.
QRect device_list_view::picture_rect(uint32_t i, float scale) {
    const int w = int(picture_width * scale);
    const int h = int(picture_height * scale);
    const uint32_t p = i % per_row;
    const int left = int(float(p * uint32_t(w)) + first_left + float(p) * column_gap * scale);
    // The second row's top scales the picture height once more, as the
    // list has always been laid out.
    const int top = i < per_row ? int(first_top * scale) : int(float(h) * scale + first_top + row_gap * scale);
    return {left, top, w, h};
}

// Makes entry i's widgets only where none exists yet. A QPointer slot reads null once its widget
// was deleted, so the widget is then made again.
void device_list_view::create(uint32_t i) {
    if (!pictures_[i]) {
        auto* pic = new entry_picture(page_, i, on_double_click_);
        pic->setObjectName(QStringLiteral("device_picture_%1").arg(i));
        pic->setCursor(Qt::PointingHandCursor);
        pictures_[i] = pic;
    }
    if (!labels_[i]) {
        auto* l = new QLabel(page_);
        l->setObjectName(QStringLiteral("device_label_%1").arg(i));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        l->setAttribute(Qt::WA_TranslucentBackground);
        labels_[i] = l;
    }
}

// Widgets are made before the kind-0 return, so exists(i) becomes true even though nothing is
// shown and the stored kind stays as it was.
void device_list_view::draw_entry(uint32_t i, uint32_t kind, bool connected, const entry_text& text, float scale) {
    if (i >= max_entries) return;
    create(i);
    if (kind == 0) return;
    QLabel* pic = pictures_[i];
    QLabel* label = labels_[i];
    const QRect r = picture_rect(i, scale);
    pic->setGeometry(r);
    pic->setPixmap(device_picture(kind, connected, r.size()));
    pic->setToolTip(text.hint);
    kinds_[i] = kind;
    connected_[i] = connected;

    label->setText(text.caption);
    const int caption_w = label->fontMetrics().horizontalAdvance(text.caption);
    const int caption_h = label->fontMetrics().height() + 2;
    const int top = r.top() + r.height() + int(caption_gap * scale);
    // A caption wider than its picture is centred on it and overhangs both sides. With a 128-pixel
    // picture and a 160-pixel caption, the caption starts 16 pixels left of the picture.
    if (caption_w > r.width())
        label->setGeometry(r.left() + (r.width() - caption_w) / 2, top, caption_w, caption_h);
    else
        label->setGeometry(r.left(), top, r.width(), caption_h);
    pic->show();
    label->show();
}

// Widgets are hidden, not deleted, so a later draw_entry reuses them. The stored state reads as
// kind 0 and not connected.
void device_list_view::hide_entry(uint32_t i) {
    if (i >= max_entries) return;
    if (pictures_[i]) pictures_[i]->hide();
    if (labels_[i]) labels_[i]->hide();
    kinds_[i] = 0;
    connected_[i] = false;
}

} // namespace qvk
