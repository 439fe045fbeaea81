// Reads arbitrary bytes as the files beside the program that name keys and
// hold the texts of a language (KeyBoardCode.ini, MediaKeyCode.ini and a
// file in the Language folder), then names every key and usage and looks
// texts up as the pages do. Names are "name(key)" or "ERR", and a loaded
// text never keeps a "<br>".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

#include "functions/key_code_convert.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

void write(const fs::path& path, std::string_view header, std::string_view body) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << header << body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const scratch_folder scratch("qvk-fuzz-keycodes-");
    const fs::path& folder = scratch.path;
    fs::create_directories(folder / "Language");
    // Byte 0: which files get their section header put in front (random
    // bytes seldom hold one); bytes 1 and 2: where the input is cut into
    // the three files.
    const uint8_t headers = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t cut_a = rest.empty() ? 0 : data[1] * rest.size() / 256;
    const size_t cut_b = cut_a + (rest.size() - cut_a) * data[2] / 256;
    write(folder / "KeyBoardCode.ini", headers & 1 ? "[KeyBoardCode]\r\n" : "", rest.substr(0, cut_a));
    write(folder / "MediaKeyCode.ini", headers & 2 ? "[ConsumerKeyCode]\r\n" : "", rest.substr(cut_a, cut_b - cut_a));
    write(folder / "Language/Fuzz.ini", headers & 4 ? "[Language]\r\n" : "", rest.substr(cut_b));

    qvk::key_code_convert codes((folder / "qvk-tools").string());
    const auto named = [](const std::string& s) {
        return s == "ERR" || (s.size() >= 2 && s.back() == ')' && s.find('(') != std::string::npos);
    };
    for (unsigned usage = 0; usage < 256; ++usage)
        if (!named(codes.key_code_to_str(uint8_t(usage))) || !named(codes.usage_to_str(0, uint16_t(usage)))) std::abort();
    if (codes.consumer_keys().size() != codes.consumer_names().size()) std::abort();
    for (size_t i = 0; i <= codes.consumer_keys().size(); ++i)
        if (!named(codes.media_code_to_str(codes.consumer_code(i)))) std::abort();
    if (codes.usage_to_str(2, 0) != "ERR") std::abort();

    if (codes.language_count() != 1 || codes.language_name(0) != "Fuzz") std::abort();
    codes.select_language(0);
    codes.load_language(0);
    // The small IDs a hand-made file uses, and one the input picks.
    const auto text_ok = [&](uint32_t id) { return codes.get_lng_text(id, "default").find("<br>") == std::string::npos; };
    for (uint32_t id = 0; id < 64; ++id)
        if (codes.language_loaded() && !text_ok(id)) std::abort();
    if (codes.language_loaded() && !text_ok(uint32_t(data[1] | data[2] << 8))) std::abort();
    if (codes.load_language(1) || codes.language_loaded()) std::abort();
    return 0;
}
