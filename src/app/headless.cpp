/*
 * Runs the command-line jobs without a window: listing keyboards, backing one up to a file, or
 * restoring one from a file. Each job searches a device bus with hid_detect_dev. For each
 * interface it talks to, it takes a device lock, opens and starts a hidconnect that reports to a
 * waiting sink, and asks for the name and version. Backup and restore then hand that link and sink
 * to backup::run_job, with progress printed on stderr. The list goes to stdout, messages go to
 * stderr, and the return value is the exit status: 0 for success, 1 for failure.
 */
#include "app/headless.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_keyboard.h"
#include "link/device_lock.h"
#include "link/hid_detect_dev.h"
#include "link/hidapi_transport.h"
#include "link/hidconnect.h"
#include "link/link_kind.h"
#include "maint/backup_file.h"
#include "maint/keyboard_jobs.h"
#include "maint/link_job_runner.h"

namespace qvk {

namespace {

// The pause before asking an interface, and how long its answer is awaited.
constexpr int probe_pause_ms = 50;
constexpr int probe_timeout_ms = 3000;

// Every message goes to stderr, prefixed with the tool's name.
void say(const std::string& line) { std::fprintf(stderr, "%s: %s\n", tool_name, line.c_str()); }

int failed(const std::string& reason) {
    say(reason);
    return 1;
}

// Major byte, a dot, then minor byte: 0x0105 prints as 1.5.
std::string version_string(uint16_t v) { return std::to_string(v >> 8) + "." + std::to_string(v & 0xFF); }

// One interface found, as far as it answered.
struct found {
    uint32_t index = 0;
    uint32_t kind = kind_none;
    std::string open_path;
    bool answered = false;
    std::string name;
    uint16_t version = 0;
    // Stays empty for an interface that answered.
    std::string trouble; // why it could not be asked
};

// An open, started link to one interface with the sink it reports to.
struct open_link {
    // Declared before link, so the link is destroyed first and never outlives the sink it reports
    // to.
    std::unique_ptr<backup::waiting_sink> sink;
    std::unique_ptr<hidconnect> link;
};

std::optional<open_link> open_and_start(const device_bus& bus, const found& f, std::string& trouble) {
    open_link l;
    l.sink = std::make_unique<backup::waiting_sink>();
    // errno is cleared so a failed open can be told apart: EACCES or EPERM means access denied,
    // and anything else means the interface cannot be opened.
    errno = 0;
    l.link = std::make_unique<hidconnect>(l.sink.get(), f.kind, f.index, f.open_path, bus);
    if (!l.link->is_open()) {
        trouble = errno == EACCES || errno == EPERM ? "access denied (" + f.open_path + ")"
                                                    : "cannot be opened (" + f.open_path + ")";
        return std::nullopt;
    }
    // A nonzero start result counts as failure.
    if (l.link->start()) {
        trouble = "the link did not start";
        return std::nullopt;
    }
    return l;
}

// Asks the interface its name and firmware version, as the device list does.
void ask_identity(open_link& l, found& f) {
    // Waits probe_pause_ms before asking, then up to probe_timeout_ms for the device_info message.
    std::this_thread::sleep_for(std::chrono::milliseconds(probe_pause_ms));
    if (l.link->queue_command(hidconnect::command_device_info, 0, 0, 0, true) != 0) {
        f.trouble = "the link refused to send";
        return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(probe_timeout_ms);
    backup::waiting_sink::message m{};
    while (std::chrono::steady_clock::now() < end) {
        // Waits in 50 ms slices so the deadline is checked between them. Messages of other kinds
        // are skipped.
        if (!l.sink->wait(m, 50)) continue;
        if (m.what == msg::device_info) {
            f.answered = true;
            f.name = l.link->device_name();
            f.version = uint16_t(l.link->get_firmware_version());
            return;
        }
        // A lost link ends the wait early. Both that and the timeout leave "no answer".
        if (m.what == msg::link_lost) break;
    }
    f.trouble = "no answer";
}

// Keyboards the last search saw but this user may not open.
std::vector<hid_detect_dev::denied_interface> denied_found;

// Returns every interface of known kind, keeping the detector's index as its number. Interfaces
// this user may not open replace denied_found on each call.
std::vector<found> search(const device_bus& bus) {
    hid_detect_dev detector(bus);
    detector.search();
    denied_found = detector.denied();
    std::vector<found> out;
    for (uint32_t i = 0; i < detector.count(); ++i) {
        if (detector.kind_of(i) == kind_none) continue;
        found f;
        f.index = i;
        f.kind = detector.kind_of(i);
        f.open_path = detector.open_path_of(i);
        out.push_back(std::move(f));
    }
    return out;
}

std::string access_denied_text(const hid_detect_dev::denied_interface& d) {
    char mode[8];
    // Permission bits only, as four octal digits: a mode of 0100660 prints as 0660.
    std::snprintf(mode, sizeof mode, "%04o", d.access.mode & 07777);
    return "access denied to " + d.open_path + " (owner " + d.access.owner + ", group " + d.access.group +
           ", mode " + mode + "); install the tool's udev rule (see the README)";
}

std::string kind_name(uint32_t kind) {
    std::string tag = kind_list_tag(kind);
    // Strips the first and last character when the tag starts with '[', so "[x]" becomes "x".
    if (tag.size() >= 2 && tag.front() == '[') tag = tag.substr(1, tag.size() - 2);
    return tag;
}

int list_keyboards(const device_bus& bus) {
    const std::vector<found> all = search(bus);
    // Each entry is a copy, and its lock and link last only for one pass of the loop.
    for (found f : all) {
        // A keyboard another program works with is not disturbed.
        device_lock::refusal why;
        std::optional<device_lock> lock = device_lock::take(f.open_path, &why);
        if (!lock) {
            f.trouble = why.reason;
        } else {
            std::string trouble;
            std::optional<open_link> l = open_and_start(bus, f, trouble);
            if (l)
                ask_identity(*l, f);
            else
                f.trouble = trouble;
        }
        std::string line = std::to_string(f.index) + "\t" + kind_name(f.kind) + "\t";
        // Tab-separated index, kind, name and version. An interface that did not answer prints ?
        // for name and version, with its trouble in brackets.
        line += f.answered ? f.name + "\t" + version_string(f.version) : "?\t?\t(" + f.trouble + ")";
        std::printf("%s\n", line.c_str());
    }
    // Denied keyboards follow with '-' in place of a number, since they were never opened.
    for (const hid_detect_dev::denied_interface& d : denied_found)
        std::printf("-\t%s\t?\t?\t(%s)\n", kind_name(d.kind).c_str(), access_denied_text(d).c_str());
    // An empty search still returns 0, with the note on stderr.
    if (all.empty() && denied_found.empty()) say("no keyboard found");
    return 0;
}

// The keyboard a job works on: the only one, or the one --device names.
std::optional<found> choose(const device_bus& bus, const std::string& device, std::string& reason) {
    // When nothing can be opened, the first denied interface gives the reason.
    std::vector<found> all = search(bus);
    if (all.empty()) {
        reason = denied_found.empty() ? "no keyboard found" : access_denied_text(denied_found.front());
        return std::nullopt;
    }
    // Without --device, exactly one keyboard must be found.
    if (device.empty()) {
        if (all.size() > 1) {
            reason = std::to_string(all.size()) +
                     " keyboards are connected; choose one with --device N or NAME (see --list)";
            return std::nullopt;
        }
        return all.front();
    }
    char* end = nullptr;
    const unsigned long n = std::strtoul(device.c_str(), &end, 10);
    // Only a string that is all digits counts as a number, so "2x" is looked up as a name.
    if (end && *end == '\0') {
        for (const found& f : all)
            if (f.index == n) return f;
        reason = "no keyboard number " + device + " (see --list)";
        return std::nullopt;
    }
    // By name: every interface is asked until one of that name answers.
    for (found& f : all) {
        device_lock::refusal why;
        std::optional<device_lock> lock = device_lock::take(f.open_path, &why);
        // Interfaces another holder has locked are skipped. Each lock and link is released before
        // the next interface is tried.
        if (!lock) continue;
        std::string trouble;
        if (std::optional<open_link> l = open_and_start(bus, f, trouble)) ask_identity(*l, f);
        // The first interface that answers with exactly this name is chosen.
        if (f.answered && f.name == device) return f;
    }
    reason = "no keyboard named '" + device + "' (see --list)";
    return std::nullopt;
}

// Prints progress whenever another tenth is done.
backup::run_options progress_options(const char* doing) {
    // last starts at size_t(-1), so the first report (tenth 0) prints. It is shared, so every copy
    // of the function sees the same value. With total 250, done 24 is still tenth 0, and done 25
    // prints as tenth 1.
    backup::run_options o;
    auto last = std::make_shared<size_t>(size_t(-1));
    o.progress = [doing, last](size_t done, size_t total) {
        // A total of zero prints nothing and avoids dividing by zero.
        if (total == 0) return;
        const size_t tenth = done * 10 / total;
        if (tenth == *last) return;
        *last = tenth;
        say(std::string(doing) + " " + std::to_string(done) + "/" + std::to_string(total));
    };
    return o;
}

// Counts verified and sent records, and lists the skipped and differing ones by their labels.
std::string summary(const backup::restore_job& job) {
    using outcome = backup::restore_job::outcome;
    size_t verified = 0, sent = 0;
    std::string skipped, differed;
    for (const auto& e : job.report()) {
        switch (e.what) {
        case outcome::verified: ++verified; break;
        case outcome::sent: ++sent; break;
        case outcome::skipped: skipped += (skipped.empty() ? "" : ", ") + backup::record_label(e.ref); break;
        case outcome::differed: differed += (differed.empty() ? "" : ", ") + backup::record_label(e.ref); break;
        case outcome::not_done: break;
        }
    }
    std::string s = std::to_string(verified) + " records written and verified";
    if (sent) s += ", " + std::to_string(sent) + " written (the keyboard cannot read them back)";
    if (!skipped.empty()) s += "; not on this keyboard, not written: " + skipped;
    if (!differed.empty()) s += "; the keyboard holds something else after writing: " + differed;
    return s;
}

// For restore, the backup is loaded first. Then the keyboard is chosen, checked, locked, opened
// and asked its identity before the job runs.
int run_on_keyboard(const device_bus& bus, const command_line& args) {
    // A damaged backup is refused before any keyboard is touched.
    backup::load_result loaded;
    if (args.what == command_line::action::restore) {
        loaded = backup::load(args.file);
        if (loaded.error != backup::load_error::none) return failed(args.file + ": " + loaded.reason);
    }
    std::string reason;
    std::optional<found> kb = choose(bus, args.device, reason);
    if (!kb) return failed(reason);
    // A keyboard in its bootloader is refused for both jobs.
    if (!is_keyboard_kind(kb->kind)) return failed("keyboard " + std::to_string(kb->index) + " is in its bootloader");
    device_lock::refusal why;
    // Without a runtime folder no lock can be made; only another holder stops the job.
    std::optional<device_lock> lock = device_lock::take(kb->open_path, &why);
    if (!lock && why.in_use) return failed(why.reason);
    std::optional<open_link> l = open_and_start(bus, *kb, reason);
    if (!l) return failed(reason);
    // The name and version asked here go into a backup.
    ask_identity(*l, *kb);
    if (!kb->answered) return failed("the keyboard does not answer");

    if (args.what == command_line::action::backup) {
        backup::backup_job job(kb->name, kb->version, {});
        backup::run_job(*l->link, *l->sink, job, progress_options("backing up"));
        if (!job.succeeded()) return failed("backup failed: " + job.failure());
        if (!backup::save(args.file, job.result())) return failed("cannot write " + args.file);
        say("backed up " + std::to_string(job.result().records.size()) + " records of " + kb->name + " to " +
            args.file);
        return 0;
    }
    backup::restore_job job(std::move(loaded.backup), {});
    backup::run_job(*l->link, *l->sink, job, progress_options("restoring"));
    // A refusal, a stopped job or differing records each fail, with the summary where it applies.
    // Only a run without any of these returns 0.
    if (!job.refused().empty()) return failed("restore refused: " + job.refused());
    if (!job.succeeded()) return failed("restore stopped: " + job.failure() + "; " + summary(job));
    if (job.differed() != 0) return failed("restore failed: " + summary(job));
    say("restored: " + summary(job));
    return 0;
}

} // namespace

// The HID transport is always on the bus, and --demo adds the demo keyboard's transport beside it.
int run_command_line_job(const command_line& args) {
    device_bus bus;
    bus.add(std::make_shared<hidapi_transport>());
    if (args.demo) bus.add(make_demo_keyboard().transport);
    return run_command_line_job(args, bus);
}

// The caller supplies the bus, so a job can run on any transports given.
int run_command_line_job(const command_line& args, const device_bus& bus) {
    if (args.what == command_line::action::list) return list_keyboards(bus);
    return run_on_keyboard(bus, args);
}

} // namespace qvk
