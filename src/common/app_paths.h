#pragma once
// Where the tool finds its read-only files (language files, key code files,
// the udev rule) and where it keeps its settings (Skin.ini,
// spec_ui_cfg.cfg).
//
// Run from the build tree, everything lives beside the program, as it always
// has. Installed, the program's folder holds only the program: the files
// are in <prefix>/share/qvk-tools and the settings go to the user's config
// folder.

#include <string>

namespace qvk {

struct app_paths {
    std::string data_dir;
    std::string config_dir;
};

struct app_path_inputs {
    std::string exe_dir;          // folder of the program file
    std::string install_data_dir; // <prefix>/share/qvk-tools of the build
    std::string xdg_config_home;  // $XDG_CONFIG_HOME, may be empty
    std::string home;             // $HOME, may be empty
};

// The inputs of this process (environment variables read here).
app_path_inputs app_path_inputs_of_process(std::string exe_dir, std::string install_data_dir);

app_paths choose_app_paths(const app_path_inputs& in);

} // namespace qvk
