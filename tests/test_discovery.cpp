// Which HID interfaces are the keyboard's, and of which kind.

#include <gtest/gtest.h>
#include <hidapi/hidapi.h>

#include <deque>

#include "link/hid_detect_dev.h"
#include "link/hidapi_transport.h"
#include "link/link_kind.h"
#include "link_fakes.h"
#include "sim/virtual_keyboard.h"
#include "temp_dir.h"

namespace qvk::testing {
namespace {

// Every made-up path ends in this same suffix, so the rows below differ only in the device part
// they pass in.
constexpr const char* guid = "#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// usb_path puts the caller's device part between the "\\?\hid#" prefix and a fixed instance part;
// for example, usb_path("vid_0483&pid_2020&mi_02") has that text as its segment between the first
// two '#'.
std::string usb_path(const std::string& device) { return std::string("\\\\?\\hid#") + device + "#7&1a2b3c&0&0000" + guid; }
// ble_path keeps the vendor, product and release fields fixed and appends the caller's collection
// suffix, so ble_path("&col05") ends in "_rev&0001&col05" before the instance part and the suffix.
std::string ble_path(const std::string& collection) {
    return std::string("\\\\?\\hid#{00001812-0000-1000-8000-00805f9b34fb}_dev_vid&022020_pid&1919_rev&0001") +
           collection + "#8&2b3c&0&0004" + guid;
}

// Each row pairs a path with the kind classify_interface must return. The rows cover interface
// mi_02 with and without a collection suffix, the boot interface mi_00, the fifth and first
// collections of the Bluetooth device, upper-case fields, another vendor and an empty path.
TEST(KindTable, DecidesByTheFirstMatchingRow) {
    struct row {
        std::string path;
        uint32_t kind;
    };
    const row rows[] = {
        {usb_path("vid_0483&pid_2020&mi_02"), kind_usb},
        {usb_path("vid_0483&pid_2020&mi_02&col01"), kind_usb},
        {usb_path("vid_0483&pid_2020&mi_00"), kind_none},      // the keyboard's boot interface
        {usb_path("vid_0483&pid_2021"), kind_usb_boot},
        {ble_path("&col05"), kind_ble},
        {ble_path("&col01"), kind_none},                        // another collection of the same device
        {usb_path("vid_0483&pid_2022"), kind_rf_boot},
        {usb_path("vid_0483&pid_2023&mi_02"), kind_rf_receiver},
        {usb_path("vid_0483&pid_2023&mi_01"), kind_none},
        {usb_path("VID_0483&PID_2020&MI_02"), kind_none},      // tests are case-sensitive
        {usb_path("vid_046d&pid_c52b&mi_02"), kind_none},
        {"", kind_none},
    };
    // The path is streamed into the failure message, so a failing row names itself.
    for (const row& r : rows) EXPECT_EQ(classify_interface(r.path), r.kind) << r.path;
}

// The list tag and the title tag differ for the same kind, and 0, which matches no kind, gives an
// empty string.
TEST(KindTable, TagsForListAndTitle) {
    EXPECT_STREQ(kind_list_tag(kind_rf_receiver), "[2.4G Receiver]");
    EXPECT_STREQ(kind_title_tag(kind_rf_receiver), "[2.4G]");
    EXPECT_STREQ(kind_title_tag(kind_usb_boot), "[USB BL]");
    EXPECT_STREQ(kind_list_tag(0), "");
}

// Before each test, one fixed_transport is registered on the bus; tests fill its interfaces
// through add() before they build a hid_detect_dev, so search() sees the full list.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        transport = std::make_shared<fixed_transport>();
        bus.add(transport);
    }
    // The open path is "fixed:" plus the index the interface gets, so the first gets "fixed:0" and
    // the second "fixed:1"; tests use it to tell which interface a table slot holds.
    void add(const std::string& id) {
        transport->interfaces.push_back({id, "fixed:" + std::to_string(transport->interfaces.size())});
    }
    std::shared_ptr<fixed_transport> transport;
    device_bus bus;
};

