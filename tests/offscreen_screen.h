#pragma once
// Offscreen windows on one screen of a chosen size: the platform reads its
// screens from a file named in its options, before the application starts.

#include <QByteArray>
#include <QFile>
#include <QSize>
#include <QString>

namespace qvk::testing {

// Writes the screen file into `folder` and names it in QT_QPA_PLATFORM;
// false when the file cannot be written.
inline bool use_offscreen_screen(QSize size, const QString& folder) {
    const QString path = folder + QStringLiteral("/screens.json");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(QStringLiteral(R"({"screens":[{"name":"screen","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96}]})")
                .arg(size.width())
                .arg(size.height())
                .toUtf8());
    f.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
    return true;
}

} // namespace qvk::testing
