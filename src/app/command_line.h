#pragma once
// What the command line asks for.
//   -hide   start behind the tray icon (only as the first argument, exactly)
//   --demo  add a virtual keyboard, so the tool can be tried without one
//   --screenshot=FILE  save a picture of the window to FILE after a moment
//                      and quit (for the documentation)
//   --help, --version  print and exit, without opening the window
//   --list             print the keyboards found, one a line, and exit
//   --backup FILE      back up the keyboard to FILE without a window
//   --restore FILE     restore the keyboard from FILE without a window
//   --device N|NAME    the keyboard --backup and --restore work on, when
//                      more than one is connected (its --list index or name)
// Anything else that looks like an option is refused: the tool prints why
// and how it is used, and exits with status 2. Qt's own options (-platform,
// -style, ...) pass through to Qt.

#include <string>

namespace qvk {

constexpr const char* tool_name = "qvk-tools";
constexpr const char* tool_version = "1.1";

struct command_line {
    enum class action { run, help, version, refuse, list, backup, restore };
    action what = action::run;
    // Why the command line was refused (one line), for action::refuse.
    std::string reason;
    bool hide = false;
    bool demo = false;
    std::string screenshot;
    // The backup file of action::backup and action::restore.
    std::string file;
    // --device: a list index or a keyboard's name; empty when not given.
    std::string device;

    // Runs without a window.
    bool headless() const { return what == action::list || what == action::backup || what == action::restore; }
};

command_line parse_command_line(int argc, char** argv);

// The usage text --help prints (every option, one line each).
std::string usage_text();
std::string version_text();

} // namespace qvk
