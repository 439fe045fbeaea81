#pragma once
// The messages the sound server's workers post to their window: the audio
// capture's (one per spectrum, the answers to starting it and to asking for
// the default output, and one when the capture thread ends), and the volume
// reader's answers.

#include <cstdint>

namespace qvk {

namespace msg {
constexpr uint32_t audio_snap = 3125;
constexpr uint32_t sys_volume = 3126;
} // namespace msg

// wParam of message 3125.
namespace audio_result {
constexpr uintptr_t spectrum_ready = 0; // a new spectrum and level can be read
constexpr uintptr_t device_gone = 1;    // capture failed or the output went away; the capture thread ended
constexpr uintptr_t stopped = 2;        // capture stopped on request; the capture thread ended
constexpr uintptr_t started = 3;        // start() opened the default output; device_id() names it
constexpr uintptr_t start_failed = 4;   // start() could not open the default output; nothing runs
constexpr uintptr_t device_found = 5;   // query_default_device() answered; device_id() names the output
constexpr uintptr_t no_device = 6;      // query_default_device() found no default output
} // namespace audio_result

// wParam of message 3126.
namespace volume_result {
constexpr uintptr_t opened = 0;      // the reader found the default output; level() holds its volume
constexpr uintptr_t open_failed = 1; // no server or no default output
constexpr uintptr_t read = 2;        // the volume was read again; level() holds it
} // namespace volume_result

} // namespace qvk
