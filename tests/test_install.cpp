// What an installed tool relies on: the udev rule that gives the user
// access to the keyboard (and to nothing that carries keystrokes), the
// commands that install it, and where the tool finds its files and keeps its
// settings.

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/app_paths.h"
#include "link/udev_rule.h"
#include "temp_dir.h"

namespace qvk::testing {
namespace {

// ---------------------------------------------------------------- the udev rule

// One device of a sysfs chain, as udev's matching keys see it.
struct sys_device {
    std::string subsystem;
    std::string kernel;
    // Attribute name to value. An ATTR or ATTRS key whose attribute is absent here never matches
    // this device.
    std::map<std::string, std::string> attrs;
};
// The hidraw node first, then its parents upwards.
using device_chain = std::vector<sys_device>;

// One KEY{attr} op "value" term of a rule line. attr stays empty when the key has no braces, and
// value is the quoted text without its quotes.
struct rule_key {
    std::string name;
    std::string attr;
    std::string op;
    std::string value;
};
using rule = std::vector<rule_key>;

// Each line that is not empty and does not start with '#' in its first column becomes one rule,
// even when it cannot be read fully. Such a line is also reported in problems so the fixture can
// fail on it.
std::vector<rule> read_rules(const std::string& path, std::string& problems) {
    std::ifstream in(path);
    std::vector<rule> rules;
    // A key is capital letters with an optional {attr}, an operator, a double-quoted value with no
    // quote inside, then a comma or the end of the line. Blanks are allowed around each key.
    const std::regex key(R"re(\s*([A-Z_]+)(\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*(,|$))re");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        rule r;
        auto it = std::sregex_iterator(line.begin(), line.end(), key);
        size_t consumed = 0;
        for (; it != std::sregex_iterator(); ++it) {
            // Keys must follow one another with nothing between them. A match that starts past the
            // consumed text means something was skipped: KERNEL=="x", junk, TAG+="y" stops after
            // the first key and leaves the line unread.
            if (size_t(it->position()) != consumed) break;
            r.push_back({(*it)[1], (*it)[3], (*it)[4], (*it)[5]});
            consumed += size_t(it->length());
        }
        if (consumed != line.size()) problems += "cannot read: " + line + "\n";
        rules.push_back(r);
    }
    return rules;
}

// fnmatch with no flags gives shell patterns in which '*' also crosses '/'; for example, "hidraw*"
// matches "hidraw3".
bool glob(const std::string& pattern, const std::string& text) {
    return fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

// Only the key names the model knows are compared. Any other name, such as DRIVERS, returns false,
// so a rule that needs it never matches here.
bool key_matches_device(const rule_key& k, const sys_device& d) {
    if (k.name == "SUBSYSTEM" || k.name == "SUBSYSTEMS") return glob(k.value, d.subsystem);
    if (k.name == "KERNEL" || k.name == "KERNELS") return glob(k.value, d.kernel);
    if (k.name == "ATTR" || k.name == "ATTRS") {
        auto a = d.attrs.find(k.attr);
        return a != d.attrs.end() && glob(k.value, a->second);
    }
    return false;
}

// udev's matching: the keys without S test the node itself; the keys that
// search the parents must all match one and the same device of the chain.
bool rule_matches(const rule& r, const device_chain& chain) {
    std::vector<const rule_key*> upward;
    for (const rule_key& k : r) {
        // Only == keys are tested. != keys and assignments such as TAG+= or MODE= add no
        // condition.
        if (k.op != "==") continue;
        const bool searches = k.name == "SUBSYSTEMS" || k.name == "KERNELS" || k.name == "ATTRS";
        if (searches)
            upward.push_back(&k);
        else if (!key_matches_device(k, chain.front()))
            return false;
    }
    // With no parent-searching key, the node's own keys decide alone.
    if (upward.empty()) return true;
    // The chain starts at the node itself, so the searching keys may also be met by the hidraw
    // node, not only by a parent.
    for (const sys_device& d : chain) {
        bool all = true;
        for (const rule_key* k : upward) all = all && key_matches_device(*k, d);
        if (all) return true;
    }
    return false;
}

// Access is granted when any matching rule appends the uaccess tag with +=. A tag set with = or
// removed by a later rule is not modelled.
bool grants_access(const std::vector<rule>& rules, const device_chain& chain) {
    for (const rule& r : rules) {
        if (!rule_matches(r, chain)) continue;
        for (const rule_key& k : r)
            if (k.name == "TAG" && k.op == "+=" && k.value == "uaccess") return true;
    }
    return false;
}

// Builds the chain hidraw node, hid device, USB interface, USB device. The vendor and product IDs
// go in the hid name, in both modalias strings and in the top device's idVendor and idProduct.
device_chain usb_node(const char* vid, const char* pid, int interface_number) {
    char mi[8];
    // The interface number as two digits, e.g. 2 gives "02", the form that bInterfaceNumber and
    // the modalias carry.
    std::snprintf(mi, sizeof mi, "%02d", interface_number);
    const std::string hid = std::string("0003:") + vid + ":" + pid + ".0007";
    return {
        {"hidraw", "hidraw3", {{"dev", "244:3"}}},
        {"hid", hid, {{"modalias", std::string("hid:b0003g0001v0000") + vid + "p0000" + pid}}},
        {"usb", std::string("1-2:1.") + char('0' + interface_number),
         {{"bInterfaceNumber", mi},
          {"bInterfaceClass", "03"},
          {"modalias", std::string("usb:v") + vid + "p" + pid + "d0100dc00dsc00dp00ic03isc00ip00in" + mi}}},
        {"usb", "1-2", {{"idVendor", vid}, {"idProduct", pid}, {"bcdDevice", "0100"}}},
    };
}

// A Bluetooth LE chain carries its IDs only in the hid device's name, after the bus prefix 0005.
// It has no attributes anywhere, so only KERNEL or KERNELS patterns can pick it out.
device_chain ble_node(const char* vid, const char* pid) {
    return {
        {"hidraw", "hidraw5", {}},
        {"hid", std::string("0005:") + vid + ":" + pid + ".0009", {}},
        {"", "uhid", {}},
    };
}

class UdevRule : public ::testing::Test {
protected:
    // A missing file reads as no rules, which the second assertion catches. An unreadable line
    // fails the first.
    void SetUp() override {
        std::string problems;
        rules = read_rules(path, problems);
        ASSERT_TRUE(problems.empty()) << problems;
        ASSERT_FALSE(rules.empty());
    }
    // QVK_RESOURCES must expand to a string literal, since it is joined to "/udev/" by literal
    // concatenation.
    const std::string path = std::string(QVK_RESOURCES "/udev/") + udev_rule_file;
    std::vector<rule> rules;
};

TEST_F(UdevRule, UsesUaccessBeforeLogindAndNeverAWorldWritableMode) {
    const std::string name = std::filesystem::path(path).filename().string();
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(name[0])) && std::isdigit(static_cast<unsigned char>(name[1])));
    // The two-digit prefix of the file name sets its order among udev rules; for example, "60-..."
    // gives 60, which is under 73.
    EXPECT_LT(std::stoi(name.substr(0, 2)), 73) << "logind applies uaccess tags from rules numbered below 73";
    for (const rule& r : rules) {
        bool uaccess = false;
        for (const rule_key& k : r) {
            uaccess = uaccess || (k.name == "TAG" && k.value == "uaccess");
            if (k.name == "MODE") {
                // MODE is read as octal, and its last digit is the access of others. "0660" gives
                // 0660 & 07 = 0 and passes, while "0666" gives 6 and fails.
                const unsigned mode = unsigned(std::stoul(k.value, nullptr, 8));
                EXPECT_EQ(mode & 07, 0u) << "world access in " << k.value;
            }
            EXPECT_NE(k.name, "RUN") << "the rule runs nothing";
        }
        // Every rule line must carry the uaccess tag, whatever its operator.
        EXPECT_TRUE(uaccess);
    }
}

