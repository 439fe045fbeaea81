// Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/:
// files and replies made by the tool's own writers and the virtual
// keyboard, each laid out the way its target reads its input, plus a few
// edge cases. When a format changes, run it again and commit what it writes:
//   fuzz_make_seeds fuzz/corpus resources

#include <algorithm>
#include <tuple>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/main_form_texts.h"
#include "common/ini_file.h"
#include "layers/layer_file.h"
#include "link/command_catalogue.h"
#include "link/link_kind.h"
#include "link/packet.h"
#include "macros/macro_file.h"
#include "maint/firmware_file.h"
#include "music/spectrum_display.h"
#include "sim/default_records.h"
#include "sim/keyboard_firmware.h"
#include "window_input.h"

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

namespace {

fs::path root;
int written = 0;

void put(const std::string& target, const std::string& name, const bytes& data) {
    const fs::path dir = root / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
    ++written;
}

bytes read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void append(bytes& to, const qvk::packet::packet64& p) { to.insert(to.end(), p.begin(), p.end()); }

bytes with_prefix(std::initializer_list<uint8_t> prefix, const bytes& rest) {
    bytes r(prefix);
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

// A scratch file for the writers that only write to disk.
fs::path scratch(const std::string& name) { return fs::temp_directory_path() / ("qvk-seeds-" + name); }

// fuzz_reassembly: two bytes of buffer size, then the keyboard's replies.
void reassembly_seeds() {
    qvk::sim::keyboard_firmware kb("Seed", 0x0105);
    const auto reply = [&](uint8_t command, uint8_t sub, uint16_t capacity) {
        bytes in{uint8_t(capacity), uint8_t(capacity >> 8)};
        for (const auto& p : kb.handle(qvk::packet::make_short_command(command, sub, 0, 0), qvk::kind_usb).replies)
            append(in, p);
        return in;
    };
    using namespace qvk;
    put("reassembly", "ble_params", reply(cmd::read_ble_params, 0, record_size::ble_params));
    put("reassembly", "custom_picture_3", reply(cmd::read_custom_picture, 3, record_size::custom_picture));
    put("reassembly", "flayer_1", reply(cmd::read_flayer, 1, record_size::flayer));
    put("reassembly", "scan_params_single", reply(cmd::read_scan_params, 0, 64));
    put("reassembly", "device_info_single", reply(cmd::device_info, 0, 64));

    // Two replies interleaved chunk by chunk, and a reply whose buffer is
    // one byte too small.
    bytes a = reply(cmd::read_ble_params, 0, record_size::ble_params);
    bytes b = reply(cmd::read_custom_picture, 1, record_size::custom_picture);
    bytes mixed{a[0], a[1]};
    for (size_t i = 2; i < std::max(a.size(), b.size()); i += packet::packet_size) {
        if (i < a.size()) mixed.insert(mixed.end(), a.begin() + long(i), a.begin() + long(i + packet::packet_size));
        if (i < b.size()) mixed.insert(mixed.end(), b.begin() + long(i), b.begin() + long(i + packet::packet_size));
    }
    put("reassembly", "two_replies_interleaved", mixed);
    bytes short_buffer = reply(cmd::read_ble_params, 0, record_size::ble_params - 1);
    put("reassembly", "buffer_one_short", short_buffer);
    // The last chunk alone, and the first chunk twice.
    bytes last_only{a[0], a[1]};
    last_only.insert(last_only.end(), a.end() - long(packet::packet_size), a.end());
    put("reassembly", "last_chunk_only", last_only);
    bytes first_twice{a[0], a[1]};
    for (int i = 0; i < 2; ++i) first_twice.insert(first_twice.end(), a.begin() + 2, a.begin() + 2 + long(packet::packet_size));
    first_twice.insert(first_twice.end(), a.begin() + 2 + long(packet::packet_size), a.end());
    put("reassembly", "first_chunk_twice", first_twice);
}

// fuzz_sim_firmware: a link kind byte, then the packets the tool writes.
void sim_firmware_seeds() {
    using namespace qvk;
    const auto reads = [](uint8_t kind) {
        bytes in{uint8_t(kind - 1)};
        for (uint8_t c : {cmd::device_info, cmd::read_scan_params, cmd::read_ble_params, cmd::read_layout,
                          cmd::read_layer_state, cmd::read_flayer, cmd::read_tlayer, cmd::read_lighting,
                          cmd::read_battery, cmd::read_custom_picture, cmd::read_macro, cmd::read_trigger_mode})
            append(in, packet::make_short_command(c, 1, 0, 0));
        return in;
    };
    put("sim_firmware", "initial_read_usb", reads(kind_usb));
    put("sim_firmware", "initial_read_ble", reads(kind_ble));

    const auto block = [](uint8_t command, uint32_t sub, const bytes& data) {
        bytes in{uint8_t(kind_usb - 1)};
        packet::segment_block(command, sub, data.data(), data.size(), [&](const packet::packet64& p) {
            append(in, p);
            return true;
        });
        return in;
    };
    put("sim_firmware", "write_flayer_2", block(cmd::write_flayer, 2, sim::default_flayer(2)));
    put("sim_firmware", "write_macro_0", block(cmd::write_macro, 0, sim::default_macro_group(0)));
    put("sim_firmware", "write_mac_table", block(cmd::write_mac_table, 0, bytes(record_size::mac_table, 0x11)));
    bytes scan = sim::default_scan_params();
    bytes single{uint8_t(kind_usb - 1)};
    append(single, packet::make_single_block(cmd::write_scan_params, scan.data(), scan.size()));
    put("sim_firmware", "write_scan_params", single);

    bytes maintenance{uint8_t(kind_usb - 1)};
    for (uint8_t c : {cmd::prepare_firmware, cmd::start_bootloader, cmd::factory_defaults})
        append(maintenance, packet::make_short_command(c, 0, 0, 0));
    put("sim_firmware", "maintenance", maintenance);
    put("sim_firmware", "empty_kind_only", bytes{0});
}

// fuzz_layer_file: the layer files the editor saves.
void layer_file_seeds() {
    const auto saved = [](const qvk::layer_file_format& format, const bytes& layer) {
        const fs::path p = scratch("layer.cfg");
        if (qvk::save_layer_file(p.string(), format, layer.data()) != qvk::layer_file_result::ok) std::exit(1);
        bytes r = read_all(p);
        fs::remove(p);
        return r;
    };
    const bytes fl = saved(qvk::flayer_file_format, qvk::sim::default_flayer(0));
    const bytes tl = saved(qvk::tlayer_file_format, qvk::sim::default_tlayer(0));
    put("layer_file", "flayer_0.Fl_Cfg", fl);
    put("layer_file", "tlayer_0.Tl_Cfg", tl);
    put("layer_file", "tlayer_3.Tl_Cfg", saved(qvk::tlayer_file_format, qvk::sim::default_tlayer(3)));
    put("layer_file", "tlayer_all_ff.Tl_Cfg", saved(qvk::tlayer_file_format, bytes(qvk::tlayer_file_format.payload_size, 0xFF)));
    put("layer_file", "flayer_one_byte_short", bytes(fl.begin(), fl.end() - 1));
    put("layer_file", "magic_only", bytes(fl.begin(), fl.begin() + 4));
}

// fuzz_macro_file: the macro files the macro page saves.
void macro_file_seeds() {
    const auto saved = [](const bytes& group) {
        qvk::macro_group g{};
        std::copy(group.begin(), group.end(), g.begin());
        const fs::path p = scratch("group.macro");
        if (qvk::save_macro_file(p.string(), g) != qvk::layer_file_result::ok) std::exit(1);
        bytes r = read_all(p);
        fs::remove(p);
        return r;
    };
    const bytes hello = saved(qvk::sim::default_macro_group(0));
    put("macro_file", "hello.macro", hello);
    put("macro_file", "empty.macro", saved(qvk::sim::default_macro_group(1)));
    bytes long_by_one = hello;
    long_by_one.push_back(0);
    put("macro_file", "one_byte_long.macro", long_by_one);
    // The target also reads its input as UTF-16 text typed into a macro.
    bytes text;
    for (char16_t c : std::u16string(u"\x10Hello World!\n")) {
        text.push_back(uint8_t(c));
        text.push_back(uint8_t(c >> 8));
    }
    put("macro_file", "typed_text", text);
}

// fuzz_firmware_file: a flags byte (link kind, mend header), the running
// version, then the file the firmware file maker writes.
void firmware_file_seeds() {
    namespace fw = qvk::firmware;
    bytes payload(700);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = uint8_t(i * 7 + 3);
    const bytes kb = fw::make_keyboard_file(payload, 0x0107);
    const bytes rf = fw::make_receiver_file(payload, 0x0107);
    put("firmware_file", "keyboard_usb", with_prefix({uint8_t(qvk::kind_usb - 1), 0x06, 0x01}, kb));
    put("firmware_file", "keyboard_usb_boot", with_prefix({uint8_t(qvk::kind_usb_boot - 1), 0x06, 0x01}, kb));
    put("firmware_file", "receiver_rf_boot", with_prefix({uint8_t(qvk::kind_rf_boot - 1), 0x06, 0x01}, rf));
    put("firmware_file", "keyboard_newer_running", with_prefix({uint8_t(qvk::kind_usb - 1), 0x00, 0x02}, kb));
    put("firmware_file", "header_only", with_prefix({uint8_t(qvk::kind_usb - 1), 0, 0}, bytes(kb.begin(), kb.begin() + fw::header_size)));
    bytes bad_crc = kb;
    bad_crc.back() ^= 0x01;
    put("firmware_file", "bad_crc", with_prefix({uint8_t(qvk::kind_usb - 1), 0, 0}, bad_crc));
    // The mend flags set: random headers are fixed up so the payload checks run.
    put("firmware_file", "mended_header", with_prefix({uint8_t(0xC0 | (qvk::kind_usb - 1)), 0, 0}, bytes(64, 0x5A)));
}

// fuzz_ini: language and settings files as the tool writes them, and the
// encodings and line forms a hand-edited file brings.
void ini_seeds() {
    const fs::path p = scratch("seed.ini");
    fs::remove(p);
    {
        qvk::ini_file ini(p.string());
        ini.write_string("Language", "1", "Connect");
        ini.write_string("Language", "2", "  spaces kept  ");
        ini.write_string("Language", "3", "\"quoted\"");
        ini.write_string("Language", "4", "键盘");
        ini.write_int("Language", "5", -42);
        ini.write_string("Other", "1", "elsewhere");
    }
    put("ini", "written.ini", read_all(p));
    fs::remove(p);

    const std::string hand = "; a comment\r\n[language]\r\nA = first\r\na=second\r\n  b  =  \"x\"  \r\n[Language\r\nnoequals\r\n"
                             "c=2147483648\r\nd=-12abc\r\n[Language]\nlate=lf only\n";
    put("ini", "hand_edited.ini", bytes(hand.begin(), hand.end()));
    const std::string bom = "\xEF\xBB\xBF[Language]\r\n1=BOM\r\n";
    put("ini", "utf8_bom.ini", bytes(bom.begin(), bom.end()));
    bytes utf16{0xFF, 0xFE};
    // A lone surrogate in the second value.
    const std::u16string text = u"[Language]\r\n1=\u952E\u76D8\r\n2=" + std::u16string(1, char16_t(0xD800)) + u"x\r\n";
    for (char16_t c : text) {
        utf16.push_back(uint8_t(c));
        utf16.push_back(uint8_t(c >> 8));
    }
    put("ini", "utf16le_bom.ini", utf16);
    put("ini", "long_value.ini", [] {
        std::string s = "[Language]\r\n1=" + std::string(3000, 'x') + "\r\n";
        return bytes(s.begin(), s.end());
    }());
}

// fuzz_picture_import: BMP files of the effect picture's size (the target
// also tries each input with "BM" put in front).
bytes bmp(int width, int height, uint16_t bits, uint32_t compression, bool core_header) {
    const uint32_t info = core_header ? 12 : 40;
    const uint32_t row = ((uint32_t(width) * bits + 31) / 32) * 4;
    const uint32_t h = uint32_t(height < 0 ? -height : height);
    const uint32_t pixels = 14 + info;
    bytes f(pixels + row * h, 0);
    f[0] = 'B';
    f[1] = 'M';
    qvk::packet::write_u32(&f[2], uint32_t(f.size()));
    qvk::packet::write_u32(&f[10], pixels);
    qvk::packet::write_u32(&f[14], info);
    if (core_header) {
        qvk::packet::write_u16(&f[18], uint16_t(width));
        qvk::packet::write_u16(&f[20], uint16_t(h));
        qvk::packet::write_u16(&f[22], 1);
        qvk::packet::write_u16(&f[24], bits);
    } else {
        qvk::packet::write_u32(&f[18], uint32_t(width));
        qvk::packet::write_u32(&f[22], uint32_t(height));
        qvk::packet::write_u16(&f[26], 1);
        qvk::packet::write_u16(&f[28], bits);
        qvk::packet::write_u32(&f[30], compression);
        qvk::packet::write_u32(&f[34], row * h);
    }
    for (size_t i = pixels; i < f.size(); ++i) f[i] = uint8_t(i * 13);
    return f;
}

void picture_seeds() {
    put("picture_import", "26x8_24bit.bmp", bmp(26, 8, 24, 0, false));
    put("picture_import", "26x8_32bit_top_down.bmp", bmp(26, -8, 32, 0, false));
    put("picture_import", "4x2_core_header.bmp", bmp(4, 2, 24, 0, true));
    put("picture_import", "40x10_larger.bmp", bmp(40, 10, 24, 0, false));
    bytes cut = bmp(26, 8, 24, 0, false);
    cut.resize(cut.size() - 5);
    put("picture_import", "26x8_rows_cut_short.bmp", cut);
    bytes rle = bmp(26, 8, 8, 1, false);
    put("picture_import", "26x8_rle8.bmp", rle);
    // Without its magic: the target puts "BM" in front itself.
    const bytes whole = bmp(26, 8, 24, 0, false);
    put("picture_import", "26x8_without_magic", bytes(whole.begin() + 2, whole.end()));
}

// fuzz_block_assembler: packets as two bytes of length each (followed by up
// to 64 bytes that the packet's bytes are taken from).
void block_assembler_seeds() {
    const auto packets = [](std::initializer_list<uint16_t> lengths) {
        bytes in;
        for (uint16_t n : lengths) {
            in.push_back(uint8_t(n));
            in.push_back(uint8_t(n >> 8));
            for (size_t i = 0; i < std::min<size_t>(n, 64); ++i) in.push_back(uint8_t(i * 31 + n));
        }
        return in;
    };
    // PulseAudio's usual fragments, a packet of exactly one block, one of
    // several blocks at once, and empty packets in between.
    put("block_assembler", "fragments_1764", packets({1764, 1764, 1764, 1764, 1764}));
    put("block_assembler", "exact_blocks", packets({4096, 4096}));
    put("block_assembler", "several_blocks_at_once", packets({100, 12000, 3, 4093}));
    put("block_assembler", "empty_packets", packets({0, 4095, 0, 1, 0}));
}

// fuzz_hid_detect: a count of device list entries, six bytes each (node,
// vendor and product pick, raw ids, interface, flags), then the contents of
// the node's sysfs version file.
void hid_detect_seeds() {
    struct entry {
        uint8_t node, pick, a, b;
        int8_t interface;
        uint8_t flags; // 1: Bluetooth, 2: release from the list, 0x80: no path
    };
    const auto list = [](std::initializer_list<entry> entries, const std::string& version) {
        bytes in{uint8_t(entries.size())};
        for (const entry& e : entries)
            in.insert(in.end(), {e.node, e.pick, e.a, e.b, uint8_t(e.interface), e.flags});
        in.insert(in.end(), version.begin(), version.end());
        return in;
    };
    put("hid_detect", "usb_keyboard", list({{0, 0, 1, 5, 0, 2}, {1, 0, 1, 5, 1, 2}, {2, 0, 1, 5, 2, 2}}, "0105\n"));
    put("hid_detect", "ble_keyboard_five_collections",
        list({{1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}}, "0001\n"));
    put("hid_detect", "ble_keyboard_no_version",
        list({{1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}, {1, 4, 0, 0, -1, 1}}, ""));
    put("hid_detect", "bootloaders_and_receiver",
        list({{0, 1, 0, 0, -1, 0}, {2, 2, 0, 0, -1, 0}, {3, 3, 0, 0, 2, 0}, {1, 5, 0, 0, 0, 0}}, "0000\n"));
    put("hid_detect", "nine_keyboards", list({{0, 0, 1, 1, 2, 0}, {1, 0, 1, 1, 2, 0}, {2, 0, 1, 1, 2, 0},
                                               {3, 0, 1, 1, 2, 0}, {0, 3, 1, 1, 2, 0}, {1, 3, 1, 1, 2, 0},
                                               {2, 3, 1, 1, 2, 0}, {3, 3, 1, 1, 2, 0}, {0, 1, 0, 0, -1, 0}}, ""));
    for (const auto& [name, text] : {std::pair<const char*, const char*>{"version_not_hex", "zz\n"},
                                     {"version_over_16_bits", "10000\n"},
                                     {"version_two_words", "  1a2b extra\n"},
                                     {"version_signed", "-1\n"}})
        put("hid_detect", name, list({{1, 4, 0, 0, -1, 1}}, text));
}

// fuzz_key_code_files: a byte of which section headers to put in front,
// two bytes of where to cut, then the three files' contents. The seeds are
// the files the tool ships, cut short, and a language file with line breaks
// and repeated IDs.
void key_code_seeds(const fs::path& resources) {
    const auto head = [&](const char* name, size_t lines) {
        std::ifstream in(resources / name, std::ios::binary);
        std::string text, line;
        for (size_t i = 0; i < lines && std::getline(in, line); ++i) text += line + "\n";
        return text;
    };
    const auto files = [](uint8_t headers, const std::string& a, const std::string& b, const std::string& c) {
        const std::string all = a + b + c;
        // Cuts as fractions of 256 that land as near the files' ends as the
        // target's rounding allows.
        const auto cut = [](size_t at, size_t of) -> uint8_t { return of ? uint8_t(std::min<size_t>(255, (at * 256 + of - 1) / of)) : 0; };
        bytes in{headers, cut(a.size(), all.size()), cut(b.size(), all.size() - a.size())};
        in.insert(in.end(), all.begin(), all.end());
        return in;
    };
    const std::string keys = head("KeyBoardCode.ini", 40), media = head("MediaKeyCode.ini", 20),
                      english = head("Language/English.ini", 30);
    put("key_code_files", "shipped_files", files(0, keys, media, english));
    put("key_code_files", "line_breaks_and_repeats",
        files(7, "0x04=A\r\n0x04=again\r\n0X05=b\r\n", "0x00E9=Vol+\r\nnot a number=x\r\n",
              "1=one<br>two\r\n1=repeat\r\n2=<br><br>\r\n3=<b<br>r>\r\nx=zero\r\n"));
}

// fuzz_skin_ini: the settings file as the window writes it, then as hands
// and other programs leave it.
void skin_ini_seeds() {
    const fs::path dir = scratch("skin");
    fs::remove_all(dir);
    fs::create_directories(dir);
    qvk::app_settings settings(dir.string());
    if (!settings.set_skin_id(5) || !settings.set_language(1) || !settings.set_auto_connect(true) ||
        !settings.set_minimise_on_close(true) || !qvk::ini_file(settings.path()).write_int("DispSysVolume", "Enable", 1))
        std::exit(1);
    put("skin_ini", "written.ini", read_all(settings.path()));
    fs::remove_all(dir);

    const auto text = [](const std::string& t) { return bytes(t.begin(), t.end()); };
    put("skin_ini", "skin_out_of_range.ini", text("[SkinCfg]\r\nSkinID=99\r\nLanguage=-1\r\n"));
    put("skin_ini", "skin_negative.ini", text("[SkinCfg]\r\nSkinID=-2147483648\r\n[CloseCfg]\r\nMinimize=2\r\n"));
    put("skin_ini", "hand_edited.ini",
        text("; mine\n[skincfg]\nskinid = \"3\"\n[SkinCfg]\nSkinID=4\n[AutoConnKB\nEnable=1\n[AutoConnKB]\nEnable=x\n"));
    put("skin_ini", "empty", bytes{});
    bytes utf16{0xFF, 0xFE};
    for (char16_t c : std::u16string(u"[SkinCfg]\r\nSkinID=2\r\nLanguage=1\r\n")) {
        utf16.push_back(uint8_t(c));
        utf16.push_back(uint8_t(c >> 8));
    }
    put("skin_ini", "utf16le_bom.ini", utf16);
}

// fuzz_display_settings: the rhythm page's display settings as the page
// writes them, with a value out of range, a key missing and hand edits.
void display_settings_seeds() {
    namespace music = qvk::music;
    const fs::path p = scratch(music::display_settings_file);
    fs::remove(p);
    (void)music::load_display_settings(p.string());
    if (!music::save_display_setting(p.string(), music::band_gain, music::display_setting_defs[music::band_gain].maximum))
        std::exit(1);
    const bytes written = read_all(p);
    fs::remove(p);
    put("display_settings", "written.cfg", written);

    std::string lines;
    for (const auto& d : music::display_setting_defs) lines += std::string(d.key) + "=" + std::to_string(d.standard) + "\r\n";
    const std::string head = std::string("[") + music::display_settings_section + "]\r\n";
    const auto text = [](const std::string& t) { return bytes(t.begin(), t.end()); };
    const std::string first_key = music::display_setting_defs[0].key;
    put("display_settings", "above_range.cfg",
        text(head + first_key + "=" + std::to_string(music::display_setting_defs[0].maximum + 1) + "\r\n" + lines));
    put("display_settings", "key_missing.cfg", text(head + lines.substr(lines.find('\n') + 1)));
    put("display_settings", "hand_edited.cfg", text("[spec_ui_cfg]\n" + first_key + " = \" 7 \"\n" + first_key + "=9999\nnoise\n"));
}

// fuzz_window: the keyboard's records and notifications as replies, and
// the window's pages opened in between (the input's form is in
// window_input.h).
void window_seeds() {
    using namespace qvk;
    namespace wi = window_input;
    qvk::sim::keyboard_firmware kb("Seed", 0x0105);
    const auto record = [&](bytes& in, uint8_t command, uint8_t sub) { wi::add_reply(in, command, sub, kb.record(command, sub)); };

    bytes every_page;
    for (int i = 0; i < nav_action_count; ++i) wi::add_page(every_page, uint8_t(i));
    put("window", "every_page", every_page);

    // Every record the keyboard holds, each followed by a page.
    bytes records;
    const std::pair<uint8_t, uint8_t> all[] = {
        {cmd::read_scan_params, 0}, {cmd::read_ble_support, 0}, {cmd::read_ble_params, 0}, {cmd::read_layout, 0},
        {cmd::read_layer_state, 0}, {cmd::read_flayer, 0},      {cmd::read_flayer, 7},     {cmd::read_tlayer, 1},
        {cmd::read_indicator_actions, 0}, {cmd::read_lighting, 0}, {cmd::read_battery, 0}, {cmd::read_custom_picture, 3},
        {cmd::read_macro, 0},       {cmd::read_trigger_mode, 0}};
    int page = 0;
    for (const auto& [c, sub] : all) {
        record(records, c, sub);
        wi::add_page(records, uint8_t(page++));
    }
    put("window", "every_record", records);

    // Records one byte short and one byte long, and with every byte 0xFF,
    // on the pages that show them.
    bytes sizes;
    for (const auto& [c, sub, entry] : {std::tuple<uint8_t, uint8_t, const char*>{cmd::read_flayer, 0, "fl_0"},
                                        {cmd::read_tlayer, 0, "tl_0"},
                                        {cmd::read_lighting, 0, "led_bkl_lig"},
                                        {cmd::read_macro, 0, "macro_edit"}}) {
        bytes r = kb.record(c, sub);
        for (int i = 0; i < nav_action_count; ++i)
            if (std::string(nav_actions[i].name) == entry) wi::add_page(sizes, uint8_t(i));
        wi::add_reply(sizes, c, sub, bytes(r.begin(), r.end() - 1));
        r.push_back(0);
        wi::add_reply(sizes, c, sub, r);
        wi::add_reply(sizes, c, sub, bytes(r.size() - 1, 0xFF));
    }
    wi::add_reply(sizes, cmd::read_layout, 0, bytes(record_size::kb_layout, 0xFF));
    wi::add_reply(sizes, cmd::read_layer_state, 0, bytes(record_size::layer_state, 0xFF));
    put("window", "records_of_wrong_size", sizes);

    // The keyboard's own notifications, a flood of statuses among them.
    bytes notices;
    for (uint8_t status : {1, 2, 3, 31, 31, 31, 0xFF}) wi::add_reply(notices, cmd::maintenance_status, 0, bytes{status});
    wi::add_reply(notices, cmd::layer_state_changed, 0, bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    wi::add_reply(notices, cmd::rhythm_state, 0, bytes{2});
    for (uint8_t c : {cmd::bkl_driver_current, cmd::bkl_effect, cmd::bkl_speed, cmd::bkl_master_switch})
        wi::add_reply(notices, c, 0xFF, bytes{0xFF, 0xFF, 0xFF});
    put("window", "notifications", notices);

    // A chunked record in the wrong order and a chunk claiming a huge total.
    bytes chunks;
    auto packets = wi::reply_packets(cmd::read_ble_params, 0, kb.record(cmd::read_ble_params, 0));
    std::reverse(packets.begin(), packets.end());
    for (const auto& p : packets) wi::add_raw(chunks, p);
    packet::packet64 huge = packets.back();
    packet::write_u32(&huge[packet::off_header_word], packet::read_u32(&huge[packet::off_header_word]) | 0xFFFFFC00u);
    wi::add_raw(chunks, huge);
    put("window", "chunks_out_of_order", chunks);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> <resources folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    reassembly_seeds();
    sim_firmware_seeds();
    layer_file_seeds();
    macro_file_seeds();
    firmware_file_seeds();
    ini_seeds();
    picture_seeds();
    block_assembler_seeds();
    hid_detect_seeds();
    key_code_seeds(argv[2]);
    skin_ini_seeds();
    display_settings_seeds();
    window_seeds();
    std::printf("%d seed files written under %s\n", written, root.c_str());
    return 0;
}
