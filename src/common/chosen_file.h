#pragma once
// Reading a file the user chose (typed or picked in a file dialog): only a
// regular file is read (a link is followed to what it names), its size is
// checked against the largest file of its kind before a byte is read, at
// most that many bytes are read, and nothing here can wait on another
// process: a FIFO, a device or a socket is refused without being read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvk {

enum class chosen_file_status {
    ok,
    missing,     // nothing at the path (or a link to nothing)
    open_failed, // there, but it cannot be opened (no permission, ...)
    not_regular, // a folder, FIFO, device or socket
    too_large,   // larger than the largest file of its kind
    read_failed, // fewer bytes could be read than the file holds
};

struct chosen_file {
    chosen_file_status status = chosen_file_status::missing;
    std::vector<uint8_t> bytes; // the whole file when status is ok, else empty
};

chosen_file read_chosen_file(const std::string& path, size_t size_max);

} // namespace qvk
