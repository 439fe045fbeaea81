/*
 * Records and replays the user's edits of keyboard records. An edit_scope copies the bytes and
 * source of its records when it starts; at finish() it compares them with the current state
 * through diff() and pushes the result as an edit_action. undo() and redo() both go through
 * move(), which takes the owner's newest action from one stack. If the records still match that
 * action, move() writes the action's bytes and sources back and puts the action on the other
 * stack; if they do not match, the action is dropped. clear() bumps a generation counter, so
 * scopes opened before it record nothing.
 */
#include "link/edit_history.h"

#include <algorithm>
#include <span>

#include "link/keyboard_records.h"

namespace qvk {

namespace {

// Applies a source recorded in an action. For replaced, earlier marks are forgotten before the
// record is marked replaced.
void set_source(record_sources& sources, record_ref r, record_source s) {
    switch (s) {
    case record_source::unread: sources.forget(r); break;
    case record_source::received: sources.mark_received(r); break;
    case record_source::replaced:
        sources.forget(r);
        sources.mark_replaced(r);
        break;
    }
}

// Is true when `bytes` lies wholly inside `copy` at `offset` and matches it there. The bounds are
// checked without adding offset and size, so a range past the end yields false instead of a read
// out of bounds.
bool same_bytes(std::span<const uint8_t> copy, size_t offset, const std::vector<uint8_t>& bytes) {
    return offset <= copy.size() && bytes.size() <= copy.size() - offset &&
           std::equal(bytes.begin(), bytes.end(), copy.begin() + std::ptrdiff_t(offset));
}

// Keeps only the newest max_actions entries, cutting from the front where the oldest ones are.
void drop_oldest(std::vector<edit_action>& actions) {
    if (actions.size() > edit_history::max_actions)
        actions.erase(actions.begin(), actions.begin() + std::ptrdiff_t(actions.size() - edit_history::max_actions));
}

} // namespace

bool edit_action::touches(record_ref r) const {
    return std::any_of(ranges.begin(), ranges.end(), [r](const edit_range& e) { return e.record == r; }) ||
           std::any_of(sources.begin(), sources.end(), [r](const source_change& s) { return s.record == r; });
}

std::vector<record_ref> edit_action::records() const {
    std::vector<record_ref> out;
    auto add = [&out](record_ref r) {
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    };
    for (const edit_range& e : ranges) add(e.record);
    for (const source_change& s : sources) add(s.record);
    return out;
}

// With join_gap 16, changes at bytes 1 and 5 give one range covering offsets 1 to 5. Changes at 1
// and 20 give two ranges, because the scan stops at byte 17. Bytes past the shorter input are
// never compared.
std::vector<edit_range> edit_history::diff(record_ref r, const std::vector<uint8_t>& before,
                                           const std::vector<uint8_t>& after) {
    std::vector<edit_range> out;
    const size_t n = std::min(before.size(), after.size());
    size_t i = 0;
    while (i < n) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        // A run of changed bytes; the loop's bound moves with `end`, so
        // changed bytes less than join_gap apart join the run.
        const size_t start = i;
        size_t end = i + 1;  // one past the last changed byte
        // When a change is found, end moves forward and so does the scan limit. A chain of changes
        // less than 16 bytes apart therefore stays one range.
        for (size_t j = end; j < n && j < end + join_gap; ++j)
            if (before[j] != after[j]) end = j + 1;
        out.push_back({r, start, std::vector<uint8_t>(before.begin() + std::ptrdiff_t(start),
                                                      before.begin() + std::ptrdiff_t(end)),
                       std::vector<uint8_t>(after.begin() + std::ptrdiff_t(start), after.begin() + std::ptrdiff_t(end))});
        i = end;
    }
    return out;
}

void edit_history::push(edit_action a) {
    if (a.empty()) return;
    const std::vector<record_ref> touched = a.records();
    // A redo action of the same owner, or one touching any record this action changed, would start
    // from bytes that no longer hold. Such actions are removed.
    std::erase_if(redo_, [&](const edit_action& r) {
        return r.owner == a.owner ||
               std::any_of(touched.begin(), touched.end(), [&r](record_ref t) { return r.touches(t); });
    });
    undo_.push_back(std::move(a));
    drop_oldest(undo_);
}

bool edit_history::can_undo(int owner) const {
    return std::any_of(undo_.begin(), undo_.end(), [owner](const edit_action& a) { return a.owner == owner; });
}

