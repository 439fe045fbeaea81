// Reads arbitrary bytes as the tool's settings file (Skin.ini beside the
// program, which users edit by hand) the way the window does at start: the
// skin, the language, auto-connect, close-to-tray and the ambient page's
// volume display. The stored skin goes through the skin tables as the
// window uses it. Then each setting is changed once, as the user would from
// the window: the change must read back, and no other setting may move.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/app_settings.h"
#include "app/skins.h"
#include "common/ini_file.h"
#include "scratch_folder.h"

namespace {

struct stored {
    int skin;
    int language;
    bool language_chosen;
    bool auto_connect;
    bool minimise;
    int volume_display;
    bool operator==(const stored&) const = default;
};

stored read_all(const qvk::app_settings& s) {
    return {s.skin_id(),
            s.language(),
            s.language_chosen(),
            s.auto_connect(),
            s.minimise_on_close(),
            qvk::ini_file(s.path()).read_int("DispSysVolume", "Enable", 0)};
}

// A setter that wrote must leave exactly the one setting changed.
template <typename Change>
void change_one(qvk::app_settings& s, stored& expect, Change change) {
    stored want = expect;
    if (!change(want)) return; // nothing written: the file must stay readable as before
    const stored now = read_all(s);
    if (!(now == want)) std::abort();
    expect = now;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static scratch_folder dir("qvk-fuzz-skin-", true);
    std::filesystem::create_directories(dir.path);
    {
        std::ofstream out(dir.path / "Skin.ini", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    qvk::app_settings settings(dir.path.string());
    stored expect = read_all(settings);

    // Whatever index the file holds, the skin tables answer with a colour.
    const qvk::skin_colours colours = qvk::skin_colours_of(expect.skin);
    if (!colours.page.isValid() || !qvk::skin_title_colour(expect.skin).isValid()) std::abort();
    (void)qvk::busy_indicator_black(expect.skin);

    change_one(settings, expect, [&](stored& w) {
        w.skin = expect.skin == 3 ? 4 : 3;
        return settings.set_skin_id(w.skin);
    });
    change_one(settings, expect, [&](stored& w) {
        w.language = expect.language == 1 ? 0 : 1;
        w.language_chosen = true;
        return settings.set_language(w.language);
    });
    change_one(settings, expect, [&](stored& w) {
        w.auto_connect = !expect.auto_connect;
        return settings.set_auto_connect(w.auto_connect);
    });
    change_one(settings, expect, [&](stored& w) {
        w.minimise = !expect.minimise;
        return settings.set_minimise_on_close(w.minimise);
    });
    if (!(read_all(settings) == expect)) std::abort();
    return 0;
}