// Nine interfaces match here (one usb, one ble, seven usb_boot), and the mouse comes first but
// does not match; the table keeps the first eight matches in enumeration order.
TEST_F(Discovery, KeepsMatchingInterfacesInOrderUpToEight) {
    add(usb_path("vid_046d&pid_c52b&mi_02")); // a mouse
    add(usb_path("vid_0483&pid_2020&mi_02"));
    add(ble_path("&col05"));
    for (int i = 0; i < 7; ++i) add(usb_path("vid_0483&pid_2021"));
    hid_detect_dev d(bus);
    d.search();
    ASSERT_EQ(d.count(), 8u);
    EXPECT_EQ(d.kind_of(0), kind_usb);
    EXPECT_EQ(d.kind_of(1), kind_ble);
    EXPECT_EQ(d.path_of(1), ble_path("&col05"));
    // Slot 0 holds the second interface added, because the mouse at fixed:0 was skipped.
    EXPECT_EQ(d.open_path_of(0), "fixed:1");
    EXPECT_EQ(d.kind_of(7), kind_usb_boot);
    EXPECT_EQ(d.open_path_of(7), "fixed:8"); // the ninth match, fixed:9, is left out
    // An index past the last slot gives kind 0 and an empty path instead of failing.
    EXPECT_EQ(d.kind_of(8), 0u);
    EXPECT_EQ(d.path_of(8), "");
}

TEST_F(Discovery, ForgetAndReset) {
    for (int i = 0; i < 3; ++i) add(usb_path("vid_0483&pid_2020&mi_02"));
    hid_detect_dev d(bus);
    d.search();
    // forget clears the slot's kind and path but keeps the count, so the indices of the other
    // slots do not shift.
    d.forget(2);
    EXPECT_EQ(d.count(), 3u);
    EXPECT_EQ(d.kind_of(2), 0u);
    EXPECT_EQ(d.path_of(2), "");
    EXPECT_EQ(d.kind_of(1), kind_usb);
    d.forget(99); // out of range: nothing happens
    // reset empties the whole table, so count drops to 0.
    d.reset();
    EXPECT_EQ(d.count(), 0u);
    EXPECT_EQ(d.kind_of(0), 0u);
}

// An interface this user may not open is listed apart, keyboards only, and
// takes no place in the table; a later search that may open it lists it.
TEST_F(Discovery, InterfacesWithoutAccessAreListedApart) {
    add(usb_path("vid_0483&pid_2020&mi_00")); // the keystroke interface
    add(usb_path("vid_0483&pid_2020&mi_02"));
    add(usb_path("vid_046d&pid_c52b&mi_02")); // a mouse
    add(usb_path("vid_0483&pid_2023&mi_02"));
    // Every interface gets a restricting access record first; only the receiver at index 3 then
    // has it cleared, so the receiver is the only one that opens.
    for (auto& i : transport->interfaces) i.access = {true, "root", "root", 0600};
    transport->interfaces[3].access = {};
    hid_detect_dev d(bus);
    d.search();
    ASSERT_EQ(d.count(), 1u);
    EXPECT_EQ(d.kind_of(0), kind_rf_receiver);
    // mi_00 and the mouse are also refused but classify as kind_none, so only the mi_02 interface
    // is listed in denied.
    ASSERT_EQ(d.denied().size(), 1u);
    EXPECT_EQ(d.denied()[0].kind, kind_usb);
    EXPECT_EQ(d.denied()[0].open_path, "fixed:1");
    EXPECT_EQ(d.denied()[0].access.mode, 0600u);

    // Once mi_02 is openable as well, reset clears the denied list too, and the new search puts
    // mi_02 in slot 0 ahead of the receiver because enumeration order decides.
    transport->interfaces[1].access = {};
    d.reset();
    EXPECT_TRUE(d.denied().empty());
    d.search();
    EXPECT_EQ(d.count(), 2u);
    EXPECT_EQ(d.kind_of(0), kind_usb);
    EXPECT_TRUE(d.denied().empty());
}

TEST_F(Discovery, NothingPresentGivesAnEmptyTable) {
    hid_detect_dev d(bus);
    d.search();
    EXPECT_EQ(d.count(), 0u);
}

