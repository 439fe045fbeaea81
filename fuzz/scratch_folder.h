#pragma once
// A folder of this process under the temporary folder for the files a fuzz
// target writes, removed when the process ends.

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

struct scratch_folder {
    explicit scratch_folder(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()))) {}
    ~scratch_folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;
    std::filesystem::path path;
};
