/*
 * Tests the audio interface at three depths: RecordingAudio through its call list and state, the
 * SDL mixer backend on the dummy driver through return values and log lines, and the same mixer on
 * the disk driver through the samples it writes. LogCapture and ScopedEnv replace process-wide
 * state, the log sink and environment variables, for one scope. The driver variable has to be set
 * before createMixerAudio opens a device, and the backend has to go before the variable and the
 * temporary folder do. The sound played through the mixer is a short sine WAV that the helpers
 * write.
 */
#include "engine/Audio.h"

#include "engine/Log.h"
#include "engine/RecordingAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using engine::Audio;
using engine::Loop;
using engine::RecordingAudio;

namespace {

namespace fs = std::filesystem;

// Collects log lines while it lives. The sink holds a pointer to this object, so it must stay
// where it was built. Captures do not nest: the destructor installs an empty sink instead of the
// previous one.
struct LogCapture {
    std::vector<std::pair<engine::LogLevel, std::string>> lines;

    LogCapture() {
        engine::setLogSink(
            [this](engine::LogLevel level, const std::string& line) { lines.emplace_back(level, line); });
    }
    ~LogCapture() { engine::setLogSink({}); }

    // Counts lines, not occurrences: a line holding the text twice adds one. Without a level,
    // lines of every level count.
    int count(const std::string& part, std::optional<engine::LogLevel> level = std::nullopt) const {
        int n = 0;
        for (const auto& [lineLevel, line] : lines) {
            if (line.find(part) != std::string::npos && (!level || *level == lineLevel)) {
                ++n;
            }
        }
        return n;
    }
};

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The old value is copied before setenv runs, because the pointer from getenv may be
        // invalid after the variable changes.
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        // A variable that was set but empty comes back as empty; only one that did not exist is
        // removed again.
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// The process id keeps test processes running side by side out of each other's folders. Anything
// left under the same name is deleted first, so a second call with the same tag in one process
// wipes the first folder.
fs::path makeTempDir(const std::string& tag) {
    fs::path dir = fs::temp_directory_path() / ("sorahami_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// WAV fields are little-endian, so the low byte goes first whatever the byte order of the machine.
void put16(std::ofstream& out, uint16_t v) {
    out.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8));
}
// Low half first, for the same reason: 44100 is 0x0000AC44 and is written as 44 AC 00 00.
void put32(std::ofstream& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xffff));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A mono 16-bit 44.1 kHz sine at half of full scale.
std::string writeToneWav(const fs::path& path, double seconds) {
    const uint32_t rate = 44100;
    // A quarter of a second gives 11025 frames. At 440 Hz that is exactly 110 cycles, so a looped
    // tone joins its own start without a jump.
    const auto frames = static_cast<uint32_t>(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 36 bytes of remaining header plus 2 per frame,
    // so 11025 frames give 22086.
    put32(out, 36 + frames * 2);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, rate);
    // Bytes per second, then bytes per frame and bits per sample; all three must agree with mono
    // 16-bit.
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        double sample = 0.5 * 32767.0 * std::sin(2.0 * std::numbers::pi * 440.0 * i / rate);
        // The sample goes through int16_t first, so negative values keep their two's complement
        // bits when written as unsigned.
        put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(sample))));
    }
    return path.string();
}

// A file that is there but cannot be loaded, which separates a decoding failure from a missing
// file.
const std::string kTruncatedWav = std::string(SORAHAMI_TEST_DATA) + "/audio_wav_truncated_fmt_chunk.wav";

} // namespace

TEST(RecordingAudio, RemembersEveryCallInOrderWithItsArguments) {
    RecordingAudio audio;
    audio.setMusicVolume(0.4f);
    audio.playMusic("bgm_title.mp3", Loop::Forever);
    int id = audio.playEffect("se_buzzer.mp3", Loop::Once, 1.5f, -0.5f, 0.25f);
    audio.preloadEffect("se_touch.mp3");
    audio.stopEffect(id);
    audio.stopMusic();

    const auto& calls = audio.calls();
    // Fatal on a mismatch, because the checks below index into the list.
    ASSERT_EQ(calls.size(), 6u);
    std::vector<std::string> ops;
    for (const auto& call : calls) {
        ops.push_back(call.op);
    }
    EXPECT_EQ(ops, (std::vector<std::string>{"setMusicVolume", "playMusic", "playEffect", "preloadEffect",
                                             "stopEffect", "stopMusic"}));
    EXPECT_EQ(calls[0].value, 0.4f);
    EXPECT_EQ(calls[1].name, "bgm_title.mp3");
    EXPECT_EQ(calls[1].loop, Loop::Forever);
    EXPECT_EQ(calls[2].name, "se_buzzer.mp3");
    EXPECT_EQ(calls[2].pitch, 1.5f);
    EXPECT_EQ(calls[2].pan, -0.5f);
    EXPECT_EQ(calls[2].gain, 0.25f);
    // The id handed to the caller is also stored in the playEffect record, so a play can be
    // matched with the stopEffect record at index 4.
    EXPECT_EQ(calls[2].soundId, id);
    EXPECT_EQ(calls[4].soundId, id);
    // Preloading se_touch.mp3 does not count as playing it.
    EXPECT_EQ(audio.playedEffects(), std::vector<std::string>{"se_buzzer.mp3"});
    EXPECT_EQ(audio.countOf("playEffect"), 1);

    audio.clearCalls();
    EXPECT_TRUE(audio.calls().empty());
    EXPECT_TRUE(audio.playedEffects().empty());
}

