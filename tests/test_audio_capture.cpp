// The audio capture and the volume reader against a real sound server that
// each test starts for itself. Without a server these tests fail and say why.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "link_fakes.h"
#include "music/audio_messages.h"
#include "music/my_audio_snap.h"
#include "music/sys_volume.h"
#include "sound_server.h"

namespace qvk::music {
namespace {

using namespace std::chrono_literals;

// Runs `ask` and waits for the answer to it posted on `window`: the next
// message of the volume reader, or of the capture only an answer to
// starting or to asking for the default output. Its wParam, or none.
std::optional<uintptr_t> next_answer(const testing::recording_sink& window, uint32_t message,
                                     const std::function<void()>& ask) {
    // Collects the wParams of every post of the given message; for capture messages only wParams
    // at or above audio_result::started count, so a capture's other results are not taken for the
    // answer.
    auto answers = [&](const std::vector<testing::posted>& all) {
        std::vector<uintptr_t> a;
        for (const testing::posted& p : all)
            if (p.message == message && (message != msg::audio_snap || p.wparam >= audio_result::started))
                a.push_back(p.wparam);
        return a;
    };
    // Answers are counted before asking, so one posted earlier is not mistaken for the new one:
    // the wait below needs the count to grow past this number.
    const size_t before = answers(window.all()).size();
    ask();
    // On timeout the caller gets no value, and comparing that empty optional with any result gives
    // false.
    if (!window.wait_until([&](const std::vector<testing::posted>& all) { return answers(all).size() > before; }))
        return std::nullopt;
    // The newest matching post is the answer to this request.
    return answers(window.all()).back();
}

// Each test builds its own sound server, recording window and player process id, so outputs,
// volumes and posted messages never carry over between tests.
class AudioCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a running server every test in this fixture fails here, giving the server's own
        // reason.
        ASSERT_TRUE(server.running()) << "No private sound server could be started: " << server.failure();
    }
    void TearDown() override { testing::sound_server::end_process(player); }

    // Counts capture posts with exactly this wParam among everything posted so far.
    size_t results(uintptr_t wparam) const {
        size_t n = 0;
        for (const testing::posted& p : window.all()) n += p.message == msg::audio_snap && p.wparam == wparam;
        return n;
    }
    // Waits until at least n such posts have arrived, by default for up to five seconds.
    bool wait_for_result(uintptr_t wparam, size_t n, std::chrono::milliseconds timeout = 5s) const {
        return window.wait_until(
            [&](const std::vector<testing::posted>& all) {
                size_t k = 0;
                for (const testing::posted& p : all) k += p.message == msg::audio_snap && p.wparam == wparam;
                return k >= n;
            },
            timeout);
    }
    // Starts a capture and waits for its answer: true when it runs.
    bool started(my_audio_snap& snap) {
        // An answer that never came compares unequal to audio_result::started, so this returns
        // false.
        return next_answer(window, msg::audio_snap, [&] { snap.start(); }) == audio_result::started;
    }
    // Asks for the default output and waits for the answer: true when found.
    bool queried(my_audio_snap& snap) {
        return next_answer(window, msg::audio_snap, [&] { snap.query_default_device(); }) ==
               audio_result::device_found;
    }
    // The tone file is written into the server's folder and played through the server; a player id
    // of zero or less means paplay did not start.
    void play_tone(double hz, double seconds) {
        const std::string wav = server.folder() + "/tone.wav";
        testing::write_tone_wav(wav, hz, seconds);
        player = server.play(wav);
        ASSERT_GT(player, 0) << "paplay could not be started";
    }

    testing::sound_server server;
    testing::recording_sink window;
    pid_t player = 0;
};

// The search starts at bin 1, leaving out bin 0; with the strict comparison, a tie keeps the lower
// bin.
size_t peak_bin(const spectrum_snapshot& s) {
    size_t best = 1;
    for (size_t b = 1; b < published_bins; ++b)
        if (bin_magnitude(s.re[b], s.im[b]) > bin_magnitude(s.re[best], s.im[best])) best = b;
    return best;
}

TEST_F(AudioCapture, SilenceGivesNothingAndAOneKilohertzToneLandsInBin93) {
    my_audio_snap snap(window, 500);
    ASSERT_TRUE(started(snap));
    EXPECT_EQ(snap.device_id(), "test");

    // Nothing plays: the monitor delivers silence, which completes no block.
    std::this_thread::sleep_for(500ms);
    // Half a second with nothing playing must not produce a spectrum result.
    EXPECT_EQ(results(audio_result::spectrum_ready), 0u);

    play_tone(1000.0, 3.0);
    ASSERT_TRUE(wait_for_result(audio_result::spectrum_ready, 5)) << "no spectrum arrived while a tone played";
    const spectrum_snapshot s = snap.spectrum();
    // 44100 / 4096 is about 10.77 Hz per bin, and 1000 / 10.77 is about 92.9, so the tone peaks in
    // bin 93.
    EXPECT_EQ(peak_bin(s), 93u); // 1000 Hz / (44100 / 4096) Hz per bin
    EXPECT_GT(s.vu_level, 100);
    // The level read from the capture must equal the one stored in its latest spectrum.
    EXPECT_EQ(snap.vu_level(), snap.spectrum().vu_level);
    EXPECT_EQ(results(audio_result::device_gone), 0u);
}

