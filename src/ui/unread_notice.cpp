/*
 * Builds a hidden bar holding a stretching note and a fixed-width button, both sized from design
 * values times `scale`; a click on the button runs the callback given at construction, and
 * `set_texts` fills in both texts.
 */
#include "ui/unread_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qvk {

namespace {
// Design sizes at scale 1.
constexpr int bar_height = 30;
constexpr int button_width = 96;
constexpr int margin = 4;
// A warm background that stands apart from every skin.
constexpr const char* bar_style = "background-color:#FFF1C2;color:#5A3A00;";
} // namespace

unread_notice::unread_notice(QWidget* parent, float scale, std::function<void()> read_again) : QWidget(parent) {
    setObjectName(QStringLiteral("unread_notice"));
    // Without this attribute a plain QWidget does not paint the stylesheet's background.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(bar_style));
    // Sizes are scaled and truncated: at scale 1.5, margin 4 becomes 6, the button 144 and the bar
    // 45.
    auto px = [scale](int v) { return int(float(v) * scale); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(px(margin), px(margin), px(margin), px(margin));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("unread_note"));
    read_again_button_ = new QPushButton(this);
    read_again_button_->setObjectName(QStringLiteral("read_again_button"));
    read_again_button_->setFixedWidth(px(button_width));
    row->addWidget(note_, 1);
    row->addWidget(read_again_button_);
    setFixedHeight(px(bar_height));
    // The callback is moved into the lambda; an empty one makes the click do nothing.
    connect(read_again_button_, &QPushButton::clicked, this, [cb = std::move(read_again)] {
        if (cb) cb();
    });
    // The bar starts hidden until the page shows it.
    hide();
}

void unread_notice::set_texts(const QString& note, const QString& button) {
    note_->setText(note);
    note_->setToolTip(note);
    read_again_button_->setText(button);
}

} // namespace qvk
