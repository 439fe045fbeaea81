#pragma once
// Undo and redo of the user's edits of the keyboard records. Each user action
// is kept as the byte ranges of the records it changed, before and after,
// with where each record came from (unread / received / replaced) before and
// after. Undo puts the "before" bytes back into the tool's copy, redo the
// "after" bytes; neither writes to the keyboard, so an undone save shows as
// an unsaved edit again.
//
// Actions belong to an owner (the page that recorded them): undo and redo
// take the last action of one owner only. An action whose bytes were changed
// since by something else (a record read again, an edit dropped, another
// page's action over the same bytes) is not put back: that would overwrite
// the newer bytes; it is dropped instead.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "link/record_sources.h"

namespace qvk {

struct keyboard_records;

// A stretch of one record an action changed.
struct edit_range {
    record_ref record;
    size_t offset = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

// Where a record came from before and after an action (a file loaded into an
// unread record makes it the user's; undoing that makes it unread again).
struct source_change {
    record_ref record;
    record_source before;
    record_source after;
};

struct edit_action {
    int owner = 0;
    std::vector<edit_range> ranges;
    std::vector<source_change> sources;

    bool empty() const { return ranges.empty() && sources.empty(); }
    bool touches(record_ref r) const;
    // Every record the action changed, each once.
    std::vector<record_ref> records() const;
};

enum class history_step : uint8_t {
    nothing,  // no action of the owner to take
    done,     // the action was taken back (or done again)
    stale,    // the records changed since: the action was dropped
};

class edit_history {
public:
    // Oldest actions are dropped beyond this many of either kind.
    static constexpr size_t max_actions = 500;
    // Changed bytes this close together are kept as one range.
    static constexpr size_t join_gap = 16;

    // A new action: it drops the actions that could be done again of the
    // same owner and of any record it touches. An empty action is ignored.
    void push(edit_action a);
    // Takes back the owner's last action; `changed` gets the records whose
    // bytes or source it changed.
    history_step undo(keyboard_records& recs, int owner, std::vector<record_ref>& changed);
    // Does the owner's last undone action again.
    history_step redo(keyboard_records& recs, int owner, std::vector<record_ref>& changed);
    bool can_undo(int owner) const;
    bool can_redo(int owner) const;
    // A new keyboard: nothing recorded applies to it.
    void clear();
    // Changes on every clear(): an action begun before it is not recorded.
    uint64_t generation() const { return generation_; }

    // The ranges in which `after` differs from `before` (same size), runs
    // less than join_gap apart joined.
    static std::vector<edit_range> diff(record_ref r, const std::vector<uint8_t>& before,
                                        const std::vector<uint8_t>& after);

private:
    history_step move(keyboard_records& recs, int owner, std::vector<edit_action>& from, std::vector<edit_action>& to,
                      bool forward, std::vector<record_ref>& changed);

    std::vector<edit_action> undo_;
    std::vector<edit_action> redo_;
    uint64_t generation_ = 0;
};

// One user action on the records, from its beginning (the records it may
// touch are copied) to its end (what changed is recorded; nothing when
// nothing changed). A value-bar drag is one scope from press to release.
class edit_scope {
public:
    edit_scope(keyboard_records& recs, int owner, std::initializer_list<record_ref> records);
    edit_scope(edit_scope&& other) noexcept;
    edit_scope& operator=(edit_scope&&) = delete;
    edit_scope(const edit_scope&) = delete;
    edit_scope& operator=(const edit_scope&) = delete;
    ~edit_scope() { finish(); }

    // Ends the action now (the destructor then does nothing).
    void finish();

private:
    struct snapshot {
        record_ref record;
        record_source source;
        std::vector<uint8_t> bytes;
    };
    keyboard_records* recs_;
    int owner_;
    uint64_t generation_;
    std::vector<snapshot> snapshots_;
};

} // namespace qvk
