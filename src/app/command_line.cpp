#include "app/command_line.h"

#include <cstring>
#include <string_view>

namespace qvk {

namespace {

// Qt's own options, which QApplication takes off the command line itself;
// those of the first list take a value.
constexpr std::string_view qt_options_with_value[] = {
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-style", "-stylesheet",
    "-qwindowgeometry", "-qwindowtitle", "-qwindowicon", "-display", "-geometry", "-session"};
constexpr std::string_view qt_flags[] = {"-reverse", "-nograb", "-dograb", "-sync", "-widgetcount"};

template <size_t N>
bool one_of(std::string_view a, const std::string_view (&list)[N]) {
    for (std::string_view o : list)
        if (a == o) return true;
    return false;
}

} // namespace

command_line parse_command_line(int argc, char** argv) {
    command_line c;
    c.hide = argc >= 2 && std::strcmp(argv[1], "-hide") == 0;
    constexpr std::string_view screenshot_flag = "--screenshot=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            c.what = command_line::action::help;
            return c;
        }
        if (a == "--version") {
            c.what = command_line::action::version;
            return c;
        }
        if (a == "--demo") {
            c.demo = true;
        } else if (a.substr(0, screenshot_flag.size()) == screenshot_flag) {
            c.screenshot = std::string(a.substr(screenshot_flag.size()));
        } else if (a == "-hide" || one_of(a, qt_flags)) {
            // -hide counts only as the first argument; elsewhere it is passed over.
        } else if (one_of(a, qt_options_with_value)) {
            ++i;
        } else if (a.size() > 1 && a[0] == '-') {
            c.what = command_line::action::refuse;
            c.reason = std::string(tool_name) + ": unknown option '" + std::string(a) + "'";
            return c;
        } else {
            c.what = command_line::action::refuse;
            c.reason = std::string(tool_name) + ": unexpected argument '" + std::string(a) + "'";
            return c;
        }
    }
    return c;
}

std::string usage_text() {
    return std::string("Usage: ") + tool_name +
           " [-hide] [--demo] [--screenshot=FILE]\n"
           "Configures the QVK dual-mode keyboard: layers, macros, lighting, settings and firmware.\n"
           "\n"
           "  -hide              start behind the tray icon (as the first argument)\n"
           "  --demo             add a virtual keyboard, to try every page without one\n"
           "  --screenshot=FILE  save a picture of the window to FILE after a moment, then quit\n"
           "  --help             print this help and exit\n"
           "  --version          print the version and exit\n";
}

std::string version_text() { return std::string(tool_name) + " " + tool_version + "\n"; }

} // namespace qvk