TEST(RecordingAudio, PausedMusicCountsAsPlayingUntilStopped) {
    RecordingAudio audio;
    EXPECT_FALSE(audio.isMusicPlaying());
    audio.pauseMusic(); // nothing to pause
    EXPECT_FALSE(audio.isMusicPaused());

    audio.playMusic("bgm_title.mp3", Loop::Forever);
    audio.pauseMusic();
    EXPECT_TRUE(audio.isMusicPlaying());
    EXPECT_TRUE(audio.isMusicPaused());
    EXPECT_EQ(audio.currentMusic(), "bgm_title.mp3");

    audio.playMusic("bgm_story.mp3", Loop::Once); // a new track starts unpaused
    EXPECT_FALSE(audio.isMusicPaused());
    EXPECT_EQ(audio.currentMusic(), "bgm_story.mp3");
    EXPECT_EQ(audio.musicLoop(), Loop::Once);

    audio.stopMusic();
    EXPECT_FALSE(audio.isMusicPlaying());
    EXPECT_EQ(audio.currentMusic(), "");
    audio.resumeMusic(); // a stopped track does not come back
    EXPECT_FALSE(audio.isMusicPlaying());
}

// Zero is what playEffect returns when nothing plays, so no real sound may have it as its id.
TEST(RecordingAudio, SoundIdsAreNonZeroUniqueAndStopOnlyTheirOwnSound) {
    RecordingAudio audio;
    int a = audio.playEffect("a.mp3");
    int b = audio.playEffect("b.mp3", Loop::Forever);
    int c = audio.playEffect("c.mp3");
    EXPECT_NE(a, 0);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    audio.stopEffect(b);
    audio.stopEffect(b); // stale: nothing else goes
    // The remaining ids keep the order in which their sounds were started.
    EXPECT_EQ(audio.liveEffectIds(), (std::vector<int>{a, c}));
    audio.stopAllEffects();
    EXPECT_TRUE(audio.liveEffectIds().empty());
}

// With Calls::Dropped only the call list stays empty; volumes and music state still follow each
// call.
TEST(RecordingAudio, DroppingCallsKeepsTheState) {
    RecordingAudio audio(RecordingAudio::Calls::Dropped);
    audio.setMusicVolume(0.85f);
    audio.playMusic("bgm_title.mp3", Loop::Forever);
    EXPECT_TRUE(audio.calls().empty());
    EXPECT_EQ(audio.musicVolume(), 0.85f);
    EXPECT_TRUE(audio.isMusicPlaying());
}

// Both backends must hand back exactly the float that was set: a fade starts from it.
void checkVolumesReadBack(Audio& audio) {
    const float third = 1.0f / 3.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float set;
        float expected;
        bool warned;
    };
    // Out-of-range values are clamped to 0 or 1, and NaN, which no plain comparison would clamp,
    // must become 0. In-range values are compared exactly: an integer mixer level from 0 to 128
    // would turn 0.85 into 108 and read back as 0.84375.
    const Case cases[] = {{0.85f, 0.85f, false}, {0.425f, 0.425f, false}, {0.1f, 0.1f, false},
                          {third, third, false}, {0.0f, 0.0f, false},     {1.0f, 1.0f, false},
                          {-0.25f, 0.0f, true},  {1.5f, 1.0f, true},      {nan, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        // A new capture per case keeps the warnings of one value out of the count of the next.
        LogCapture log;
        audio.setMusicVolume(c.set);
        audio.setEffectsVolume(c.set);
        EXPECT_EQ(audio.musicVolume(), c.expected);
        EXPECT_EQ(audio.effectsVolume(), c.expected);
        // Two warnings, one from the music setter and one from the effects setter.
        EXPECT_EQ(log.count("volume", engine::LogLevel::Warning), c.warned ? 2 : 0);
    }
}

