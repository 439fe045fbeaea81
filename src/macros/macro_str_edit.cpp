/*
 * A dialog that turns typed text into macro steps to be inserted at `position_`. Each edit
 * recounts the text with `macro_text::count` and shows the steps allowed, needed and left in the
 * counter label. OK runs `macro_text::check`, and only when it passes does it write
 * `macro_text::convert`'s steps into the caller's `result_` and accept. Every other way out leaves
 * `result_.count` at zero, so the caller finds nothing to insert. All texts come through
 * `key_code_convert`, with the built-in defaults below used when it has none.
 */
#include "macros/macro_str_edit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/text_format.h"
#include "functions/key_code_convert.h"
#include "ui/dialogs.h"

namespace qvk {

namespace {

constexpr uint32_t text_unconvertible = 1650;
constexpr uint32_t text_too_long = 1651;
constexpr uint32_t text_counter = 1652;
constexpr uint32_t text_note = 1653;

// The dialog counts key steps, not characters: a run of capitals or
// shifted symbols takes a Shift press and release besides its keys.
const char* const default_note =
    "注意：只能转换美式键盘可以输入的字符（字母、数字、标点符号、空格、Tab和换行），其他字符无法转换。";
const char* const default_counter = "此处最多可插入%u步，包括回车。当前文本需要%u步（每段连续的大写字母或需按Shift的符号另加两步"
                                    "用于Shift），还可以再插入%d步。";
const char* const default_unconvertible = "输入的文本含有无法转换的字符，请清理后再继续。只能转换美式键盘可以输入的字符"
                                          "（字母、数字、标点符号、空格、Tab和换行）。";
const char* const default_too_long = "文本所需的步数过多，请保证步数在限定的范围内。";

// A label showing its text as its hint too, so that a cut-off text can be
// read in full.
void set_label(QLabel* l, const QString& text) {
    l->setText(text);
    l->setToolTip(text);
}

} // namespace

Tmacro_str_edit::Tmacro_str_edit(macro_steps& result, size_t position, const key_code_convert& texts,
                                 dialog_service& dialogs, float scale, QWidget* parent)
    : QDialog(parent), result_(result), position_(position), texts_(texts), dialogs_(dialogs), scale_(scale) {
    // Emptied first, so closing the window without OK, which rejects without going through
    // `Button2Click`, still hands back no steps.
    result_.count = 0;
    setWindowTitle(QStringLiteral("Edit string of macro"));
    setFixedSize(px(374), px(452));
    note_label_ = new QLabel(this);
    note_label_->setObjectName(QStringLiteral("Label1"));
    note_label_->setGeometry(px(8), px(16), px(358), px(41));
    note_label_->setWordWrap(true);
    counter_label_ = new QLabel(this);
    counter_label_->setObjectName(QStringLiteral("Label2"));
    counter_label_->setGeometry(px(8), px(80), px(358), px(89));
    counter_label_->setWordWrap(true);
    counter_label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    editer_ = new QPlainTextEdit(this);
    editer_->setObjectName(QStringLiteral("editer"));
    editer_->setGeometry(px(9), px(186), px(357), px(200));
    ok_button_ = new QPushButton(QStringLiteral("OK"), this);
    ok_button_->setObjectName(QStringLiteral("Button1"));
    ok_button_->setGeometry(px(224), px(408), px(107), px(25));
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_button_->setObjectName(QStringLiteral("Button2"));
    cancel_button_->setGeometry(px(24), px(408), px(107), px(25));

    set_label(note_label_, tx(text_note, default_note));
    // Called once before the signal is connected, so the counter shows the room for an empty text
    // as soon as the dialog opens.
    editerChange();
    connect(editer_, &QPlainTextEdit::textChanged, this, [this] { editerChange(); });
    connect(ok_button_, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(cancel_button_, &QPushButton::clicked, this, [this] { Button2Click(); });
}

QString Tmacro_str_edit::tx(uint32_t id, const char* def) const {
    return QString::fromStdString(texts_.get_lng_text(id, def));
}

std::u16string Tmacro_str_edit::text() const { return editer_->toPlainText().toStdU16String(); }

void Tmacro_str_edit::editerChange() {
    // The room depends on `position_` as well as the text: the same text can fit at one row and be
    // too long further down the group.
    const macro_text::room r = macro_text::count(text(), position_);
    const std::string tmpl = texts_.get_lng_text(text_counter, default_counter);
    // The template's placeholders are filled in order: allowed, needed, remaining. The third is
    // signed in the default text because it goes below zero once the text needs more steps than
    // the room allows.
    set_label(counter_label_, QString::fromStdString(format_template(
                           tmpl, {int64_t(r.max), int64_t(r.needed), int64_t(r.remaining)})));
}

void Tmacro_str_edit::Button1Click() {
    const std::u16string t = text();
    // On either failure the message is shown and the dialog stays open with the text kept, so the
    // user can fix it and press OK again.
    switch (macro_text::check(t, position_)) {
    case macro_text::verdict::unconvertible:
        dialogs_.show_message(tx(text_unconvertible, default_unconvertible));
        return;
    case macro_text::verdict::too_long: dialogs_.show_message(tx(text_too_long, default_too_long)); return;
    case macro_text::verdict::ok: break;
    }
    // `result_` is overwritten only here, after the check has passed.
    result_ = macro_text::convert(t);
    accept();
}

void Tmacro_str_edit::Button2Click() {
    result_.count = 0;
    reject();
}

} // namespace qvk
