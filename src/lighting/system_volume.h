#pragma once
// Where the ambient page reads the host's master volume from: a small
// reader that is opened when the volume display comes on, asked again on
// every poll and closed when the display goes off. It never makes its
// caller wait: every answer comes later as message 3126 (see
// music/audio_messages.h) through the sink the reader was made with. The
// tool's reader asks the sound server; tests put their own in its place.

#include <functional>
#include <memory>

#include "link/link_messages.h"

namespace qvk {

class volume_source {
public:
    virtual ~volume_source() = default;
    // Connects to the default output; answered with opened or open_failed.
    virtual void open() = 0;
    // Reads the master volume again; answered with read once it is known.
    virtual void refresh() = 0;
    // The last volume read, 0.0..1.0 (2.0 when there is no device volume).
    virtual float level() const = 0;
};

using volume_source_maker = std::function<std::unique_ptr<volume_source>(link_message_sink& window)>;

// A new reader (not opened yet) that answers through `window`, which must
// outlive it.
std::unique_ptr<volume_source> make_volume_source(link_message_sink& window);
// Replaces the maker of readers (an empty one restores the tool's own).
void set_volume_source_maker(volume_source_maker maker);

} // namespace qvk
