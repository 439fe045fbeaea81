#include "layers/layer_file.h"

#include <cstring>
#include <algorithm>
#include <vector>

#include "common/chosen_file.h"
#include "common/replace_file.h"
#include "link/packet.h"

namespace qvk {

namespace {

constexpr size_t magic_size = 4;
// Files up to this size are read whole to see what they hold.
constexpr size_t kind_check_size_max = size_t(64) << 10;

} // namespace

layer_file_result load_layer_file(const std::string& path, const layer_file_format& format, uint8_t* payload) {
    // A file somewhat larger than a layer file is read whole to tell a
    // damaged layer file from another kind; a much larger one is no layer
    // file at all. What is no regular file is no layer file.
    const chosen_file file = read_chosen_file(path, std::max(format.file_size(), kind_check_size_max));
    switch (file.status) {
    case chosen_file_status::ok: break;
    case chosen_file_status::missing:
    case chosen_file_status::open_failed: return layer_file_result::open_failed;
    case chosen_file_status::not_regular: return layer_file_result::wrong_size;
    case chosen_file_status::too_large: return layer_file_result::bad_magic;
    case chosen_file_status::read_failed: return layer_file_result::read_failed;
    }
    const std::vector<uint8_t>& whole = file.bytes;
    if (whole.size() < magic_size) return layer_file_result::wrong_size;
    if (packet::read_u16(whole.data()) != (format.magic & 0xFFFFu) ||
        packet::read_u16(whole.data() + 2) != (format.magic >> 16))
        return layer_file_result::bad_magic;
    if (whole.size() != format.file_size()) return layer_file_result::wrong_size;
    std::memcpy(payload, whole.data() + magic_size, format.payload_size);
    return layer_file_result::ok;
}

layer_file_result save_layer_file(const std::string& path, const layer_file_format& format, const uint8_t* payload) {
    std::vector<uint8_t> whole(format.file_size());
    packet::write_u16(whole.data(), uint16_t(format.magic & 0xFFFFu));
    packet::write_u16(whole.data() + 2, uint16_t(format.magic >> 16));
    std::memcpy(whole.data() + 4, payload, format.payload_size);

    switch (replace_file(path, whole)) {
    case replace_file_result::ok: return layer_file_result::ok;
    case replace_file_result::create_failed: return layer_file_result::create_failed;
    case replace_file_result::write_failed: return layer_file_result::write_failed;
    }
    return layer_file_result::write_failed;
}

} // namespace qvk
