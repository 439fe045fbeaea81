#pragma once
// The two whole-keyboard jobs: a backup reads every record a backup keeps,
// a restore writes every record of a checked backup and reads each back to
// compare it. Both only ask a channel to send and are told what came back,
// so the window and the command line run the very same jobs over their own
// links. One read is in flight at a time; the writes of a record go out
// together, followed by the one read that confirms them all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "link/record_writes.h"
#include "link/save_check.h"
#include "maint/backup_file.h"

namespace qvk::backup {

// What a job sends through. Both return false when the link refused.
class job_channel {
public:
    virtual ~job_channel() = default;
    virtual bool send_read(uint8_t command, uint8_t sub) = 0;
    virtual bool send_write(const record_write& w) = 0;
};

// The reply a job waits for: its command and sub value and the size of the
// record it brings (one report when it fits, else chunks).
struct awaited_reply {
    uint8_t command = 0;
    uint8_t sub = 0;
    size_t size = 0;
    bool chunked() const;
};

// The layout size and Bluetooth support of the connected keyboard, when the
// driver knows them already (the window read them on connecting); a job
// reads what is not given before anything else.
struct keyboard_facts {
    std::optional<uint8_t> columns, rows;
    std::optional<bool> bluetooth;
};

class keyboard_job {
public:
    // Why a job ended early.
    enum class stop_reason { none, send_refused, broken_reply, link_lost, no_answer, does_not_fit };

    virtual ~keyboard_job() = default;

    // Sends the first request. The job may finish at once (nothing to do,
    // or refused); see finished().
    void start(job_channel& channel);
    // A whole reply of the awaited command (a single report's payload or a
    // reassembled record). Replies the job does not wait for are ignored.
    void on_reply(uint8_t command, uint8_t sub, std::span<const uint8_t> record);
    // The awaited reply arrived broken (a chunk missing or out of order).
    void on_broken_reply();
    void on_link_lost();
    // Nothing came for the awaited reply within the driver's time limit.
    void on_timeout();
    // Stops once the record in flight is done; nothing is left half-sent.
    void cancel() { cancel_ = true; }

    std::optional<awaited_reply> awaiting() const;
    bool finished() const { return finished_; }
    // Stopped on cancel() before its end (a cancel after the last record
    // leaves the job done).
    bool cancelled() const { return finished_ && failure_.empty() && done_ < total_; }
    // Ran to its end. A restore that did counts the records that differed
    // after writing apart (restore_job::differed).
    bool succeeded() const { return finished_ && failure_.empty() && done_ == total_; }
    // Why the job ended early (English, one line); empty when it did not.
    const std::string& failure() const { return failure_; }
    stop_reason failure_kind() const { return failure_kind_; }
    size_t done() const { return done_; }
    size_t total() const { return total_; }

protected:
    // The facts the job needs before its own steps; read if not given.
    explicit keyboard_job(keyboard_facts facts) : facts_(facts) {}
    // The facts are known: prepare the steps (set total_), or fail().
    virtual void plan() = 0;
    // Sends the next step's writes and read, or finishes when none is left.
    virtual void next_step() = 0;
    // The awaited reply of the current step arrived.
    virtual void step_reply(std::span<const uint8_t> record) = 0;
    // What the step in flight does, for messages ("writing macro group 3").
    virtual std::string current_label() const = 0;

    void await(uint8_t command, uint8_t sub, size_t size);
    void fail(stop_reason kind, std::string reason);
    void finish();
    // Ends the job if it was cancelled; true when it did.
    bool stop_if_cancelled();
    job_channel* channel() const { return channel_; }

    keyboard_facts facts_;
    size_t done_ = 0, total_ = 0;

private:
    void continue_facts();
    std::string step_label() const;

    job_channel* channel_ = nullptr;
    std::optional<awaited_reply> awaiting_;
    bool in_facts_ = true;
    bool finished_ = false;
    bool cancel_ = false;
    std::string failure_;
    stop_reason failure_kind_ = stop_reason::none;
};

// Reads every record a backup keeps. Records the driver already holds as
// the keyboard sent them are taken from it instead of read again.
class backup_job final : public keyboard_job {
public:
    using known_record = std::function<std::optional<std::vector<uint8_t>>(record_ref)>;
    backup_job(std::string name, uint16_t firmware_version, keyboard_facts facts, known_record known = {});

    // The backup, complete once the job succeeded.
    const contents& result() const { return result_; }

private:
    void plan() override;
    void next_step() override;
    void step_reply(std::span<const uint8_t> record) override;
    std::string current_label() const override;

    known_record known_;
    std::vector<record_ref> todo_;
    size_t at_ = 0;
    contents result_;
};

// Writes every record of a checked backup with the writes the pages use and
// confirms each by reading it back.
class restore_job final : public keyboard_job {
public:
    enum class outcome {
        verified, // written and read back equal
        sent,     // written; the keyboard cannot read this back
        differed, // written, but the keyboard holds something else
        skipped,  // the keyboard does not have this record
        not_done, // not reached (the job ended early)
    };
    struct entry {
        record_ref ref;
        outcome what = outcome::not_done;
    };

    restore_job(contents backup, keyboard_facts facts);

    const std::vector<entry>& report() const { return report_; }
    // What the keyboard sent back for report()[i] (empty when nothing was
    // read back): the record it holds now.
    const std::vector<uint8_t>& read_back(size_t i) const { return read_back_[i]; }
    // Records that differed after writing.
    size_t differed() const;
    // The backup does not fit the keyboard (another layout): nothing sent.
    const std::string& refused() const { return refused_; }

private:
    void plan() override;
    void next_step() override;
    void step_reply(std::span<const uint8_t> record) override;
    std::string current_label() const override;

    contents backup_;
    std::vector<entry> report_;
    std::vector<std::vector<uint8_t>> read_back_;
    std::vector<size_t> order_; // indexes into backup_.records still to write
    size_t at_ = 0;
    size_t current_ = 0; // index into report_
    // What the read of the record in flight is compared with: the parts its
    // writes changed, or the whole record when no write has a check of its
    // own (the layer state).
    std::vector<save_check> checks_;
    std::vector<uint8_t> whole_;
    std::string refused_;
};

// The writes that bring the keyboard to a kept record, as its page sends
// them, with nothing known of what the keyboard holds.
std::vector<record_write> restore_writes(const kept_record& r);

} // namespace qvk::backup
