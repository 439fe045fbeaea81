/*
 * Lets one process at a time use a device by holding an exclusive, non-blocking flock on a file
 * for that device in a folder belonging to this user. take() makes and checks the folder, builds
 * the file name with file_of(), locks the file and writes this process's ID into it. When the lock
 * is held elsewhere, take() reads the holder's ID from that file. The object owns the open
 * descriptor; a move hands it over and leaves -1 behind, and closing it releases the lock.
 */
#include "link/device_lock.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvk {

namespace {

// FNV-1a, so that paths that differ only in the characters replaced in the
// file name still get files of their own.
uint64_t path_hash(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Reads at most 31 bytes so the zeroed buffer stays terminated, and strtol stops at the newline.
// An empty or unreadable file gives 0, which the refusal reports as an unknown holder.
pid_t read_pid(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    return pid_t(std::strtol(buf, nullptr, 10));
}

} // namespace

std::string device_lock::folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime path is used; otherwise the folder goes in /tmp, named with the
    // user ID so that users do not share it.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/qvk-tools";
    return "/tmp/qvk-tools-" + std::to_string(::getuid());
}

std::string device_lock::file_of(const std::string& device_path) {
    std::string name;
    // Uses the first 64 characters, with each one that is not alphanumeric turned into '_';
    // "/dev/hidraw3" gives "_dev_hidraw3". The hash is taken over the whole path.
    for (char c : device_path.substr(0, 64)) name += (std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(path_hash(device_path)));
    return folder() + "/" + name + "-" + hash + ".lock";
}

std::optional<device_lock> device_lock::take(const std::string& device_path, refusal* why) {
    auto refuse = [&](pid_t holder, std::string reason, bool in_use = false) -> std::optional<device_lock> {
        if (why) *why = {in_use, holder, std::move(reason)};
        return std::nullopt;
    };
    const std::string dir = folder();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return refuse(0, "cannot make the lock folder " + dir + ": " + std::strerror(errno));
    // A folder of another user (in /tmp) is not trusted.
    struct stat st{};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return refuse(0, "the lock folder " + dir + " is not a folder of this user");
    const std::string file = file_of(device_path);
    // O_NOFOLLOW refuses to open through a symbolic link at the file's name. O_CLOEXEC keeps the
    // descriptor, and so the lock, out of programs this one starts.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return refuse(0, "cannot open the lock file " + file + ": " + std::strerror(errno));
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const pid_t holder = read_pid(fd);
        ::close(fd);
        return refuse(holder, holder > 0 ? "the keyboard is in use by another program (process " +
                                               std::to_string(holder) + ")"
                                         : std::string("the keyboard is in use by another program"),
                      true);
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Truncating first removes a longer ID left by an earlier holder.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
        // The lock holds without the number; the other side then names no process.
    }
    return device_lock(fd);
}

device_lock::device_lock(device_lock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

device_lock& device_lock::operator=(device_lock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

device_lock::~device_lock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace qvk
