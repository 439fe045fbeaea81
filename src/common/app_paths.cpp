#include "common/app_paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace qvk {

namespace {

namespace fs = std::filesystem;

constexpr const char* app_folder = "qvk-tools";
// A file every copy of the tool's files holds: where it is, the rest is.
constexpr const char* marker_file = "KeyBoardCode.ini";

bool holds_files(const fs::path& folder) {
    std::error_code ec;
    return !folder.empty() && fs::is_regular_file(folder / marker_file, ec);
}

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

app_path_inputs app_path_inputs_of_process(std::string exe_dir, std::string install_data_dir) {
    return {std::move(exe_dir), std::move(install_data_dir), env("XDG_CONFIG_HOME"), env("HOME")};
}

app_paths choose_app_paths(const app_path_inputs& in) {
    const fs::path exe(in.exe_dir);
    app_paths out;
    const bool beside = holds_files(exe);
    // <prefix>/bin/../share/qvk-tools: the package moved as a whole still
    // finds its files.
    const fs::path relative = (exe / ".." / "share" / app_folder).lexically_normal();
    if (beside)
        out.data_dir = in.exe_dir;
    else if (holds_files(relative))
        out.data_dir = relative.string();
    else
        out.data_dir = in.install_data_dir;

    // A build tree keeps its settings beside the program; an installed tool
    // (or a copy in a folder the user may not write) in the config folder.
    if (beside && writable(exe)) {
        out.config_dir = in.exe_dir;
        return out;
    }
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (!in.xdg_config_home.empty() && in.xdg_config_home.front() == '/')
        out.config_dir = (fs::path(in.xdg_config_home) / app_folder).string();
    else if (!in.home.empty())
        out.config_dir = (fs::path(in.home) / ".config" / app_folder).string();
    else
        out.config_dir = in.exe_dir;
    return out;
}

} // namespace qvk