TEST_F(AudioCapture, StoppingEndsWithTheStoppedResultLast) {
    play_tone(1000.0, 3.0);
    {
        // The capture lives only inside this block, so leaving it stops the capture before the
        // posts are checked.
        my_audio_snap snap(window, 500);
        ASSERT_TRUE(started(snap));
        ASSERT_TRUE(wait_for_result(audio_result::spectrum_ready, 2));
    }
    const std::vector<testing::posted> all = window.all();
    ASSERT_FALSE(all.empty());
    // The stopped result must be the last post, and the checks below require exactly one of them.
    EXPECT_EQ(all.back().wparam, audio_result::stopped);
    EXPECT_EQ(results(audio_result::stopped), 1u);
    EXPECT_EQ(results(audio_result::device_gone), 0u);
}

TEST_F(AudioCapture, UnloadingTheOutputEndsTheCaptureWithDeviceGone) {
    my_audio_snap snap(window, 500);
    ASSERT_TRUE(started(snap));
    play_tone(1000.0, 3.0);
    ASSERT_TRUE(wait_for_result(audio_result::spectrum_ready, 1));
    // Unloading the null sink takes away the test output the capture records from.
    ASSERT_TRUE(server.pactl({"unload-module", "module-null-sink"}));
    ASSERT_TRUE(wait_for_result(audio_result::device_gone, 1)) << "the capture did not notice the output going";
    // The closing message is the last one, and no second capture starts
    // while there is no output at all.
    std::this_thread::sleep_for(200ms);
    // After a 200 ms pause, device_gone must still be the newest post.
    EXPECT_EQ(window.all().back().wparam, audio_result::device_gone);
    my_audio_snap again(window, 500);
    // With no output left, a fresh capture must not start.
    EXPECT_FALSE(started(again));
}

TEST_F(AudioCapture, ChangingTheDefaultOutputEndsTheCaptureAndTheQuerySeesTheNewOne) {
    // A second null sink named "other" exists but is not yet the default output.
    ASSERT_TRUE(server.pactl({"load-module", "module-null-sink", "sink_name=other"}));
    my_audio_snap snap(window, 500);
    ASSERT_TRUE(started(snap));
    ASSERT_EQ(snap.device_id(), "test");
    // Moving the default output to "other" must end the capture of "test" with device_gone.
    ASSERT_TRUE(server.pactl({"set-default-sink", "other"}));
    ASSERT_TRUE(wait_for_result(audio_result::device_gone, 1)) << "the capture went on recording the old output";

    // Fresh objects must see the new default, both when querying and when starting.
    my_audio_snap probe(window, 500);
    ASSERT_TRUE(queried(probe));
    EXPECT_EQ(probe.device_id(), "other");
    my_audio_snap next(window, 500);
    ASSERT_TRUE(started(next));
    EXPECT_EQ(next.device_id(), "other");
}

TEST_F(AudioCapture, TheVolumeReaderFollowsTheOutputVolume) {
    testing::recording_sink answers;
    my_audio_snap_get_sys_volume volume(answers);
    // Before opening, the reader reports 2.0, a level outside the 0 to 1 range of real readings.
    EXPECT_EQ(volume.level(), 2.0f);
    ASSERT_EQ(next_answer(answers, msg::sys_volume, [&] { volume.open(); }), volume_result::opened);
    // Just after opening, the test output reads about 1.0.
    EXPECT_NEAR(volume.level(), 1.0f, 0.01f);
    struct volume_case {
        const char* set;
        float level;
    };
    // 150 % reads as 1.0, so levels above full volume are capped at 1.
    for (const volume_case c : {volume_case{"50%", 0.5f}, {"0%", 0.0f}, {"25%", 0.25f}, {"150%", 1.0f}}) {
        ASSERT_TRUE(server.pactl({"set-sink-volume", "test", c.set}));
        ASSERT_EQ(next_answer(answers, msg::sys_volume, [&] { volume.refresh(); }), volume_result::read) << c.set;
        EXPECT_NEAR(volume.level(), c.level, 0.01f) << c.set;
    }
}

TEST(AudioWithoutServer, StartQueryAndVolumeFailPlainly) {
    char folder[] = "/tmp/qvk-nosound-XXXXXX";
    // mkdtemp replaces the X's and creates an empty folder; pointing the sound clients there
    // leaves them no server.
    ASSERT_NE(mkdtemp(folder), nullptr);
    testing::use_empty_runtime_folder(folder);
    testing::recording_sink window;
    {
        my_audio_snap snap(window, 500);
        EXPECT_EQ(next_answer(window, msg::audio_snap, [&] { snap.start(); }), audio_result::start_failed);
        EXPECT_EQ(next_answer(window, msg::audio_snap, [&] { snap.query_default_device(); }),
                  audio_result::no_device);
        EXPECT_EQ(snap.vu_level(), 0);
    }
    // No capture ran: nothing but the two answers was posted.
    EXPECT_EQ(window.all().size(), 2u);
    testing::recording_sink answers;
    my_audio_snap_get_sys_volume volume(answers);
    EXPECT_EQ(next_answer(answers, msg::sys_volume, [&] { volume.open(); }), volume_result::open_failed);
    // A failed open keeps the reader's initial level of 2.0.
    EXPECT_EQ(volume.level(), 2.0f);
    // The folder is still empty, so rmdir can remove it.
    rmdir(folder);
}

} // namespace
} // namespace qvk::music
