// Feeds arbitrary device lists, as hidapi could report them, and arbitrary
// sysfs version files to the keyboard discovery: identification strings are
// built for every node, classified, and kept at most eight at a time. The
// release read from a version file must be the file's first word in
// hexadecimal, and every kept interface's kind must be its string's kind.

#include <hidapi.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "link/hid_detect_dev.h"
#include "link/hidapi_transport.h"
#include "link/link_kind.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// A transport that lists what discovery is handed and opens nothing.
class listed_transport final : public qvk::hid_transport {
public:
    explicit listed_transport(std::vector<qvk::hid_interface_info> list) : list_(std::move(list)) {}
    std::vector<qvk::hid_interface_info> enumerate() override { return list_; }
    bool owns(const std::string&) const override { return true; }
    std::unique_ptr<qvk::hid_device_handle> open(const std::string&) override { return nullptr; }

private:
    std::vector<qvk::hid_interface_info> list_;
};

// Vendor and product pairs the keyboard and its bootloaders use, so that
// random picks reach the kinds that are kept.
constexpr uint16_t known_ids[][2] = {
    {0x0483, 0x2020}, {0x0483, 0x2021}, {0x0483, 0x2022}, {0x0483, 0x2023}, {0x2020, 0x1919}, {0x046D, 0xC52B},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A scratch sysfs tree whose one input device's version file holds the
    // input's tail.
    static const scratch_folder scratch("qvk-fuzz-sysfs-");
    const fs::path& sysfs = scratch.path;
    const size_t entries = std::min<size_t>(data[0] % 12, (size - 1) / 6);
    const size_t tail = 1 + entries * 6;
    const std::string version(reinterpret_cast<const char*>(data) + tail, size - tail);
    const fs::path id_dir = sysfs / "class/hidraw/hidraw1/device/input/input7/id";
    fs::create_directories(id_dir);
    std::ofstream(id_dir / "version", std::ios::binary | std::ios::trunc) << version;

    const auto release = qvk::sysfs_release_of(sysfs.string(), "/dev/hidraw1");
    if (release) {
        // The file's first word, all of it hexadecimal digits, is the version.
        const char* blanks = " \t\n\v\f\r";
        const size_t first = version.find_first_not_of(blanks);
        if (first == std::string::npos) std::abort();
        const size_t end = std::min(version.find_first_of(blanks, first), version.size());
        unsigned value = 0;
        const auto r = std::from_chars(version.data() + first, version.data() + end, value, 16);
        if (r.ec != std::errc() || r.ptr != version.data() + end || value != *release) std::abort();
    }

    // The device list: six bytes per entry (node, pair, interface, bus and
    // release bits), nodes repeated for their further collections.
    std::vector<std::string> paths;
    std::vector<hid_device_info> infos(entries);
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = data + 1 + i * 6;
        paths.push_back("/dev/hidraw" + std::to_string(e[0] % 4));
    }
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* e = data + 1 + i * 6;
        hid_device_info& d = infos[i];
        d.path = e[5] & 0x80 ? nullptr : paths[i].data();
        const auto& ids = known_ids[e[1] % std::size(known_ids)];
        d.vendor_id = e[1] & 0x80 ? uint16_t(e[2] << 8 | e[3]) : ids[0];
        d.product_id = e[1] & 0x40 ? uint16_t(e[3] << 8 | e[2]) : ids[1];
        d.interface_number = int(int8_t(e[4]));
        d.bus_type = e[5] & 1 ? HID_API_BUS_BLUETOOTH : HID_API_BUS_USB;
        d.release_number = e[5] & 2 ? uint16_t(e[2]) : 0;
        d.next = i + 1 < entries ? &infos[i + 1] : nullptr;
    }
    const auto described = qvk::describe_hid_devices(entries ? infos.data() : nullptr, sysfs.string());
    for (const auto& info : described) {
        bool listed = false;
        for (const auto& p : paths) listed = listed || info.open_path == p;
        if (!listed) std::abort();
    }

    // Discovery over what was described, plus the input itself as a string.
    auto list = described;
    qvk::hid_interface_info raw;
    raw.id_string.assign(reinterpret_cast<const char*>(data), size);
    raw.open_path = "raw";
    list.push_back(raw);
    qvk::device_bus bus;
    bus.add(std::make_shared<listed_transport>(list));
    qvk::hid_detect_dev detect(bus);
    detect.search();
    if (detect.count() > qvk::hid_detect_dev::max_entries) std::abort();
    for (uint32_t i = 0; i < detect.count(); ++i) {
        const uint32_t kind = detect.kind_of(i);
        if (kind == qvk::kind_none || kind > qvk::kind_rf_receiver) std::abort();
        if (qvk::classify_interface(detect.path_of(i)) != kind) std::abort();
        if (!*qvk::kind_list_tag(kind) || !*qvk::kind_title_tag(kind)) std::abort();
    }
    return 0;
}
