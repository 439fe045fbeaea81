/*
 * Implements the three dialog services. The Qt service opens Qt's standard message, question, file
 * and colour dialogs modal on its parent. The silent service rejects the tool's own dialogs
 * without showing them. The counted service forwards each call to its target inside a scope that
 * raises the open count before the call and lowers it afterwards, even when the call throws, and
 * runs on_all_closed when the count returns to zero.
 */
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/control_names.h"

namespace qvk {

void qt_dialog_service::show_message(const QString& text) {
    QMessageBox::information(parent_, QApplication::applicationName(), text);
}

bool qt_dialog_service::ask_yes_no(const QString& caption, const QString& text) {
    // No is the default button, so pressing Enter alone answers no.
    return QMessageBox::question(parent_, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

QString qt_dialog_service::open_file_name(const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, QString(), filter);
}

QString qt_dialog_service::save_file_name(const QString& caption, const QString& filter,
                                          const QString& default_suffix) {
    // A dialog object is used instead of the static getter so that the default suffix can be set.
    QFileDialog d(parent_, caption, QString(), filter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(default_suffix);
    // A cancelled dialog, or one with nothing chosen, gives an empty name, as for opening.
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().constFirst();
}

std::optional<QColor> qt_dialog_service::pick_colour(const QColor& initial) {
    const QColor c = QColorDialog::getColor(initial, parent_);
    // QColorDialog returns an invalid colour on cancel, and that becomes nullopt.
    if (!c.isValid()) return std::nullopt;
    return c;
}

int qt_dialog_service::run_modal(QDialog& dialog) {
    // The dialog's texts are set as it is built: its controls take their
    // labels' captions as names before a screen reader reads them.
    name_controls(&dialog);
    return dialog.exec();
}

save_choice qt_dialog_service::ask_save_discard_cancel(const QString& caption, const QString& text,
                                                      const save_choice_texts& buttons) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::SaveAll | QMessageBox::Discard |
                                                             QMessageBox::Cancel, parent_);
    // Cancel is both the default and the Escape button, so Enter or Escape keeps the edits and
    // stays.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    // The standard buttons take the texts in the window's language.
    box.button(QMessageBox::SaveAll)->setText(buttons.save_all);
    box.button(QMessageBox::Discard)->setText(buttons.discard);
    box.button(QMessageBox::Cancel)->setText(buttons.cancel);
    switch (box.exec()) {
    case QMessageBox::SaveAll: return save_choice::save_all;
    case QMessageBox::Discard: return save_choice::discard;
    // Cancel also answers a box closed any other way.
    default: return save_choice::cancel;
    }
}

// Answers as a user who cancels, without showing the dialog.
int silent_dialog_service::run_modal(QDialog&) { return QDialog::Rejected; }

template <class F>
auto counted_dialog_service::counted(F&& f) -> decltype(f()) {
    struct scope {
        counted_dialog_service& s;
        explicit scope(counted_dialog_service& owner) : s(owner) { ++s.open_; }
        ~scope() {
            // Dialogs opened while another is open raise the count above one, so only the
            // outermost return calls on_all_closed.
            if (--s.open_ == 0 && s.on_all_closed) s.on_all_closed();
        }
    } open_now(*this);
    // The scope is destroyed after f's result is taken, so the count covers the whole call.
    return f();
}

void counted_dialog_service::show_message(const QString& text) {
    counted([&] { target_->show_message(text); });
}

bool counted_dialog_service::ask_yes_no(const QString& caption, const QString& text) {
    return counted([&] { return target_->ask_yes_no(caption, text); });
}

QString counted_dialog_service::open_file_name(const QString& caption, const QString& filter) {
    return counted([&] { return target_->open_file_name(caption, filter); });
}

QString counted_dialog_service::save_file_name(const QString& caption, const QString& filter,
                                               const QString& default_suffix) {
    return counted([&] { return target_->save_file_name(caption, filter, default_suffix); });
}

std::optional<QColor> counted_dialog_service::pick_colour(const QColor& initial) {
    return counted([&] { return target_->pick_colour(initial); });
}

int counted_dialog_service::run_modal(QDialog& dialog) {
    return counted([&] { return target_->run_modal(dialog); });
}

} // namespace qvk

namespace qvk {

save_choice counted_dialog_service::ask_save_discard_cancel(const QString& caption, const QString& text,
                                                           const save_choice_texts& buttons) {
    return counted([&] { return target_->ask_save_discard_cancel(caption, text, buttons); });
}

} // namespace qvk
