#pragma once
// One program at a time talks to a keyboard: whoever connects takes the
// device's lock, a file per device path in the user's runtime folder
// ($XDG_RUNTIME_DIR/qvk-tools/, else /tmp/qvk-tools-UID/) held with flock
// and holding the holder's process ID. The lock goes with the object, or
// with the process however it ends.

#include <optional>
#include <string>
#include <sys/types.h>

namespace qvk {

class device_lock {
public:
    // Why a lock was not taken.
    struct refusal {
        bool in_use = false; // another holds it (else the lock could not be made)
        pid_t holder = 0;   // the process that holds it (0 when unknown)
        std::string reason; // one line (English)
    };

    // Takes the lock of a device (by the path it is opened with).
    static std::optional<device_lock> take(const std::string& device_path, refusal* why = nullptr);
    // The folder the lock files lie in.
    static std::string folder();
    // The lock file of a device path.
    static std::string file_of(const std::string& device_path);

    device_lock(device_lock&& other) noexcept;
    device_lock& operator=(device_lock&& other) noexcept;
    device_lock(const device_lock&) = delete;
    device_lock& operator=(const device_lock&) = delete;
    ~device_lock();

private:
    explicit device_lock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace qvk