TEST(RecordingAudio, VolumesReadBackExactlyAndOutOfRangeIsClamped) {
    RecordingAudio audio;
    checkVolumesReadBack(audio);
}

TEST(SharedAudio, IsRecordingUntilInstalledAndNullReinstallsRecording) {
    // Drops whatever backend an earlier test may have installed.
    Audio::setShared(nullptr);
    auto* first = dynamic_cast<RecordingAudio*>(&Audio::shared());
    ASSERT_NE(first, nullptr);
    first->playEffect("se_touch.mp3");

    auto installed = std::make_unique<RecordingAudio>();
    // The address is taken before the move, which leaves the unique_ptr null.
    RecordingAudio* raw = installed.get();
    Audio::setShared(std::move(installed));
    EXPECT_EQ(&Audio::shared(), raw);

    Audio::setShared(nullptr);
    auto* fresh = dynamic_cast<RecordingAudio*>(&Audio::shared());
    ASSERT_NE(fresh, nullptr);
    // The empty call list shows that this is a new object. Comparing it with the first address
    // would prove nothing, since freed memory can be handed out again.
    EXPECT_TRUE(fresh->calls().empty());
}

// The mixer on SDL's dummy driver: real loading and state, output thrown away.
class MixerAudioDummy : public testing::Test {
protected:
    void SetUp() override {
        m_dir = makeTempDir("mixer_dummy");
        m_tone = writeToneWav(m_dir / "tone.wav", 0.25);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Set while the fixture is constructed and restored when it is destroyed, so it covers every
    // backend a test body creates and destroys.
    ScopedEnv m_driver{"SDL_AUDIODRIVER", "dummy"};
    fs::path m_dir;
    std::string m_tone;
};

TEST_F(MixerAudioDummy, VolumesReadBackExactlyNotAsMixerLevels) {
    std::unique_ptr<Audio> audio = engine::createMixerAudio();
    checkVolumesReadBack(*audio);
}

TEST_F(MixerAudioDummy, MissingAndBrokenFilesReturnZeroAreLoggedOnceAndStopNothingElse) {
    std::unique_ptr<Audio> audio = engine::createMixerAudio();
    audio->playMusic(m_tone, Loop::Forever);
    ASSERT_TRUE(audio->isMusicPlaying());

    // Installed after the music has started, so only the messages of the failing loads are
    // counted.
    LogCapture log;
    const std::string missing = "se_missing_for_mixer_test.mp3";
    audio->preloadEffect(missing);
    EXPECT_EQ(audio->playEffect(missing), 0);
    EXPECT_EQ(audio->playEffect(missing), 0);
    // One preload and two plays of the same name log one line: the failure is remembered per file,
    // so a sound asked for again and again does not flood the log.
    EXPECT_EQ(log.count(missing), 1);

    audio->preloadEffect(kTruncatedWav);
    EXPECT_EQ(audio->playEffect(kTruncatedWav), 0);
    EXPECT_EQ(audio->playEffect(kTruncatedWav, Loop::Forever), 0);
    // Counted before the same file is asked for as music below, which may log a line of its own.
    EXPECT_EQ(log.count("audio_wav_truncated_fmt_chunk.wav", engine::LogLevel::Error), 1);

    // Asking for a track that cannot play replaces the old one by silence, not by a crash.
    audio->playMusic(kTruncatedWav, Loop::Forever);
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->pauseMusic();
    audio->resumeMusic();
    EXPECT_FALSE(audio->isMusicPlaying());

    // After all these failures a good file still gets a channel.
    EXPECT_NE(audio->playEffect(m_tone), 0);
}

TEST_F(MixerAudioDummy, OnlyOneMixerOwnsTheDeviceAndASecondFallsBackToSilence) {
    std::unique_ptr<Audio> first = engine::createMixerAudio();
    // Starts after the first mixer exists, so the line counted below comes from the second.
    LogCapture log;
    std::unique_ptr<Audio> second = engine::createMixerAudio();
    EXPECT_NE(dynamic_cast<RecordingAudio*>(second.get()), nullptr);
    EXPECT_EQ(log.count("already owns the audio device"), 1);
    // Destroying the fallback must not close the device, which still belongs to the first mixer.
    second.reset();
    EXPECT_NE(first->playEffect(m_tone), 0);
}

TEST(MixerAudio, FallsBackToASilentBackendWhenNoDeviceOpens) {
    // SDL finds no driver of this name, so opening the device fails on any machine.
    ScopedEnv driver("SDL_AUDIODRIVER", "no_such_driver");
    LogCapture log;
    std::unique_ptr<Audio> audio = engine::createMixerAudio();
    auto* silent = dynamic_cast<RecordingAudio*>(audio.get());
    ASSERT_NE(silent, nullptr);
    EXPECT_EQ(log.count("continuing without sound", engine::LogLevel::Warning), 1);
    audio->playMusic("bgm_title.mp3", Loop::Forever);
    // The fallback still tracks music state, so code that asks whether music is playing gets the
    // same answer as with a device.
    EXPECT_TRUE(audio->isMusicPlaying());
    EXPECT_TRUE(silent->calls().empty()); // a long session must not grow a call list
}

// The mixer on SDL's disk driver, which writes the mixed output (44.1 kHz, signed 16-bit, stereo,
// as the mixer asks for) to a file in real time. Each check listens to a window of output that
// starts well after the moment of the change: the bytes mixed before it may still be in SDL's
// buffer or in the file's stdio buffer.
class MixerAudioDiskOutput : public testing::Test {
protected:
    static constexpr uintmax_t kBytesPerFrame = 4;
    static constexpr uintmax_t kMarginBytes = 8192 * kBytesPerFrame; // ~190 ms, several buffers
    static constexpr uintmax_t kWindowBytes = 4410 * kBytesPerFrame; // 100 ms
    // Peaks are on the 16-bit scale. The test tone reaches about 16383, so the wide gap between
    // the two limits leaves room for mixing and volume without confusing silence with sound.
    static constexpr int kSilentPeak = 16;
    static constexpr int kSoundingPeak = 2000;

