#pragma once
// The tool's own preferences in Skin.ini beside the program file. Every read
// goes to the file, every change is written at once; a setter returns false
// when the change could not be written.

#include <string>
#include <vector>

namespace qvk {

// The language a first start shows, for the system locale's name ("zh_CN",
// "en_GB", "C"): Chinese locales keep the built-in texts (the language file
// named Chinese when there is one, else none); any other locale takes the
// English file when there is one, and the first file otherwise.
int first_start_language(const std::string& locale, const std::vector<std::string>& language_names);

class app_settings {
public:
    explicit app_settings(std::string exe_dir);
    const std::string& path() const { return path_; }

    int skin_id() const;
    bool set_skin_id(int index);
    int language() const;
    // Whether the user has chosen a language (the key is in the file).
    bool language_chosen() const;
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
