// Reads arbitrary bytes as the rhythm page's display settings file
// (spec_ui_cfg.cfg beside the program). Whatever the file holds, the page
// gets four values inside their ranges; a file that was not usable is
// written back with the standard values, so reading it again gives the same
// four values and leaves the file as it is.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "music/spectrum_display.h"
#include "scratch_folder.h"

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace music = qvk::music;
    static scratch_folder dir("qvk-fuzz-display-", true);
    std::filesystem::create_directories(dir.path);
    const std::filesystem::path file = dir.path / music::display_settings_file;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const music::display_settings first = music::load_display_settings(file.string());
    for (unsigned i = 0; i < music::display_setting_count; ++i) {
        const auto& d = music::display_setting_defs[i];
        if (first[i] < d.minimum || first[i] > d.maximum) std::abort();
    }
    const std::string after_first = contents(file);
    if (music::load_display_settings(file.string()) != first) std::abort();
    if (contents(file) != after_first) std::abort();

    // A value the page saves is the one read next time.
    const int gain = first[music::band_gain] == music::display_setting_defs[music::band_gain].minimum
                         ? music::display_setting_defs[music::band_gain].maximum
                         : music::display_setting_defs[music::band_gain].minimum;
    if (music::save_display_setting(file.string(), music::band_gain, gain) &&
        music::load_display_settings(file.string())[music::band_gain] != gain)
        std::abort();
    return 0;
}
