/*
 * Builds the text of the permission help: the folders udev rules live in, the shell commands that
 * install and load the rule, and a readable form of a device node's permission bits.
 */
#include "link/udev_rule.h"

#include <cstdio>
#include <filesystem>

namespace qvk {

std::vector<std::string> udev_rule_folders() {
    return {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d", "/usr/local/lib/udev/rules.d"};
}

// Wraps the word in single quotes, and each quote inside becomes '\'' (close, escaped quote,
// reopen), so the shell takes every character literally.
std::string shell_quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string udev_access_commands(const std::string& shipped_rule, const std::vector<std::string>& installed_in) {
    bool installed = false;
    std::error_code ec;
    for (const std::string& folder : installed_in)
        installed = installed || std::filesystem::exists(std::filesystem::path(folder) / udev_rule_file, ec);
    std::string out;
    if (!installed) out += "sudo install -m 0644 " + shell_quote(shipped_rule) + " /etc/udev/rules.d/\n";
    out += "sudo udevadm control --reload-rules\n";
    out += "sudo udevadm trigger --subsystem-match=hidraw\n";
    return out;
}

std::string mode_text(uint32_t mode) {
    const char* letters = "rwxrwxrwx";
    std::string bits;
    // 0400 >> i walks from owner read down to other execute; mode 0640 gives "0640 (rw-r-----)".
    for (int i = 0; i < 9; ++i) bits += (mode & (0400u >> i)) ? letters[i] : '-';
    char octal[16];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode & 07777));
    return std::string(octal) + " (" + bits + ")";
}

} // namespace qvk
