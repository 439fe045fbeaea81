#pragma once
// A folder of this process under the temporary folder for the files a fuzz
// target writes, removed when the process ends. Targets whose code syncs
// every file it writes ask for a folder in memory (/dev/shm where there is
// one), where syncing costs nothing.

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

struct scratch_folder {
    explicit scratch_folder(const std::string& prefix, bool in_memory = false)
        : path(base(in_memory) / (prefix + std::to_string(getpid()))) {}
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::filesystem::path path;

private:
    static std::filesystem::path base(bool in_memory) {
        std::error_code ec;
        if (in_memory && std::filesystem::is_directory("/dev/shm", ec)) return "/dev/shm";
        return std::filesystem::temp_directory_path();
    }
};
