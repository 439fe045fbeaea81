#include "layers/layer_file.h"

#include <cstring>
#include <vector>

#include "common/chosen_file.h"
#include "common/replace_file.h"
#include "link/packet.h"

namespace qvk {

layer_file_result load_layer_file(const std::string& path, const layer_file_format& format, uint8_t* payload) {
    // Nothing longer than a layer file is read; what is no regular file is
    // no layer file.
    const chosen_file file = read_chosen_file(path, format.file_size());
    switch (file.status) {
    case chosen_file_status::ok: break;
    case chosen_file_status::missing:
    case chosen_file_status::open_failed: return layer_file_result::open_failed;
    case chosen_file_status::not_regular:
    case chosen_file_status::too_large: return layer_file_result::wrong_size;
    case chosen_file_status::read_failed: return layer_file_result::read_failed;
    }
    const std::vector<uint8_t>& whole = file.bytes;
    if (whole.size() != format.file_size()) return layer_file_result::wrong_size;
    if (packet::read_u16(whole.data()) != (format.magic & 0xFFFFu) ||
        packet::read_u16(whole.data() + 2) != (format.magic >> 16))
        return layer_file_result::bad_magic;
    std::memcpy(payload, whole.data() + 4, format.payload_size);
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
