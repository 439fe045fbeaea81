/*
 * Chooses which volume_source make_volume_source builds. A maker set through
 * set_volume_source_maker takes precedence, and otherwise the sound-server reader is used, which
 * forwards every call to the music volume reader.
 */
#include "lighting/system_volume.h"

#include "music/sys_volume.h"

namespace qvk {

namespace {

// The sound server's volume of the default output.
class sound_server_volume final : public volume_source {
public:
    explicit sound_server_volume(link_message_sink& window) : reader_(window) {}
    void open() override { reader_.open(); }
    void refresh() override { reader_.refresh(); }
    float level() const override { return reader_.level(); }

private:
    music::my_audio_snap_get_sys_volume reader_;
};

// Held in a function-local static, so it exists on first use. It stays empty, and so tests false,
// until a maker is set.
volume_source_maker& maker() {
    static volume_source_maker m;
    return m;
}

} // namespace

std::unique_ptr<volume_source> make_volume_source(link_message_sink& window) {
    if (maker()) return maker()(window);
    return std::make_unique<sound_server_volume>(window);
}

void set_volume_source_maker(volume_source_maker m) { maker() = std::move(m); }

} // namespace qvk