    // The -1 defaults mean that nothing was measured. Such a result is neither silent nor
    // sounding, so a timed-out listen fails whichever check it was meant for.
    struct Peaks {
        int left = -1;
        int right = -1;
        bool silent() const { return left >= 0 && left < kSilentPeak && right < kSilentPeak; }
        bool sounding() const { return left > kSoundingPeak && right > kSoundingPeak; }
    };

    void SetUp() override {
        m_dir = makeTempDir("mixer_disk");
        m_output = m_dir / "output.raw";
        m_tone = writeToneWav(m_dir / "tone.wav", 0.25);
        // Both variables must be in place before createMixerAudio, because SDL reads them when it
        // opens the device. They are optionals since the output path is known only once the folder
        // exists.
        m_driver.emplace("SDL_AUDIODRIVER", "disk");
        m_file.emplace("SDL_DISKAUDIOFILE", m_output.string());
        LogCapture log;
        m_audio = engine::createMixerAudio();
        // A fatal failure here skips the test body, which would otherwise listen to a file nobody
        // writes; TearDown still runs.
        ASSERT_EQ(log.count("driver disk, 44100 Hz, 2 output channels"), 1) << "the disk driver did not open";
    }

    void TearDown() override {
        // The backend goes first, so that the device is closed while its output folder still
        // exists.
        m_audio.reset();
        m_file.reset();
        m_driver.reset();
        fs::remove_all(m_dir);
    }

    uintmax_t outputBytes() const {
        std::error_code error;
        uintmax_t size = fs::file_size(m_output, error);
        // The file may not exist yet. On error file_size returns the largest uintmax_t, which
        // would end the wait in listen at once, so 0 is returned instead.
        return error ? 0 : size;
    }

    // The peak level of each channel over a window of output mixed after this call.
    Peaks listen() const {
        // The margin is a whole number of frames, so adding it does not shift the left and right
        // samples against each other.
        const uintmax_t begin = outputBytes() + kMarginBytes;
        const uintmax_t end = begin + kWindowBytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (outputBytes() < end) {
            // Ends the wait if the driver stalls, so the test fails instead of hanging.
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the disk driver stopped writing at " << outputBytes() << " bytes";
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(m_output, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(begin));
        std::vector<char> bytes(kWindowBytes);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        Peaks peaks{0, 0};
        // Each 4-byte frame holds the left sample at i and the right one at i + 2.
        for (size_t i = 0; i + 3 < bytes.size(); i += kBytesPerFrame) {
            auto sample = [&](size_t at) {
                auto low = static_cast<uint8_t>(bytes[at]);
                auto high = static_cast<uint8_t>(bytes[at + 1]);
                // The bytes become a signed 16-bit value and are then widened to int before abs,
                // so -32768 gives 32768 without overflow.
                return std::abs(
                    static_cast<int>(static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)))));
            };
            peaks.left = std::max(peaks.left, sample(i));
            peaks.right = std::max(peaks.right, sample(i + 2));
        }
        return peaks;
    }

    std::optional<ScopedEnv> m_driver;
    std::optional<ScopedEnv> m_file;
    fs::path m_dir;
    fs::path m_output;
    std::string m_tone;
    std::unique_ptr<Audio> m_audio;
};