bool edit_history::can_redo(int owner) const {
    return std::any_of(redo_.begin(), redo_.end(), [owner](const edit_action& a) { return a.owner == owner; });
}

history_step edit_history::undo(keyboard_records& recs, int owner, std::vector<record_ref>& changed) {
    return move(recs, owner, undo_, redo_, false, changed);
}

history_step edit_history::redo(keyboard_records& recs, int owner, std::vector<record_ref>& changed) {
    return move(recs, owner, redo_, undo_, true, changed);
}

history_step edit_history::move(keyboard_records& recs, int owner, std::vector<edit_action>& from,
                                std::vector<edit_action>& to, bool forward, std::vector<record_ref>& changed) {
    changed.clear();
    // Searches from the newest action backward, so the owner's latest action is taken even if
    // other owners pushed actions after it.
    const auto it =
        std::find_if(from.rbegin(), from.rend(), [owner](const edit_action& a) { return a.owner == owner; });
    if (it == from.rend()) return history_step::nothing;
    edit_action a = std::move(*it);
    // std::next(it).base() is the forward iterator to the element `it` refers to. The action
    // leaves the stack before the checks, so a stale action is simply lost.
    from.erase(std::next(it).base());

    // The records must still hold what the action left (undo) or what it
    // found (redo); anything else is newer and stays.
    for (const edit_range& e : a.ranges)
        if (!same_bytes(recs.copy_of(e.record), e.offset, forward ? e.before : e.after)) return history_step::stale;
    // Every range and source is checked before any is written, so an action is either applied
    // whole or not applied at all.
    for (const source_change& s : a.sources)
        if (recs.sources.source(s.record) != (forward ? s.before : s.after)) return history_step::stale;

    for (const edit_range& e : a.ranges) {
        const std::vector<uint8_t>& bytes = forward ? e.after : e.before;
        std::copy(bytes.begin(), bytes.end(), recs.copy_of(e.record).begin() + std::ptrdiff_t(e.offset));
    }
    for (const source_change& s : a.sources) set_source(recs.sources, s.record, forward ? s.after : s.before);
    changed = a.records();
    to.push_back(std::move(a));
    drop_oldest(to);
    return history_step::done;
}

void edit_history::clear() {
    undo_.clear();
    redo_.clear();
    // A scope opened before this call compares its generation with the new one at finish() and
    // then records nothing.
    ++generation_;
}

// ---------------------------------------------------------------- edit_scope

edit_scope::edit_scope(keyboard_records& recs, int owner, std::initializer_list<record_ref> records)
    : recs_(&recs), owner_(owner), generation_(recs.history.generation()) {
    // Copies of every record are taken now, so the scope is meant to be built before the edit
    // begins.
    for (record_ref r : records) {
        const std::span<const uint8_t> copy = recs.copy_of(r);
        snapshots_.push_back({r, recs.sources.source(r), std::vector<uint8_t>(copy.begin(), copy.end())});
    }
}

edit_scope::edit_scope(edit_scope&& other) noexcept
    : recs_(other.recs_), owner_(other.owner_), generation_(other.generation_),
      snapshots_(std::move(other.snapshots_)) {
    // A moved-from scope has no records pointer, so its destructor's finish() records nothing.
    other.recs_ = nullptr;
}

void edit_scope::finish() {
    if (!recs_) return;
    keyboard_records& recs = *recs_;
    // Clearing the pointer first makes a second call of finish(), such as the destructor's, do
    // nothing.
    recs_ = nullptr;
    // The keyboard changed during the action: its edits belong to no history.
    if (recs.history.generation() != generation_) return;
    edit_action a;
    a.owner = owner_;
    for (const snapshot& s : snapshots_) {
        const std::span<const uint8_t> copy = recs.copy_of(s.record);
        // A record that came or went (a custom picture swapped) is not comparable.
        if (copy.size() == s.bytes.size()) {
            std::vector<edit_range> ranges =
                edit_history::diff(s.record, s.bytes, std::vector<uint8_t>(copy.begin(), copy.end()));
            a.ranges.insert(a.ranges.end(), std::make_move_iterator(ranges.begin()),
                            std::make_move_iterator(ranges.end()));
        }
        const record_source now = recs.sources.source(s.record);
        if (now != s.source) a.sources.push_back({s.record, s.source, now});
    }
    recs.history.push(std::move(a));
}

} // namespace qvk
