#pragma once
// The udev rule that lets the logged-in user open the keyboard, and the
// commands that put it in place, for the message shown when a keyboard is
// found but may not be opened.

#include <cstdint>
#include <string>
#include <vector>

namespace qvk {

constexpr const char* udev_rule_file = "60-qvk-keyboard.rules";

// Folders udev reads rules from that a package or an administrator fills.
std::vector<std::string> udev_rule_folders();

// The commands that give the user access: when the rule is already in one
// of `installed_in` (a package put it there), udev only has to read it
// again and apply it to the present devices; otherwise the rule shipped at
// `shipped_rule` is copied to /etc/udev/rules.d first. One command a line.
std::string udev_access_commands(const std::string& shipped_rule, const std::vector<std::string>& installed_in);

// Quotes a word for a POSIX shell.
std::string shell_quote(const std::string& word);

// Permission bits as ls shows them after their octal value: "0600 (rw-------)".
std::string mode_text(uint32_t mode);

} // namespace qvk
