#pragma once
// Writing a whole file safely: the bytes go to a new file beside the target
// that then takes its place in one step, so a failed write never leaves a
// damaged file behind or loses the one that was there. In a folder where no
// new file can be made the target itself is overwritten. A link is
// followed, and a replaced file keeps its permissions.

#include <cstdint>
#include <span>
#include <string>

namespace qvk {

enum class replace_file_result {
    ok,
    create_failed, // the file cannot be created (or the path is a folder)
    write_failed,  // not every byte reached the disk
};

replace_file_result replace_file(const std::string& path, std::span<const uint8_t> bytes);

} // namespace qvk
