/*
 * Keeps the tool's preferences as whole numbers in one ini file beside the program. Each read and
 * each write opens a fresh ini_file on the stored path, so nothing is held between calls and a
 * change made by another copy of the tool is seen at the next read. A missing key reads as 0, and
 * yes-or-no settings are stored as 1 and 0.
 */
#include "app/app_settings.h"

#include "common/ini_file.h"

namespace qvk {

namespace {
constexpr const char* file_name = "Skin.ini";
constexpr const char* skin_section = "SkinCfg";
constexpr const char* skin_key = "SkinID";
constexpr const char* language_key = "Language";
constexpr const char* auto_connect_section = "AutoConnKB";
constexpr const char* auto_connect_key = "Enable";
constexpr const char* close_section = "CloseCfg";
constexpr const char* close_key = "Minimize";
} // namespace

// Tests the locale's prefix with rfind at position 0, so "zh_CN" picks the entry named Chinese and
// gives -1 when there is none. Any other locale takes English, else index 0; for example "en_GB"
// with {"Deutsch"} gives 0.
int first_start_language(const std::string& locale, const std::vector<std::string>& language_names) {
    auto index_of = [&](const char* name) {
        for (size_t i = 0; i < language_names.size(); ++i)
            if (language_names[i] == name) return int(i);
        return -1;
    };
    if (locale.rfind("zh", 0) == 0) return index_of("Chinese");
    const int english = index_of("English");
    return english >= 0 ? english : 0;
}

// A slash is added only when the folder is given without one: "/opt/qvk" becomes
// "/opt/qvk/Skin.ini", while an empty folder leaves the bare "Skin.ini", relative to the working
// folder.
app_settings::app_settings(std::string exe_dir) : path_(std::move(exe_dir)) {
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += file_name;
}

int app_settings::read(const char* section, const char* key, int def) const {
    return ini_file(path_).read_int(section, key, def);
}

bool app_settings::write(const char* section, const char* key, int value) {
    return ini_file(path_).write_int(section, key, value);
}

int app_settings::skin_id() const { return read(skin_section, skin_key, 0); }
bool app_settings::set_skin_id(int index) { return write(skin_section, skin_key, index); }
int app_settings::language() const { return read(skin_section, language_key, 0); }
bool app_settings::language_chosen() const { return ini_file(path_).has_key(skin_section, language_key); }
bool app_settings::set_language(int index) { return write(skin_section, language_key, index); }
bool app_settings::auto_connect() const { return read(auto_connect_section, auto_connect_key, 0) != 0; }
bool app_settings::set_auto_connect(bool on) { return write(auto_connect_section, auto_connect_key, on ? 1 : 0); }
bool app_settings::minimise_on_close() const { return read(close_section, close_key, 0) != 0; }
bool app_settings::set_minimise_on_close(bool on) { return write(close_section, close_key, on ? 1 : 0); }

} // namespace qvk
