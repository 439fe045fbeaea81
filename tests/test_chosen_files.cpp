// Every loader of a file the user chooses (function-layer, trigger-layer,
// macro, firmware and picture files) against the files none of them may
// take: each ends at once in the failure of its kind and keeps nothing of
// the file. A FIFO or an endless device would hang this test or exhaust its
// memory; ctest's time-out turns that into a failure.

#include <QBuffer>
#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bad_files.h"
#include "layers/layer_file.h"
#include "lighting/picture_import.h"
#include "link/link_kind.h"
#include "macros/macro_file.h"
#include "maint/firmware_file.h"
#include "temp_dir.h"

namespace qvk::testing {
namespace {

using bytes = std::vector<uint8_t>;

// What a load came to, and whether the loader's target holds nothing of
// the file (a layer or group as it was, no firmware kept, no picture).
struct outcome {
    std::string result;
    bool kept_nothing;
};

const char* name_of(layer_file_result r) {
    switch (r) {
    case layer_file_result::ok: return "ok";
    case layer_file_result::open_failed: return "open_failed";
    case layer_file_result::wrong_size: return "wrong_size";
    case layer_file_result::read_failed: return "read_failed";
    case layer_file_result::bad_magic: return "bad_magic";
    default: return "other";
    }
}

const char* name_of(firmware::fault f) {
    switch (f) {
    case firmware::fault::none: return "ok";
    case firmware::fault::open: return "open";
    case firmware::fault::read: return "read";
    case firmware::fault::not_firmware: return "not_firmware";
    case firmware::fault::generator: return "generator";
    case firmware::fault::size: return "size";
    default: return "other";
    }
}

constexpr uint8_t untouched_byte = 0x5A;

std::function<outcome(const std::string&)> layer_loader(const layer_file_format& format) {
    return [&format](const std::string& path) {
        bytes payload(format.payload_size, untouched_byte);
        const layer_file_result r = load_layer_file(path, format, payload.data());
        return outcome{name_of(r), payload == bytes(format.payload_size, untouched_byte)};
    };
}

outcome load_macro(const std::string& path) {
    macro_group g;
    g.fill(untouched_byte);
    const layer_file_result r = load_macro_file(path, g);
    return {name_of(r), bytes(g.begin(), g.end()) == bytes(g.size(), untouched_byte)};
}

std::function<outcome(const std::string&)> firmware_loader(uint32_t link_kind) {
    return [link_kind](const std::string& path) {
        bytes file{1, 2, 3}; // what an earlier choice left
        const firmware::fault f = firmware::load_file(path, link_kind, file);
        return outcome{name_of(f), file.empty()};
    };
}

outcome load_picture(const std::string& path) {
    const auto picture = import_picture_file(QString::fromStdString(path));
    return {picture ? "ok" : "refused", !picture};
}

bytes layer_file_bytes(const layer_file_format& format) {
    bytes b(format.file_size(), 0x11);
    for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(format.magic >> (8 * i));
    return b;
}

bytes bmp_bytes() {
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(0x123456);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes(data.begin(), data.end());
}

struct file_kind {
    const char* name;
    uint64_t size_max;   // the largest file of the kind
    bytes valid;         // a file of the kind that loads
    bytes largest;       // a valid file of size_max bytes (none: not tried)
    std::function<outcome(const std::string&)> load;
    // The result for each kind of bad file: not regular, unreadable, empty,
    // too large.
    std::string want[4];
};

TEST(ChosenFiles, EveryLoaderRefusesWhatIsNoFileOfItsKindAndKeepsNothing) {
    const bytes payload(700, 0x33);
    const file_kind kinds[] = {
        {"function layer", flayer_file_format.file_size(), layer_file_bytes(flayer_file_format), {},
         layer_loader(flayer_file_format), {"wrong_size", "open_failed", "wrong_size", "bad_magic"}},
        {"trigger layer", tlayer_file_format.file_size(), layer_file_bytes(tlayer_file_format), {},
         layer_loader(tlayer_file_format), {"wrong_size", "open_failed", "wrong_size", "bad_magic"}},
        {"macro group", macro_file_format.file_size(), layer_file_bytes(macro_file_format), {}, load_macro,
         {"wrong_size", "open_failed", "wrong_size", "bad_magic"}},
        // The whole file travels as one block: at most the block's length.
        {"keyboard firmware", packet::total_length_max, firmware::make_keyboard_file(payload, 0x0200),
         firmware::make_keyboard_file(bytes(packet::total_length_max - firmware::header_size, 0x44), 0x0200),
         firmware_loader(kind_usb), {"read", "open", "not_firmware", "size"}},
        // Only the payload travels: the header plus the largest block.
        {"receiver firmware", firmware::rf_file_header_size + packet::total_length_max,
         firmware::make_receiver_file(payload, 0x0200),
         firmware::make_receiver_file(bytes(packet::total_length_max, 0x44), 0x0200), firmware_loader(kind_rf_boot),
         {"read", "open", "not_firmware", "size"}},
        {"picture", picture_file_size_max, bmp_bytes(), {}, load_picture, {"refused", "refused", "refused", "refused"}},
    };
    int n = 0;
    for (const file_kind& k : kinds) {
        SCOPED_TRACE(k.name);
        temp_dir dir;
        const std::string stem = "kind" + std::to_string(n++);
        for (const bad_file& f : bad_files(dir, stem, k.size_max)) {
            SCOPED_TRACE(f.what);
            const outcome o = k.load(f.path);
            EXPECT_EQ(o.result, k.want[int(f.kind)]);
            EXPECT_TRUE(o.kept_nothing);
        }
        // A valid file loads, also through a link, and so does the largest.
        const std::string valid = dir.write(stem + ".valid", std::string(k.valid.begin(), k.valid.end()));
        const std::string link = dir.file(stem + ".link");
        std::filesystem::create_symlink(valid, link);
        std::vector<std::string> loadable{valid, link};
        if (!k.largest.empty()) {
            ASSERT_EQ(k.largest.size(), k.size_max);
            loadable.push_back(dir.write(stem + ".largest", std::string(k.largest.begin(), k.largest.end())));
        }
        for (const std::string& path : loadable) {
            const outcome o = k.load(path);
            EXPECT_EQ(o.result, "ok") << path;
            EXPECT_FALSE(o.kept_nothing) << path;
        }
    }
}

} // namespace
} // namespace qvk::testing
