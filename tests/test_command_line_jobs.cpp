// The program without a window: --list, --backup and --restore against the
// demo keyboard, and the one-line reasons it fails with.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/demo_keyboard.h"
#include "app/headless.h"
#include "link/link_kind.h"
#include "sim/virtual_keyboard.h"
#include "link/device_lock.h"
#include "maint/backup_file.h"
#include "temp_dir.h"

namespace qvk {
namespace {

using testing::temp_dir;

// Each row gives an argv to parse_command_line and the action it must yield. Refused rows stop
// after the action check, so their file and device columns are never compared. The other rows must
// also carry over the file and the --device value. A --device value such as "QVK 87" is a single
// argv element, space included.
TEST(CommandLineJobs, TheJobsAndTheirFileAreReadFromTheCommandLine) {
    using action = command_line::action;
    struct row {
        std::vector<const char*> args;
        action what;
        const char* file;
        const char* device;
    };
    // The refusals are: --backup with no file after it, two jobs in one call, --device given with
    // --list, and --device left without a value at the end.
    const row rows[] = {
        {{"qvk", "--list"}, action::list, "", ""},
        {{"qvk", "--demo", "--backup", "a.qvkbak"}, action::backup, "a.qvkbak", ""},
        {{"qvk", "--restore", "b.qvkbak", "--device", "2"}, action::restore, "b.qvkbak", "2"},
        {{"qvk", "--device", "QVK 87", "--backup", "c"}, action::backup, "c", "QVK 87"},
        {{"qvk", "--backup"}, action::refuse, "", ""},
        {{"qvk", "--backup", "a", "--restore", "b"}, action::refuse, "a", ""},
        {{"qvk", "--list", "--device", "1"}, action::refuse, "", "1"},
        {{"qvk", "--restore", "b", "--device"}, action::refuse, "b", ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.args.size());
        // parse_command_line takes the argc/argv pair that main receives, so the literal strings
        // are passed through const_cast.
        const command_line c = parse_command_line(int(r.args.size()), const_cast<char**>(r.args.data()));
        // On a mismatch, the parser's reason is printed, so a wrong refusal shows why it happened.
        EXPECT_EQ(c.what, r.what) << c.reason;
        if (r.what == action::refuse) continue;
        EXPECT_EQ(c.file, r.file);
        EXPECT_EQ(c.device, r.device);
    }
}

// status keeps -1 when the child did not exit normally, because run only fills it in when
// WIFEXITED holds.
struct run_result {
    int status = -1;
    std::string out, err;
};

// The fixture holds two temporary folders. dir_ takes the captured output and the backup files,
// and runtime_ becomes the tool's XDG_RUNTIME_DIR.
class program : public ::testing::Test {
protected:
    // Runs the tool with no display, its lock files in the test's folder.
    run_result run(const std::string& args) {
        // DISPLAY and WAYLAND_DISPLAY are removed so that no display can be reached. stdout and
        // stderr go to files in dir_, which are read once the command ends. The arguments are
        // pasted in unquoted.
        const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=" +
                                runtime_.path() + " " + QVK_TOOL + " " + args + " >" + dir_.file("out") + " 2>" +
                                dir_.file("err");
        // std::system returns a wait status, not the exit code, so it is decoded with WIFEXITED
        // and WEXITSTATUS.
        const int s = std::system(cmd.c_str());
        run_result r;
        if (WIFEXITED(s)) r.status = WEXITSTATUS(s);
        r.out = dir_.read("out");
        r.err = dir_.read("err");
        return r;
    }
    // A failure: non-zero, with one line that says why.
    void expect_refused(const run_result& r, const std::string& reason) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
        // Exactly one newline on stderr means the reason is the only line written, with no
        // progress lines before it.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    temp_dir dir_, runtime_;
};

// With two keyboards connected a job needs to be told which one: without
// --device it refuses, naming the option; with a name it takes that one.
TEST(CommandLineJobs, SeveralKeyboardsNeedTheDeviceOption) {
    // This test runs the job inside the test process with a bus it builds itself, instead of
    // starting the tool. XDG_RUNTIME_DIR still points at a fresh folder so that locks land there.
    temp_dir runtime, dir;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // The two virtual keyboards differ only in their name and their last constructor argument, so
    // only --device can choose between them.
    auto keyboards = std::make_shared<sim::virtual_transport>();
    keyboards->add(std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK One", 0x0105, 0));
    keyboards->add(std::make_shared<sim::virtual_keyboard>(kind_usb, "QVK Two", 0x0105, 1));
    device_bus bus;
    bus.add(keyboards);
    const std::string file = dir.file("two.qvkbak");
    // argv points into the words vector, which the lambda owns by value and which outlives both
    // the parse and the job. Only what the job writes to stderr is captured.
    auto job = [&](std::vector<std::string> words, std::string& err) {
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        const command_line args = parse_command_line(int(argv.size()), argv.data());
        ::testing::internal::CaptureStderr();
        const int status = run_command_line_job(args, bus);
        err = ::testing::internal::GetCapturedStderr();
        return status;
    };
    std::string err;
    EXPECT_EQ(job({"qvk-tools", "--backup", file}, err), 1);
    EXPECT_NE(err.find("2 keyboards are connected; choose one with --device"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(job({"qvk-tools", "--backup", file, "--device", "QVK Two"}, err), 0) << err;
    // The backup file records the keyboard's name, which proves the job used the keyboard that
    // --device named.
    EXPECT_EQ(backup::load(file).backup.keyboard.name, "QVK Two");
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(program, TheDemoKeyboardIsListedBackedUpAndRestored) {
    const run_result list = run("--demo --list");
    EXPECT_EQ(list.status, 0) << list.err;
    // The list goes to stdout as tab-separated fields, starting with the keyboard's index 0 and
    // its link kind.
    EXPECT_NE(list.out.find("0\tUSB\tQVK Demo Keyboard\t1.5\n"), std::string::npos) << list.out;

    const std::string file = dir_.file("demo.qvkbak");
    const run_result b = run("--demo --backup " + file);
    EXPECT_EQ(b.status, 0) << b.err;
    // Progress goes to stderr as a count over the total. 77/154 is the halfway point of the 154
    // records.
    EXPECT_NE(b.err.find("backing up 77/154"), std::string::npos) << b.err;
    const backup::load_result loaded = backup::load(file);
    ASSERT_EQ(loaded.error, backup::load_error::none) << loaded.reason;
    EXPECT_EQ(loaded.backup.keyboard.name, "QVK Demo Keyboard");
    EXPECT_EQ(loaded.backup.records.size(), 154u);

    const run_result r = run("--demo --restore " + file);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("restoring 154/154"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("restored: 154 records written and verified"), std::string::npos) << r.err;
}

TEST_F(program, FailuresExitNonZeroWithAOneLineReason) {
    const std::string good = dir_.file("good.qvkbak");
    backup::contents c;
    // The backup is described as the demo keyboard so that a restore against --demo gets past the
    // keyboard check.
    c.keyboard = {"QVK Demo Keyboard", 0x0105, 21, 6};
    // A single layer_state record, zero-filled to its size, is enough for a valid file.
    c.records.push_back({record_ref::of(record_kind::layer_state), std::vector<uint8_t>(record_size::layer_state)});
    ASSERT_TRUE(backup::save(good, c));
    std::vector<uint8_t> damaged = backup::encode(c);
    // Flipping the lowest bit of the last byte damages the only record, so the expected reason
    // names that record's checksum.
    damaged.back() ^= 1;
    const std::string bad = dir_.write("bad.qvkbak", std::string(damaged.begin(), damaged.end()));

    {
        SCOPED_TRACE("no keyboard");
        // Without --demo, no keyboard exists in this environment. The refused backup must not
        // leave a file behind.
        expect_refused(run("--backup " + dir_.file("none.qvkbak")), "no keyboard found");
        EXPECT_FALSE(std::filesystem::exists(dir_.file("none.qvkbak")));
    }
    {
        SCOPED_TRACE("a damaged file");
        expect_refused(run("--demo --restore " + bad), "layer state does not match its checksum");
    }
    {
        SCOPED_TRACE("no such --device");
        // With only the demo keyboard present, index 3 does not exist.
        expect_refused(run("--demo --restore " + good + " --device 3"), "no keyboard number 3");
    }
    {
        SCOPED_TRACE("held by another program");
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        // This process takes the lock using the same runtime folder the child will see. The child
        // must therefore find the lock held and report this process's pid.
        std::optional<device_lock> held = device_lock::take(make_demo_keyboard().open_path);
        ::unsetenv("XDG_RUNTIME_DIR");
        ASSERT_TRUE(held);
        expect_refused(run("--demo --restore " + good), "in use by another program (process " +
                                                            std::to_string(::getpid()) + ")");
        expect_refused(run("--demo --backup " + dir_.file("held.qvkbak")), "in use by another program");
    }
}

} // namespace
} // namespace qvk