TEST_F(MixerAudioDiskOutput, EffectSoundsUntilStoppedAndAStaleIdStopsNothing) {
    EXPECT_TRUE(listen().silent());
    // Looped because margin and window together last about 286 ms, longer than the 250 ms tone:
    // played once, it would end before the window does.
    int first = m_audio->playEffect(m_tone, Loop::Forever);
    ASSERT_NE(first, 0);
    EXPECT_TRUE(listen().sounding());
    m_audio->stopEffect(first);
    EXPECT_TRUE(listen().silent());

    // The next sound takes the channel the first one had; the first id must not reach it.
    int second = m_audio->playEffect(m_tone, Loop::Forever);
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    m_audio->stopEffect(first);
    EXPECT_TRUE(listen().sounding());
    m_audio->stopAllEffects();
    EXPECT_TRUE(listen().silent());
}

TEST_F(MixerAudioDiskOutput, EffectsVolumeAppliesToPlayingSoundsAndGainScalesOne) {
    m_audio->playEffect(m_tone, Loop::Forever);
    // Set after the sound has started, so the silence shows that a volume change reaches channels
    // already playing.
    m_audio->setEffectsVolume(0.0f);
    EXPECT_TRUE(listen().silent());
    m_audio->setEffectsVolume(1.0f);
    EXPECT_TRUE(listen().sounding());
    m_audio->stopAllEffects();

    m_audio->playEffect(m_tone, Loop::Forever, 1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(listen().silent());
    m_audio->setEffectsVolume(0.5f); // gain 0 stays 0 whatever the effects volume
    EXPECT_TRUE(listen().silent());
}

TEST_F(MixerAudioDiskOutput, PanHardLeftSilencesTheRightAndTheNextSoundIsCentredAgain) {
    // Spans both plays below, so that the pitch message can be counted across them.
    LogCapture log;
    int id = m_audio->playEffect(m_tone, Loop::Forever, 2.0f, -1.0f);
    ASSERT_NE(id, 0);
    // Both channels come from one window. They are checked one by one because silent and sounding
    // each judge the two together.
    Peaks panned = listen();
    EXPECT_GT(panned.left, kSoundingPeak);
    EXPECT_LT(panned.right, kSilentPeak);
    EXPECT_EQ(log.count("cannot change pitch", engine::LogLevel::Debug), 1);

    m_audio->stopEffect(id);
    m_audio->playEffect(m_tone, Loop::Forever, 0.5f); // same channel, no pan
    EXPECT_TRUE(listen().sounding());
    EXPECT_EQ(log.count("cannot change pitch"), 1); // said once per backend
}

TEST_F(MixerAudioDiskOutput, MusicPausesResumesStopsAndKeepsPlayingAtVolumeZero) {
    m_audio->playMusic(m_tone, Loop::Forever);
    EXPECT_TRUE(listen().sounding());

    // Pausing silences the output but leaves isMusicPlaying true, just as in RecordingAudio; only
    // a stop or the end of the track makes it false.
    m_audio->pauseMusic();
    EXPECT_TRUE(listen().silent());
    EXPECT_TRUE(m_audio->isMusicPlaying());
    m_audio->resumeMusic();
    EXPECT_TRUE(listen().sounding());

    // Volume 0 must not halt the track: raising the volume has to bring it back without another
    // playMusic.
    m_audio->setMusicVolume(0.0f);
    EXPECT_TRUE(listen().silent());
    EXPECT_TRUE(m_audio->isMusicPlaying());
    m_audio->setMusicVolume(1.0f);
    EXPECT_TRUE(listen().sounding());

    m_audio->stopMusic();
    EXPECT_FALSE(m_audio->isMusicPlaying());
    EXPECT_TRUE(listen().silent());
}

TEST_F(MixerAudioDiskOutput, MusicPlayedOnceEndsByItself) {
    std::string shortTone = writeToneWav(m_dir / "short.wav", 0.2);
    m_audio->playMusic(shortTone, Loop::Once);
    EXPECT_TRUE(m_audio->isMusicPlaying());
    // The track ends in real time on the mixer's side, so the test polls. The deadline turns a
    // track that never ends into a failed check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (m_audio->isMusicPlaying() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(m_audio->isMusicPlaying());
    EXPECT_TRUE(listen().silent());
}