// One virtual keyboard is made per kind from kind_usb up to kind_rf_receiver, pushed in kind
// order; with the bootloader unplugged, the four others fill the table.
TEST(VirtualKeyboard, EachDeviceIsFoundAsItsOwnKind) {
    auto transport = std::make_shared<sim::virtual_transport>();
    std::vector<std::shared_ptr<sim::virtual_keyboard>> devices;
    for (uint32_t kind = kind_usb; kind <= kind_rf_receiver; ++kind) {
        devices.push_back(std::make_shared<sim::virtual_keyboard>(kind, "K", 0x0100, kind));
        transport->add(devices.back());
    }
    devices[1]->unplug(); // the USB bootloader is not listed while unplugged
    device_bus bus;
    bus.add(transport);
    hid_detect_dev d(bus);
    d.search();
    ASSERT_EQ(d.count(), 4u);
    const uint32_t kinds[] = {kind_usb, kind_ble, kind_rf_boot, kind_rf_receiver};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d.kind_of(i), kinds[i]);
        // devices was filled in kind order starting at kind_usb, so kinds[i] - 1 finds the device
        // of that kind provided kind_usb is 1.
        EXPECT_EQ(d.open_path_of(i), devices[kinds[i] - 1]->open_path());
    }
}

// describe_hid_node turns a Linux node description into Windows-form id strings that
// classify_interface can read. A USB node with three collections yields one id whose open path is
// the node itself.
TEST(HidapiNames, LinuxNodesGetWindowsFormIdentificationStrings) {
    hid_node_description usb;
    usb.path = "/dev/hidraw3";
    usb.vendor_id = 0x0483;
    usb.product_id = 0x2020;
    usb.interface_number = 2;
    usb.collections = 3;
    const auto usb_ids = describe_hid_node(usb);
    ASSERT_EQ(usb_ids.size(), 1u); // the node is opened as a whole
    EXPECT_EQ(classify_interface(usb_ids[0].id_string), kind_usb);
    EXPECT_EQ(usb_ids[0].open_path, "/dev/hidraw3");

    // A copy of the USB node with product 0x2021 and interface 0 classifies as the USB bootloader.
    hid_node_description boot = usb;
    boot.product_id = 0x2021;
    boot.interface_number = 0;
    EXPECT_EQ(classify_interface(describe_hid_node(boot)[0].id_string), kind_usb_boot);

    // A Bluetooth node yields one id per collection, and all of them open the same node; only
    // index 4, the fifth collection, classifies as kind_ble, which matches ble_path("&col05") in
    // the table test.
    hid_node_description ble;
    ble.path = "/dev/hidraw5";
    ble.vendor_id = 0x2020;
    ble.product_id = 0x1919;
    ble.release = 0x0001;
    ble.bluetooth = true;
    ble.collections = 5;
    const auto ble_ids = describe_hid_node(ble);
    ASSERT_EQ(ble_ids.size(), 5u);
    for (size_t i = 0; i < ble_ids.size(); ++i) {
        EXPECT_EQ(classify_interface(ble_ids[i].id_string), i == 4 ? kind_ble : kind_none) << ble_ids[i].id_string;
        EXPECT_EQ(ble_ids[i].open_path, "/dev/hidraw5");
    }
    // With four collections there is no fifth, so no id is taken for the keyboard.
    ble.collections = 4;
    for (const auto& id : describe_hid_node(ble)) EXPECT_EQ(classify_interface(id.id_string), kind_none);
}

// hidapi's device list as its hidraw backend gives it on Linux: one entry per
// top-level collection of a node, and release 0 for every Bluetooth device.
class hidraw_list {
public:
    // Each call appends one identical entry per collection. The entries point at the caller's path
    // string, so that string must outlive the list; the tests pass literals.
    void add(const char* path, uint16_t vendor, uint16_t product, hid_bus_type bus, uint16_t release,
             int interface_number, int collections) {
        for (int c = 0; c < collections; ++c) {
            // emplace_back value-initialises the entry, so its next stays null until a later entry
            // links in; the last entry therefore ends the chain.
            hid_device_info& d = entries_.emplace_back();
            d.path = const_cast<char*>(path);
            d.vendor_id = vendor;
            d.product_id = product;
            d.release_number = release;
            d.interface_number = interface_number;
            d.bus_type = bus;
            if (entries_.size() > 1) entries_[entries_.size() - 2].next = &d;
        }
    }
    void add_ble(const char* path, uint16_t vendor, uint16_t product, int collections) {
        add(path, vendor, product, HID_API_BUS_BLUETOOTH, 0, -1, collections);
    }
    // head() is null for an empty list, which stands for a hidapi enumeration that found nothing.
    const hid_device_info* head() const { return entries_.empty() ? nullptr : &entries_.front(); }

private:
    std::deque<hid_device_info> entries_; // stable addresses for the links
};

