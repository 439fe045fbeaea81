/*
 * Turns argv into one command_line value in a single pass from left to right. --help and --version
 * end the pass at once, and each refusal returns straight away with a one-line reason that starts
 * with the tool name. Qt's own options are stepped over, together with the value a listed option
 * takes, and left for QApplication. The usage and version texts are built here too.
 */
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

// Builds a refusal whose reason starts with the tool name, such as "qvk-tools: --device needs a
// number or a name".
command_line refused(std::string reason) {
    command_line c;
    c.what = command_line::action::refuse;
    c.reason = std::string(tool_name) + ": " + reason;
    return c;
}

} // namespace

command_line parse_command_line(int argc, char** argv) {
    command_line c;
    // Only an exact "-hide" in the first place counts; a later "-hide" is passed over by the
    // branch for Qt flags.
    c.hide = argc >= 2 && std::strcmp(argv[1], "-hide") == 0;
    constexpr std::string_view screenshot_flag = "--screenshot=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Returning here skips every later argument, so "--help --bogus" prints help while
        // "--bogus --help" is refused first.
        if (a == "--help" || a == "-h") {
            c.what = command_line::action::help;
            return c;
        }
        if (a == "--version") {
            c.what = command_line::action::version;
            return c;
        }
        if (a == "--list" || a == "--backup" || a == "--restore") {
            // One job without a window: --list, --backup FILE or --restore FILE.
            if (c.what != command_line::action::run)
                return refused("give only one of --list, --backup and --restore");
            // A second job is refused just above because what is no longer run. --backup and
            // --restore then take the next argument as the file, and a missing or empty one is
            // refused.
            c.what = a == "--list"     ? command_line::action::list
                     : a == "--backup" ? command_line::action::backup
                                       : command_line::action::restore;
            if (c.what != command_line::action::list) {
                if (i + 1 >= argc || argv[i + 1][0] == '\0') return refused(std::string(a) + " needs a file name");
                c.file = argv[++i];
            }
        } else if (a == "--device") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return refused("--device needs a number or a name");
            c.device = argv[++i];
        } else if (a == "--demo") {
            c.demo = true;
        } else if (a.substr(0, screenshot_flag.size()) == screenshot_flag) {
            // "--screenshot=" with nothing after it leaves screenshot empty, the same as not
            // giving the option.
            c.screenshot = std::string(a.substr(screenshot_flag.size()));
        } else if (a == "-hide" || one_of(a, qt_flags)) {
            // -hide counts only as the first argument; elsewhere it is passed over.
        } else if (one_of(a, qt_options_with_value)) {
            // Steps over the option's value. When the option comes last, i passes argc and the
            // loop simply ends.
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
    // Checked after the loop so the order does not matter: "--device 2 --backup f" is accepted as
    // well.
    if (!c.device.empty() && c.what != command_line::action::backup && c.what != command_line::action::restore)
        return refused("--device goes with --backup or --restore");
    return c;
}

std::string usage_text() {
    return std::string("Usage: ") + tool_name +
           " [-hide] [--demo] [--screenshot=FILE]\n"
           "       " + std::string(tool_name) + " [--demo] --list | --backup FILE | --restore FILE [--device N|NAME]\n"
           "Configures the QVK dual-mode keyboard: layers, macros, lighting, settings and firmware.\n"
           "\n"
           "  -hide              start behind the tray icon (as the first argument)\n"
           "  --demo             add a virtual keyboard, to try every page without one\n"
           "  --screenshot=FILE  save a picture of the window to FILE after a moment, then quit\n"
           "  --list             print the keyboards found (index, link, name, firmware) and exit\n"
           "  --backup FILE      save every record of the keyboard to FILE, without a window\n"
           "  --restore FILE     write FILE back to the keyboard and check every record, without a window\n"
           "  --device N|NAME    the keyboard to back up or restore when several are connected\n"
           "                     (exit status: 0 done, 1 failed, 2 wrong command line)\n"
           "  --help             print this help and exit\n"
           "  --version          print the version and exit\n";
}

// Gives "qvk-tools 1.1" and a newline.
std::string version_text() { return std::string(tool_name) + " " + tool_version + "\n"; }

} // namespace qvk
