#pragma once
// Edits of a keyboard whose link was lost: the unsaved records' bytes, kept
// with the keyboard's name and firmware version until the same keyboard
// connects again (they are offered to be written back to it) or the tool
// closes. They never go to another keyboard.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/keyboard_records.h"

namespace qvk {

class kept_edits {
public:
    struct record {
        record_ref ref;
        std::vector<uint8_t> edit;  // the tool's copy
        std::vector<uint8_t> held;  // what the keyboard held (empty: the user replaced it whole)
    };
    struct keyboard {
        std::string name;
        uint16_t version = 0;
        std::vector<record> records;
    };

    // Keeps every unsaved record of `from` for the keyboard; replaces what
    // was kept for it before. Nothing unsaved: nothing is kept.
    void keep(const std::string& name, uint16_t version, const keyboard_records& from);
    // Keeps a keyboard's edits taken before (they were not used).
    void keep_keyboard(keyboard k);
    bool has(const std::string& name, uint16_t version) const;
    // What was kept for the keyboard, removed from here.
    std::optional<keyboard> take(const std::string& name, uint16_t version);

    // Puts the kept bytes back into the tool's copy of a newly connected
    // keyboard: each record becomes the edit again, over what the keyboard
    // held when the edit was made where the new connection has not read
    // the record. Returns the records that now differ.
    static std::vector<record_ref> restore(const keyboard& k, keyboard_records& into);

private:
    std::vector<keyboard> kept_;
};

} // namespace qvk
