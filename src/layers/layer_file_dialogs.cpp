/*
 * Asks the user for a path through the host's dialog service, hands it to save_layer_file or
 * load_layer_file, and turns each failure into a message for the user. An empty path from the
 * dialog is a cancel: nothing is written or read. Loading reports true only on ok, so the caller
 * marks the layer replaced only when the file really went into the record.
 */
#include "layers/layer_file_dialogs.h"

#include "ui/dialogs.h"
#include "ui/page_host.h"

namespace qvk {

void save_layer_file_as(page_host& host, const layer_file_format& format, const uint8_t* record,
                        const layer_file_dialog_texts& texts) {
    dialog_service& dialogs = host.dialogs();
    const QString path = dialogs.save_file_name(QStringLiteral("set a file name..."),
                                                QString::fromLatin1(texts.filter), QString::fromLatin1(texts.suffix));
    // An empty name means the dialog was cancelled, so no file is touched.
    if (path.isEmpty()) return;
    switch (save_layer_file(path.toStdString(), format, record)) {
    case layer_file_result::create_failed:
        dialogs.show_message(QStringLiteral("file[") + path + QString::fromUtf8(texts.create_failed_end));
        break;
    case layer_file_result::write_failed: dialogs.show_message(QStringLiteral("file write fail！")); break;
    default: break;
    }
}

bool load_layer_file_into(page_host& host, const layer_file_format& format, uint8_t* record,
                          const layer_file_dialog_texts& texts) {
    dialog_service& dialogs = host.dialogs();
    const QString path =
        dialogs.open_file_name(QString::fromLatin1(texts.open_caption), QString::fromLatin1(texts.filter));
    if (path.isEmpty()) return false;
    // Shows a text in the current language, looked up by its id with its built-in default.
    auto tell = [&](const layer_file_dialog_texts::text& t) { dialogs.show_message(host.lng(t.id, t.default_text)); };
    switch (load_layer_file(path.toStdString(), format, record)) {
    case layer_file_result::open_failed:
        dialogs.show_message(QStringLiteral("file：") + path + QStringLiteral("open fail！"));
        break;
    case layer_file_result::wrong_size: tell(texts.wrong_size); break;
    case layer_file_result::read_failed: tell(texts.read_failed); break;
    case layer_file_result::bad_magic: tell(texts.bad_magic); break;
    case layer_file_result::ok: return true;
    // Only the writing results reach here, and load_layer_file never returns them.
    default: break;
    }
    return false;
}

} // namespace qvk
