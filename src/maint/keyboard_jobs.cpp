/*
 * Both keyboard jobs run as a chain of single reads. Each step calls await(), the reply comes back
 * through on_reply(), and the subclass's step_reply() moves on with next_step(). Before any step,
 * the base class reads whatever layout size or Bluetooth support was not given, then calls plan()
 * once. A backup copies each kept record, taking records the driver already holds. A restore sends
 * each record's writes, then reads the record back and grades it. finish() and fail() clear the
 * awaited reply, so anything that arrives afterwards is ignored.
 */
#include "maint/keyboard_jobs.h"

#include <algorithm>

#include "common/kb_layout.h"
#include "link/packet.h"

namespace qvk::backup {

// A record larger than one report's block arrives in chunks, which job_feed puts back together.
bool awaited_reply::chunked() const { return size > packet::single_block_max; }

// ---------------------------------------------------------------- any job

void keyboard_job::start(job_channel& channel) {
    channel_ = &channel;
    continue_facts();
}

// The layout size and Bluetooth support come first when not given.
void keyboard_job::continue_facts() {
    // If either layout dimension is missing, both are read from the layout record. on_reply calls
    // this again until every fact is set.
    if (!facts_.columns || !facts_.rows) {
        await(cmd::read_layout, 0, record_size::kb_layout);
        return;
    }
    if (!facts_.bluetooth) {
        await(cmd::read_ble_support, 0, record_size::ble_support);
        return;
    }
    // This is cleared before plan() so that later replies go to step_reply and messages use the
    // step's own label.
    in_facts_ = false;
    plan();
    // plan() may already have failed the job, as a restore that does not fit does.
    if (!finished_) next_step();
}

void keyboard_job::await(uint8_t command, uint8_t sub, size_t size) {
    awaiting_ = awaited_reply{command, sub, size};
    // A refusal ends the job at once, and finish() clears the reply that was just set.
    if (!channel_->send_read(command, sub)) fail(stop_reason::send_refused, "the link refused to send (" + step_label() + ")");
}

void keyboard_job::on_reply(uint8_t command, uint8_t sub, std::span<const uint8_t> record) {
    if (finished_ || !awaiting_ || awaiting_->command != command || awaiting_->sub != sub) return;
    // A shorter reply counts as broken; a longer one is cut to the awaited size below.
    if (record.size() < awaiting_->size) {
        on_broken_reply();
        return;
    }
    record = record.first(awaiting_->size);
    awaiting_.reset();
    if (in_facts_) {
        if (command == cmd::read_layout) {
            facts_.columns = record[layout::off_columns];
            facts_.rows = record[layout::off_rows];
        } else if (command == cmd::read_ble_support) {
            facts_.bluetooth = record[0] != 0;
        }
        continue_facts();
        return;
    }
    step_reply(record);
}

void keyboard_job::on_broken_reply() {
    if (finished_ || !awaiting_) return;
    fail(stop_reason::broken_reply, "a reply of the keyboard arrived broken (" + step_label() + ")");
}

void keyboard_job::on_link_lost() {
    if (!finished_) fail(stop_reason::link_lost, "the keyboard was disconnected (" + step_label() + ")");
}

void keyboard_job::on_timeout() {
    if (finished_ || !awaiting_) return;
    fail(stop_reason::no_answer, "the keyboard did not answer (" + step_label() + ")");
}

std::optional<awaited_reply> keyboard_job::awaiting() const {
    if (finished_) return std::nullopt;
    return awaiting_;
}

std::string keyboard_job::step_label() const {
    return in_facts_ ? "reading the keyboard's layout" : current_label();
}

void keyboard_job::fail(stop_reason kind, std::string reason) {
    // Only the first failure is kept; later calls leave the reason and kind unchanged.
    if (finished_) return;
    failure_kind_ = kind;
    failure_ = std::move(reason);
    finish();
}

void keyboard_job::finish() {
    finished_ = true;
    awaiting_.reset();
}

// This is checked before each record, so a cancel takes effect only between records, after the
// record in flight got its reply.
bool keyboard_job::stop_if_cancelled() {
    if (!cancel_) return false;
    finish();
    return true;
}

// ---------------------------------------------------------------- backup

backup_job::backup_job(std::string name, uint16_t firmware_version, keyboard_facts facts, known_record known)
    : keyboard_job(facts), known_(std::move(known)) {
    result_.keyboard.name = std::move(name);
    result_.keyboard.firmware_version = firmware_version;
}

void backup_job::plan() {
    result_.keyboard.columns = *facts_.columns;
    result_.keyboard.rows = *facts_.rows;
    todo_ = records_to_keep(*facts_.bluetooth);
    total_ = todo_.size();
}

void backup_job::next_step() {
    while (at_ < todo_.size()) {
        if (stop_if_cancelled()) return;
        const record_ref r = todo_[at_];
        // A held record is used only when it has the exact record size. For example, of 5 records
        // with 2 held at the right size, 3 are read, while done_ still reaches 5.
        std::optional<std::vector<uint8_t>> held = known_ ? known_(r) : std::nullopt;
        if (held && held->size() == size_of(r.kind)) {
            result_.records.push_back({r, std::move(*held)});
            ++at_;
            ++done_;
            continue;
        }
        await(read_command(r), read_sub(r), size_of(r.kind));
        return;
    }
    finish();
}

void backup_job::step_reply(std::span<const uint8_t> record) {
    result_.records.push_back({todo_[at_], {record.begin(), record.end()}});
    ++at_;
    ++done_;
    next_step();
}

std::string backup_job::current_label() const {
    return at_ < todo_.size() ? "reading " + record_label(todo_[at_]) : "reading";
}

// ---------------------------------------------------------------- restore

std::vector<record_write> restore_writes(const kept_record& r) {
    // The Bluetooth values (slot, sleep, power) are the keyboard's own state
    // of the moment; what a backup brings back is the table of hosts it was
    // paired with, written as the MAC dialog writes it.
    if (r.ref.kind == record_kind::ble_params) {
        // A record shorter than the host table gives no writes, and the restore then reports it as
        // skipped.
        if (r.bytes.size() < record_size::mac_table) return {};
        return {record_write{cmd::write_mac_table, 0, {r.bytes.begin(), r.bytes.begin() + record_size::mac_table}, 0, 0}};
    }
    return writes_of(r.ref, r.bytes, {});
}

restore_job::restore_job(contents backup, keyboard_facts facts) : keyboard_job(facts), backup_(std::move(backup)) {
    // report_ and read_back_ share the index of backup_.records; read_back_ stays empty wherever
    // nothing is read.
    for (const kept_record& r : backup_.records) report_.push_back({r.ref, outcome::not_done});
    read_back_.resize(report_.size());
}

size_t restore_job::differed() const {
    return size_t(std::count_if(report_.begin(), report_.end(), [](const entry& e) { return e.what == outcome::differed; }));
}

void restore_job::plan() {
    const fit f = check_fit(backup_, *facts_.columns, *facts_.rows, *facts_.bluetooth);
    // A backup that does not fit sends nothing. total_ stays 0, and the failure text is also kept
    // in refused_.
    if (!f.refused.empty()) {
        refused_ = f.refused;
        fail(stop_reason::does_not_fit, f.refused);
        return;
    }
    for (size_t i = 0; i < backup_.records.size(); ++i) {
        const bool missing = std::find(f.not_on_keyboard.begin(), f.not_on_keyboard.end(), backup_.records[i].ref) !=
                             f.not_on_keyboard.end();
        if (missing)
            report_[i].what = outcome::skipped;
        else
            order_.push_back(i);
    }
    total_ = order_.size();
}

void restore_job::next_step() {
    while (at_ < order_.size()) {
        if (stop_if_cancelled()) return;
        current_ = order_[at_];
        const kept_record& r = backup_.records[current_];
        const std::vector<record_write> writes = restore_writes(r);
        // These are cleared for each record, so a read is compared only with this record's own
        // writes.
        checks_.clear();
        whole_.clear();
        for (const record_write& w : writes) {
            if (!channel()->send_write(w)) {
                fail(stop_reason::send_refused, "the link refused to send (writing " + record_label(r.ref) + ")");
                return;
            }
            if (!w.block.empty())
                if (auto c = save_check::for_write(w.command, w.sub, w.block)) checks_.push_back(std::move(*c));
        }
        // The whole record is compared only when there is no check, there is a single write, and
        // that write's block equals the kept bytes.
        if (checks_.empty() && writes.size() == 1 && writes[0].block == r.bytes) whole_ = r.bytes;
        if (!checks_.empty()) {
            // Every check of one record reads the same record back.
            await(checks_.front().read_command(), checks_.front().read_sub(), checks_.front().reply_size());
            return;
        }
        // A record whose read command is 0 cannot be read back, so it ends as sent rather than
        // verified.
        if (!whole_.empty() && read_command(r.ref) != 0) {
            await(read_command(r.ref), read_sub(r.ref), whole_.size());
            return;
        }
        report_[current_].what = writes.empty() ? outcome::skipped : outcome::sent;
        ++at_;
        ++done_;
    }
    finish();
}

void restore_job::step_reply(std::span<const uint8_t> record) {
    bool equal = true;
    // Every check and the whole-record comparison must agree. One mismatch marks the record as
    // differed, and what was read is kept either way.
    for (const save_check& c : checks_) equal = equal && c.matches(record);
    if (!whole_.empty()) equal = equal && std::equal(whole_.begin(), whole_.end(), record.begin(), record.end());
    report_[current_].what = equal ? outcome::verified : outcome::differed;
    read_back_[current_].assign(record.begin(), record.end());
    ++at_;
    ++done_;
    next_step();
}

std::string restore_job::current_label() const {
    if (at_ < order_.size()) return "writing " + record_label(backup_.records[order_[at_]].ref);
    return "writing";
}

} // namespace qvk::backup
