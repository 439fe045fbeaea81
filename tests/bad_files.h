#pragma once
// Files a loader must refuse without reading them whole or waiting on them,
// made in a test's own folder: a FIFO nobody writes to, a folder, a device,
// a link to an endless device, a file the test cannot read, an empty file and
// a file one byte larger than the largest valid file of its kind.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace qvk::testing {

// What a loader is expected to make of a bad file.
enum class bad_kind { not_regular, unreadable, empty, too_large };

struct bad_file {
    std::string what;
    std::string path;
    bad_kind kind;
};

// A regular file that this process cannot open for reading. Tests run as
// root, who reads any file whatever its mode bits; a write-only attribute
// of the kernel's sysfs is refused even to root. Empty when there is none.
inline std::string unreadable_file(const temp_dir& dir, const std::string& name) {
    if (::geteuid() != 0) {
        const std::string path = dir.write(name, std::string(16, 'x'));
        ::chmod(path.c_str(), 0);
        return path;
    }
    for (const char* candidate : {"/sys/bus/cpu/uevent", "/sys/bus/platform/uevent", "/sys/module/kernel/uevent"}) {
        struct stat st{};
        if (::stat(candidate, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fd = ::open(candidate, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            continue;
        }
        if (errno == EACCES) return candidate;
    }
    return {};
}

// The bad files, named after `stem`; the too-large one is sparse, so that
// making it costs nothing. The unreadable row is left out (and said so on
// the test's output) where no such file can be made.
inline std::vector<bad_file> bad_files(const temp_dir& dir, const std::string& stem, uint64_t size_max) {
    std::vector<bad_file> files;
    const std::string fifo = dir.file(stem + ".fifo");
    ::mkfifo(fifo.c_str(), 0600);
    files.push_back({"FIFO with no writer", fifo, bad_kind::not_regular});
    const std::string folder = dir.file(stem + ".folder");
    std::filesystem::create_directory(folder);
    files.push_back({"folder", folder, bad_kind::not_regular});
    files.push_back({"device", "/dev/null", bad_kind::not_regular});
    const std::string endless = dir.file(stem + ".urandom");
    std::filesystem::create_symlink("/dev/urandom", endless);
    files.push_back({"link to /dev/urandom", endless, bad_kind::not_regular});
    const std::string unreadable = unreadable_file(dir, stem + ".unreadable");
    if (unreadable.empty())
        std::printf("[ NOTE     ] no file this user cannot read: the unreadable row is skipped\n");
    else
        files.push_back({"unreadable", unreadable, bad_kind::unreadable});
    files.push_back({"empty", dir.write(stem + ".empty", ""), bad_kind::empty});
    const std::string large = dir.write(stem + ".large", "");
    std::filesystem::resize_file(large, size_max + 1);
    files.push_back({"one byte over the largest valid size", large, bad_kind::too_large});
    return files;
}

} // namespace qvk::testing
