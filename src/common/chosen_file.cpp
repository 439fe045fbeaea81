#include "common/chosen_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvk {

namespace {

chosen_file_status open_error() { return errno == ENOENT ? chosen_file_status::missing : chosen_file_status::open_failed; }

} // namespace

chosen_file read_chosen_file(const std::string& path, size_t size_max) {
    chosen_file out;
    // Looked at before it is opened: opening a device may do something of
    // its own (a watchdog starts, a tape rewinds), and a FIFO opened for
    // reading would wait for a writer.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        out.status = open_error();
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.status = chosen_file_status::not_regular;
        return out;
    }
    // The path may name something else by now: open without waiting and
    // look at what was opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        out.status = open_error();
        return out;
    }
    if (::fstat(fd, &st) != 0) {
        out.status = chosen_file_status::open_failed;
    } else if (!S_ISREG(st.st_mode)) {
        out.status = chosen_file_status::not_regular;
    } else if (st.st_size < 0 || uint64_t(st.st_size) > size_max) {
        out.status = chosen_file_status::too_large;
    } else {
        // Exactly the size the file had when it was looked at; bytes added
        // since are not read.
        out.bytes.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < out.bytes.size()) {
            const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got == out.bytes.size()) {
            out.status = chosen_file_status::ok;
        } else {
            out.status = chosen_file_status::read_failed;
            out.bytes = {};
        }
    }
    ::close(fd);
    return out;
}

} // namespace qvk
