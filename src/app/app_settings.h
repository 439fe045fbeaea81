#pragma once
// The tool's own preferences in Skin.ini beside the program file. Every read
// goes to the file, every change is written at once; a setter returns false
// when the change could not be written.

#include <string>

namespace qvk {

class app_settings {
public:
    explicit app_settings(std::string exe_dir);
    const std::string& path() const { return path_; }

    int skin_id() const;
    bool set_skin_id(int index);
    int language() const;
    bool set_language(int index);
    bool auto_connect() const;
    bool set_auto_connect(bool on);
    bool minimise_on_close() const;
    bool set_minimise_on_close(bool on);

private:
    int read(const char* section, const char* key, int def) const;
    bool write(const char* section, const char* key, int value);
    std::string path_;
};

} // namespace qvk
