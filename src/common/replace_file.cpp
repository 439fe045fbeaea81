#include "common/replace_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qvk {

namespace {

// Closes a descriptor on every path out.
class fd_guard {
public:
    explicit fd_guard(int fd) : fd_(fd) {}
    ~fd_guard() {
        if (fd_ >= 0) ::close(fd_);
    }
    fd_guard(const fd_guard&) = delete;
    fd_guard& operator=(const fd_guard&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

size_t write_all(int fd, const uint8_t* from, size_t size) {
    size_t put = 0;
    while (put < size) {
        const ssize_t n = ::write(fd, from + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        put += size_t(n);
    }
    return put;
}

// Writes the whole file straight into `path` (when no file can be made
// beside it).
replace_file_result write_in_place(const std::string& path, std::span<const uint8_t> bytes) {
    fd_guard fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) return replace_file_result::create_failed;
    const bool written = write_all(fd.get(), bytes.data(), bytes.size()) == bytes.size();
    const bool closed = ::close(fd.release()) == 0;
    return written && closed ? replace_file_result::ok : replace_file_result::write_failed;
}

} // namespace

replace_file_result replace_file(const std::string& path, std::span<const uint8_t> bytes) {
    // A link is followed: the file it points to is the one replaced.
    std::string target = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    struct stat existing{};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return replace_file_result::create_failed;

    // The new bytes go to a file of their own beside the target, which then
    // takes the target's place in one step.
    std::string temp;
    int raw = -1;
    for (unsigned attempt = 0; attempt < 100 && raw < 0; ++attempt) {
        temp = target + ".new" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
        raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) break;
    }
    if (raw < 0) return write_in_place(target, bytes);
    fd_guard fd(raw);
    if (exists) ::fchmod(fd.get(), existing.st_mode & 07777);
    const bool written = write_all(fd.get(), bytes.data(), bytes.size()) == bytes.size() && ::fsync(fd.get()) == 0;
    const bool closed = ::close(fd.release()) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return replace_file_result::write_failed;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return replace_file_result::create_failed;
    }
    return replace_file_result::ok;
}

} // namespace qvk