// The version the kernel shows for an input device of the node.
void write_input_version(const temp_dir& sys, const std::string& node, const std::string& input,
                         const std::string& version) {
    // The file goes under the temp root at class/hidraw/<node>/device/input/<input>/id/version.
    sys.write("class/hidraw/" + node + "/device/input/" + input + "/id/version", version);
}

// hidapi lists the three-collection USB node three times, yet it fills one slot; the boot
// interface and both devices of other makes are dropped. The Bluetooth node, reported with release
// 0, is still found because its input node's version is used, as "rev&0001&col05" in its path
// shows.
TEST(HidapiNames, TheBluetoothKeyboardIsFoundAsLinuxListsIt) {
    temp_dir sys;
    write_input_version(sys, "hidraw5", "input21", "0001\n");
    hidraw_list list;
    list.add("/dev/hidraw2", 0x046d, 0xc52b, HID_API_BUS_USB, 0x1211, 2, 1);  // a receiver of another make
    list.add("/dev/hidraw3", 0x0483, 0x2020, HID_API_BUS_USB, 0x0100, 0, 1);  // the keyboard's boot interface
    list.add("/dev/hidraw4", 0x0483, 0x2020, HID_API_BUS_USB, 0x0100, 2, 3);
    list.add_ble("/dev/hidraw5", 0x2020, 0x1919, 5);
    list.add_ble("/dev/hidraw6", 0x05ac, 0x024f, 2);                          // another Bluetooth keyboard

    auto transport = std::make_shared<fixed_transport>();
    transport->interfaces = describe_hid_devices(list.head(), sys.path());
    device_bus bus;
    bus.add(transport);
    hid_detect_dev d(bus);
    d.search();
    ASSERT_EQ(d.count(), 2u);
    EXPECT_EQ(d.kind_of(0), kind_usb);
    EXPECT_EQ(d.open_path_of(0), "/dev/hidraw4");
    EXPECT_EQ(d.kind_of(1), kind_ble);
    EXPECT_EQ(d.open_path_of(1), "/dev/hidraw5");
    EXPECT_NE(d.path_of(1).find("rev&0001&col05"), std::string::npos) << d.path_of(1);
}

TEST(HidapiNames, TheBluetoothReleaseComesFromTheInputNodeElseTheKeyboardIsAssumed) {
    struct row {
        const char* version; // in sysfs; nullptr: the device made no input node
        bool found;
    };
    // Only a readable release other than the keyboard's (0002) hides it; a missing input node,
    // 0000 and unparsable text all leave it found.
    const row rows[] = {
        {"0001\n", true},
        {"0002\n", false},  // a release the kind test does not know
        {nullptr, true},     // no source: vendor and product decide
        {"0000\n", true},   // the device announced no version
        {"junk\n", true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.version ? r.version : "no input node");
        temp_dir sys;
        if (r.version) write_input_version(sys, "hidraw7", "input3", r.version);
        hidraw_list list;
        list.add_ble("/dev/hidraw7", 0x2020, 0x1919, 5);
        const auto ids = describe_hid_devices(list.head(), sys.path());
        // The node yields five ids, one per collection, whatever the version.
        ASSERT_EQ(ids.size(), 5u);
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(classify_interface(ids[i].id_string), r.found && i == 4 ? kind_ble : kind_none) << ids[i].id_string;
    }

    // The first input node that tells a version decides; others of another
    // make keep release 0.
    temp_dir sys;
    // input4 has no id/version file, so it tells no version; the expected 0x0102 shows that input5
    // decides over input6, even though only 0001 would classify.
    sys.write("class/hidraw/hidraw8/device/input/input4/id/other", "x");
    write_input_version(sys, "hidraw8", "input5", "0102\n");
    write_input_version(sys, "hidraw8", "input6", "0001\n");
    EXPECT_EQ(sysfs_release_of(sys.path(), "/dev/hidraw8"), 0x0102);
    // A node with no sysfs directory gives no release at all.
    EXPECT_EQ(sysfs_release_of(sys.path(), "/dev/hidraw9"), std::nullopt);
    hidraw_list other;
    // hidraw9 has no input node and a product other than 0x1919, so its id keeps release 0000.
    other.add_ble("/dev/hidraw9", 0x2020, 0x1918, 1);
    EXPECT_NE(describe_hid_devices(other.head(), sys.path())[0].id_string.find("pid&1918_rev&0000&col01"),
              std::string::npos);
}

} // namespace
} // namespace qvk::testing