TEST_F(UdevRule, GrantsTheInterfacesTheToolOpensAndNoKeystrokeInterface) {
    struct node_case {
        const char* what;
        device_chain chain;
        bool granted;
    };
    const node_case cases[] = {
        {"keyboard, configuration interface", usb_node("0483", "2020", 2), true},
        {"keyboard, keystroke interface 0", usb_node("0483", "2020", 0), false},
        {"keyboard, keystroke interface 1", usb_node("0483", "2020", 1), false},
        {"receiver, configuration interface", usb_node("0483", "2023", 2), true},
        {"receiver, keystroke interface 0", usb_node("0483", "2023", 0), false},
        {"receiver, keystroke interface 1", usb_node("0483", "2023", 1), false},
        {"USB bootloader", usb_node("0483", "2021", 0), true},
        {"2.4 GHz bootloader", usb_node("0483", "2022", 0), true},
        {"keyboard over Bluetooth LE", ble_node("2020", "1919"), true},
        {"another device of the same vendor", usb_node("0483", "5740", 2), false},
        {"a mouse", usb_node("046D", "C52B", 2), false},
        {"another Bluetooth device", ble_node("046D", "B023"), false},
    };
    // Each case names itself in the failure message, so a wrong grant points at its device.
    for (const node_case& c : cases) EXPECT_EQ(grants_access(rules, c.chain), c.granted) << c.what;
}

// ---------------------------------------------------------------- giving access

