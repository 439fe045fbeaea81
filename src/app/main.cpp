// Entry of the keyboard configuration tool.
//   qvk-tools [-hide] [--demo] [--help] [--version]
//   qvk-tools [--demo] --list | --backup FILE | --restore FILE [--device N|NAME]

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "app/accessibility.h"
#include "app/command_line.h"
#include "app/headless.h"
#include "app/main_form.h"
#include "common/app_paths.h"
#include "link/hidapi_transport.h"

int main(int argc, char** argv) {
    // Answered before any window or display is needed.
    const qvk::command_line args = qvk::parse_command_line(argc, argv);
    switch (args.what) {
    case qvk::command_line::action::help: std::fputs(qvk::usage_text().c_str(), stdout); return 0;
    case qvk::command_line::action::version: std::fputs(qvk::version_text().c_str(), stdout); return 0;
    case qvk::command_line::action::refuse:
        std::fprintf(stderr, "%s\n%s", args.reason.c_str(), qvk::usage_text().c_str());
        return 2;
    case qvk::command_line::action::list:
    case qvk::command_line::action::backup:
    case qvk::command_line::action::restore: return qvk::run_command_line_job(args);
    case qvk::command_line::action::run: break;
    }
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(true);
    qvk::install_accessibility();
    try {
        qvk::Tmain_form::options opts;
        // The tool's files beside the program in a build tree, under the
        // installation's share folder otherwise; settings likewise beside
        // it, or in the user's config folder.
        const qvk::app_paths paths = qvk::choose_app_paths(qvk::app_path_inputs_of_process(
            QCoreApplication::applicationDirPath().toStdString(), QVK_INSTALL_DATADIR));
        std::error_code ec;
        std::filesystem::create_directories(paths.config_dir, ec);
        opts.exe_dir = paths.data_dir;
        opts.config_dir = paths.config_dir;
        opts.start_hidden = args.hide;
        opts.bus = std::make_shared<qvk::device_bus>();
        opts.bus->add(std::make_shared<qvk::hidapi_transport>());
        opts.demo = args.demo;
        qvk::Tmain_form window(std::move(opts));
        if (!window.in_tray() && !window.isMinimized()) window.show();
        if (!args.screenshot.empty()) {
            const QString file = QString::fromStdString(args.screenshot);
            QTimer::singleShot(2500, &window, [&window, file] {
                window.grab().save(file);
                window.close();
            });
        }
        return app.exec();
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, QStringLiteral("QVK"), QString::fromUtf8(e.what()));
        return 0;
    }
}
