#pragma once
// Every message box, question and file or colour dialog of the tool goes
// through this interface, owned by the main window, so that tests can answer
// them instead of blocking.

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace qvk {

// The answer to a question about unsaved edits.
enum class save_choice { save_all, discard, cancel };

// The button texts of that question, in the window's language.
struct save_choice_texts {
    QString save_all;
    QString discard;
    QString cancel;
};

class dialog_service {
public:
    virtual ~dialog_service() = default;
    virtual void show_message(const QString& text) = 0;
    virtual bool ask_yes_no(const QString& caption, const QString& text) = 0;
    // Empty when the user cancelled. Filters are "text(pattern);;text(pattern)".
    virtual QString open_file_name(const QString& caption, const QString& filter) = 0;
    // A name typed without an extension gets default_suffix.
    virtual QString save_file_name(const QString& caption, const QString& filter, const QString& default_suffix) = 0;
    virtual std::optional<QColor> pick_colour(const QColor& initial) = 0;
    // A dialog of the tool's own (the function picker, the text-to-macro
    // dialog, the MAC address dialog) run modally; returns its result code.
    virtual int run_modal(QDialog& dialog) = 0;
    // Edits would be lost: save them all, discard them, or stay.
    virtual save_choice ask_save_discard_cancel(const QString& caption, const QString& text,
                                                const save_choice_texts& buttons) = 0;
};

// Answers every dialog as a user who cancels: for runs without anyone at
// the screen (benchmarks, tools that render pages).
class silent_dialog_service final : public dialog_service {
public:
    void show_message(const QString&) override {}
    bool ask_yes_no(const QString&, const QString&) override { return false; }
    QString open_file_name(const QString&, const QString&) override { return {}; }
    QString save_file_name(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QColor> pick_colour(const QColor&) override { return std::nullopt; }
    int run_modal(QDialog& dialog) override;
    save_choice ask_save_discard_cancel(const QString&, const QString&, const save_choice_texts&) override {
        return save_choice::cancel;
    }
};

// The real dialogs, modal on the given parent.
class qt_dialog_service final : public dialog_service {
public:
    explicit qt_dialog_service(QWidget* parent) : parent_(parent) {}
    void show_message(const QString& text) override;
    bool ask_yes_no(const QString& caption, const QString& text) override;
    QString open_file_name(const QString& caption, const QString& filter) override;
    QString save_file_name(const QString& caption, const QString& filter, const QString& default_suffix) override;
    std::optional<QColor> pick_colour(const QColor& initial) override;
    int run_modal(QDialog& dialog) override;
    save_choice ask_save_discard_cancel(const QString& caption, const QString& text,
                                        const save_choice_texts& buttons) override;

private:
    QWidget* parent_;
};

// Passes every dialog on to another service and counts how many are open at
// once: while any is, the window's events go on in the dialog's own event
// loop, under the code that opened it. `on_all_closed` runs each time the
// outermost one has returned.
class counted_dialog_service final : public dialog_service {
public:
    explicit counted_dialog_service(dialog_service* target) : target_(target) {}
    void set_target(dialog_service* target) { target_ = target; }
    dialog_service* target() const { return target_; }
    int open_count() const { return open_; }
    std::function<void()> on_all_closed;

    void show_message(const QString& text) override;
    bool ask_yes_no(const QString& caption, const QString& text) override;
    QString open_file_name(const QString& caption, const QString& filter) override;
    QString save_file_name(const QString& caption, const QString& filter, const QString& default_suffix) override;
    std::optional<QColor> pick_colour(const QColor& initial) override;
    int run_modal(QDialog& dialog) override;
    save_choice ask_save_discard_cancel(const QString& caption, const QString& text,
                                        const save_choice_texts& buttons) override;

private:
    template <class F>
    auto counted(F&& f) -> decltype(f());
    dialog_service* target_;
    int open_ = 0;
};

} // namespace qvk