TEST(UdevCommands, InstallTheShippedRuleOnlyWhereNoPackageDidAndQuoteItsPath) {
    // Stands for the system's rule folders that udev_access_commands searches for an installed
    // copy.
    temp_dir system;
    // The space and the apostrophe force shell quoting. The path goes in single quotes, and its
    // apostrophe becomes '\'' (close the quote, an escaped quote, reopen).
    const std::string shipped = "/opt/it's here/udev/60-qvk-keyboard.rules";
    const std::string fresh = udev_access_commands(shipped, {system.path()});
    EXPECT_EQ(fresh,
              "sudo install -m 0644 '/opt/it'\\''s here/udev/60-qvk-keyboard.rules' /etc/udev/rules.d/\n"
              "sudo udevadm control --reload-rules\n"
              "sudo udevadm trigger --subsystem-match=hidraw\n");
    // A file of the rule's name in a searched folder, even an empty one, is enough to drop the
    // install line. Reloading and triggering still follow.
    system.write(udev_rule_file, "");
    EXPECT_EQ(udev_access_commands(shipped, {system.path()}),
              "sudo udevadm control --reload-rules\nsudo udevadm trigger --subsystem-match=hidraw\n");
}

TEST(UdevCommands, ModeReadsAsLsShowsIt) {
    // Four octal digits, then one rwx triplet per digit for owner, group and others; for example,
    // 0754 gives 7 = rwx, 5 = r-x, 4 = r--.
    EXPECT_EQ(mode_text(0600), "0600 (rw-------)");
    EXPECT_EQ(mode_text(0660), "0660 (rw-rw----)");
    EXPECT_EQ(mode_text(0754), "0754 (rwxr-xr--)");
}

// ---------------------------------------------------------------- files and settings

TEST(AppPaths, BuildTreeKeepsEverythingBesideTheProgramAndAnInstallSplitsThem) {
    temp_dir root;
    // A build tree: the tool's files beside the program.
    root.write("build/KeyBoardCode.ini", "");
    // An installation: the program in bin, its files in share/qvk-tools.
    root.write("usr/share/qvk-tools/KeyBoardCode.ini", "");
    // The bin folder exists but holds no KeyBoardCode.ini, so the case expects the files to be
    // found under the sibling share/qvk-tools.
    std::filesystem::create_directories(root.file("usr/bin"));
    // Files beside a program in a folder the user may not write.
    root.write("locked/KeyBoardCode.ini", "");
    // 0555 takes write permission on the folder from everyone. The chmod at the end of the test
    // gives it back.
    chmod(root.file("locked").c_str(), 0555);
    // Root passes the write check anyway, so for root the last case keeps the config beside the
    // program.
    const bool root_user = geteuid() == 0; // root writes anywhere

    struct path_case {
        const char* what;
        app_path_inputs in;
        std::string data;
        std::string config;
    };
    const std::string home = root.file("home");
    // Each input lists, as the cases use it, the program's folder, a built-in share folder, the
    // XDG_CONFIG_HOME value and the home folder. "/nowhere" is a share folder that does not exist.
    const path_case cases[] = {
        {"build tree", {root.file("build"), "/nowhere", "", home}, root.file("build"), root.file("build")},
        {"installed, XDG_CONFIG_HOME set",
         {root.file("usr/bin"), "/nowhere", root.file("cfg"), home},
         root.file("usr/share/qvk-tools"),
         root.file("cfg/qvk-tools")},
        {"installed, default config folder",
         {root.file("usr/bin"), "/nowhere", "", home},
         root.file("usr/share/qvk-tools"),
         home + "/.config/qvk-tools"},
        {"installed, relative XDG_CONFIG_HOME ignored",
         {root.file("usr/bin"), "/nowhere", "cfg", home},
         root.file("usr/share/qvk-tools"),
         home + "/.config/qvk-tools"},
        {"files found nowhere near: the built-in share folder",
         {root.file("elsewhere"), root.file("usr/share/qvk-tools"), "", home},
         root.file("usr/share/qvk-tools"),
         home + "/.config/qvk-tools"},
        {"files beside a program in a folder the user may not write",
         {root.file("locked"), "/nowhere", "", home},
         root.file("locked"),
         root_user ? root.file("locked") : home + "/.config/qvk-tools"},
    };
    for (const path_case& c : cases) {
        const app_paths p = choose_app_paths(c.in);
        EXPECT_EQ(p.data_dir, c.data) << c.what;
        EXPECT_EQ(p.config_dir, c.config) << c.what;
    }
    // Restores write permission so the temporary tree can be removed. The loop above uses only
    // EXPECT, so the test never returns before this line.
    chmod(root.file("locked").c_str(), 0755);
}

} // namespace
} // namespace qvk::testing
