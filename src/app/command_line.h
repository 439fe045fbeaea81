#pragma once
// What the command line asks for.
//   -hide   start behind the tray icon (only as the first argument, exactly)
//   --demo  add a virtual keyboard, so the tool can be tried without one
//   --screenshot=FILE  save a picture of the window to FILE after a moment
//                      and quit (for the documentation)
//   --help, --version  print and exit, without opening the window
// Anything else that looks like an option is refused: the tool prints why
// and how it is used, and exits with status 2. Qt's own options (-platform,
// -style, ...) pass through to Qt.

#include <string>

namespace qvk {

constexpr const char* tool_name = "qvk-tools";
constexpr const char* tool_version = "1.1";

struct command_line {
    enum class action { run, help, version, refuse };
    action what = action::run;
    // Why the command line was refused (one line), for action::refuse.
    std::string reason;
    bool hide = false;
    bool demo = false;
    std::string screenshot;
};

command_line parse_command_line(int argc, char** argv);

// The usage text --help prints (every option, one line each).
std::string usage_text();
std::string version_text();

} // namespace qvk
