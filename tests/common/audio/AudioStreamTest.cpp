/*
 * Checks that a sound decoded while it plays is heard just as it is when decoded whole first.
 * StreamedTone makes both forms of one sine, and the fixture plays each on a device moved on by
 * fixed Update steps, captures the output to a WAV file and reads it back for comparison by frame,
 * step size or loudness. The shipped level music goes through the same comparison, while other
 * tests cover streams and files that cannot be opened. The last test uses a real output device
 * instead, where positions move with the clock, so it polls for them rather than capturing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "TestSupport.h"
#include "common/audio/AudioDevice.h"
#include "common/audio/AudioTestHelpers.h"
#include "support/CaseName.h"

namespace nf {
namespace {

// A sound decoded as it plays, made here: a sine with a whole number of periods in the clip (so the loop
// joins without a jump), handed out `piece` frames at a time like a decoder hands out packets, and never
// more than `ready` frames ahead of what was asked before (a movie's sound still being decoded).
class PieceSource : public AudioStreamSource {
  public:
    PieceSource(std::vector<int16_t> samples, int channels, std::size_t piece)
        : samples_(std::move(samples)), channels_(channels), piece_(piece) {}
    // Callers may pass a null `error`, as DecodedWhole does, so the text is written only when
    // there is somewhere to put it. Open is const, which is why the count of readers is mutable; a
    // refused open is not counted.
    std::unique_ptr<AudioStream> Open(std::string* error) const override {
        if (broken) {
            if (error) *error = "the test stream is broken";
            return nullptr;
        }
        ++opened;
        return std::make_unique<Reader>(*this);
    }
    bool broken = false;
    mutable int opened = 0;

  private:
    // Holds a reference to its source and not a copy of the samples, so the source must outlive
    // each reader it hands out.
    struct Reader : AudioStream {
        explicit Reader(const PieceSource& s) : s(s) {}
        std::size_t Read(int16_t* out, std::size_t frames) override {
            const std::size_t total = s.samples_.size() / std::size_t(s.channels_);
            // `at`, `frames` and `piece_` count frames, while `samples_` holds interleaved values,
            // hence the factor of `channels_` below. A 1.5-s clip has 66150 frames: in pieces of
            // 997 that is 66 full reads and a last one of 348, after which the remainder is 0 and
            // so is the result.
            const std::size_t n = std::min({frames, s.piece_, total - at});
            std::copy_n(s.samples_.begin() + std::ptrdiff_t(at * s.channels_), n * s.channels_, out);
            at += n;
            return n;
        }
        bool ended() const override { return at * std::size_t(s.channels_) >= s.samples_.size(); }
        bool Rewind() override {
            at = 0;
            return true;
        }
        const PieceSource& s;
        std::size_t at = 0;
    };
    std::vector<int16_t> samples_;
    int channels_;
    std::size_t piece_;
};

struct Streamed {
    std::shared_ptr<AudioClip> clip;
    std::shared_ptr<AudioClip> whole;  // the same sound decoded whole
    std::shared_ptr<PieceSource> source;
};

Streamed StreamedTone(int channels, double seconds, std::size_t piece) {
    // 441 Hz at 44.1 kHz: 100 frames a period.
    auto whole = test::Tone(44100, channels, seconds, 441, 0.5);
    // The source gets its own copy of the samples, so `whole` stays complete for the comparison.
    auto source = std::make_shared<PieceSource>(whole->samples, channels, piece);
    auto clip = AudioClip::FromStream("tone", 44100, channels, whole->frameCount(), source);
    // The source is handed back too, so a test can break it after the clip is made or count how
    // often it was opened.
    return {clip, whole, source};
}

// The biggest jump from one frame to the next in a channel of a capture, between two frames.
int BiggestStep(const AudioClip& c, std::size_t from, std::size_t to) {
    int step = 0;
    // Starts at frame 1 at the earliest, as each frame is compared with the one before it. An
    // empty range gives 0.
    for (std::size_t f = std::max<std::size_t>(from, 1); f < std::min(to, c.frameCount()); ++f)
        for (int ch = 0; ch < c.channels; ++ch)
            step = std::max(step,
                            std::abs(c.samples[f * c.channels + ch] - c.samples[(f - 1) * c.channels + ch]));
    return step;
}

// The largest difference between two captures, frame by frame (one unit is one step of 16-bit sound).
int LargestDifference(const AudioClip& a, const AudioClip& b) {
    // A difference in length counts as well: one missing stereo frame is two samples, which
    // already exceeds the limit of 1 the tests allow.
    int worst = std::abs(int(a.samples.size()) - int(b.samples.size()));
    for (std::size_t i = 0; i < std::min(a.samples.size(), b.samples.size()); ++i)
        worst = std::max(worst, std::abs(a.samples[i] - b.samples[i]));
    return worst;
}

class StreamedVoice : public test::AudioFilesTest {
  protected:
    void SetUp() override {
        // The base makes the test's folder, which Path needs for the capture file.
        test::AudioFilesTest::SetUp();
        device = AudioDevice::Open(false);
    }
    void Run(double seconds) {
        for (int i = 0; i < int(std::lround(seconds * 60)); ++i) device->Update(1.0f / 60.0f);
    }
    // Records what the device puts out while `play` runs. Failures in here are EXPECTs because an
    // ASSERT cannot return from a function with a result; the clip may therefore be null, and
    // callers must check it before use.
    std::shared_ptr<AudioClip> Capture(const std::function<void()>& play) {
        const std::string path = Path("capture.wav");
        std::string error;
        EXPECT_TRUE(device->StartCapture(path, &error)) << error;
        play();
        EXPECT_TRUE(device->StopCapture());
        auto clip = AudioClip::LoadFile(path, &error);
        EXPECT_TRUE(clip) << error;
        return clip;
    }
    // `clip` played round and round for `seconds`, on a device of its own.
    std::shared_ptr<AudioClip> CaptureLooping(const std::shared_ptr<AudioClip>& clip, double seconds) {
        // A new device leaves behind any voice of the previous one, so the capture holds this clip
        // alone and starts with its first frame.
        device = AudioDevice::Open(false);
        return Capture([&] {
            device->Play(clip, 1.0f, true);
            Run(seconds);
        });
    }
    // Declared before the device, so it is destroyed after it.
    test::LogCapture log;
    std::unique_ptr<AudioDevice> device;
};

struct LoopCase {
    const char* name;
    int channels;
    std::size_t piece;  // frames the reader hands out at a time
};

class StreamedLoop : public StreamedVoice, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(StreamedLoop, IsHeardSampleForSampleAcrossTheLoopPoint) {
    const LoopCase& c = GetParam();
    Streamed s = StreamedTone(c.channels, 1.5, c.piece);
    VoiceId voice;
    auto streamed = Capture([&] {
        voice = device->Play(s.clip, 1.0f, true);
        Run(4.0);  // two and a half passes
        EXPECT_TRUE(device->IsPlaying(voice));
        // 4 s less two full passes of 1.5 s leaves 1.0 s into the third.
        EXPECT_NEAR(device->Position(voice), 1.0, 0.02) << "4 s into a looping 1.5-s clip";
    });
    auto whole = CaptureLooping(s.whole, 4.0);
    ASSERT_TRUE(streamed && whole);
    // 240 updates of 1/60 s make 735 frames each, 176400 in all; two frames are allowed for
    // rounding.
    ASSERT_GE(streamed->frameCount(), std::size_t(4 * 44100) - 2);
    EXPECT_LE(LargestDifference(*streamed, *whole), 1) << "no gap, no repeat, no jump";
    // The first frame of the second pass. The 50 frames on either side span one period of the
    // tone, and the rest of the first pass shows how steep the sine gets by itself, about 1029
    // units a frame at half amplitude.
    const std::size_t seam = s.whole->frameCount();
    EXPECT_LE(BiggestStep(*streamed, seam - 50, seam + 50), BiggestStep(*streamed, 100, seam - 100) + 1)
        << "no click where the loop starts again";
    EXPECT_EQ(s.source->opened, 1) << "one reader per voice, rewound at each loop";
}

// A piece of 1 << 20 frames is longer than the whole clip, so only the device's request and the
// clip's end limit a read. 997 does not divide the clip's length, so a short read comes before
// each rewind.
INSTANTIATE_TEST_SUITE_P(Streams, StreamedLoop,
                         ::testing::Values(LoopCase{"MonoInBigPieces", 1, 1 << 20},
                                           LoopCase{"StereoInBigPieces", 2, 1 << 20},
                                           LoopCase{"StereoInOddSmallPieces", 2, 997}),
                         test::CaseName());

TEST_F(StreamedVoice, PausesFadesAndEndsLikeAClipDecodedWhole) {
    Streamed s = StreamedTone(2, 1.0, 4096);
    VoiceId voice;
    auto capture = Capture([&] {
        voice = device->Play(s.clip, 1.0f, false);
        Run(0.25);
        device->Pause(voice);
        EXPECT_FALSE(device->IsPlaying(voice));
        const float held = device->Position(voice);
        Run(0.25);
        EXPECT_EQ(device->Position(voice), held);
        device->Resume(voice);
        device->SetVolume(voice, 0.5f);
        Run(0.25);
        EXPECT_TRUE(device->IsPlaying(voice));
        Run(1.0);  // past its end
        EXPECT_FALSE(device->IsPlaying(voice));
        EXPECT_EQ(device->VoicesOf("tone"), 0) << "the voice is gone with its stream";
    });
    ASSERT_TRUE(capture);
    // Capture time runs on through the pause: playing to 0.25 s, paused to 0.5, half volume from
    // there. The second of sound is thus over at 1.25 s. The windows keep about 0.02 s away from
    // each change.
    const auto at = [](double seconds) { return std::size_t(seconds * 44100); };
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, and half the volume halves that
    // to 0.177.
    EXPECT_NEAR(test::Rms(*capture, -1, at(0.02), at(0.23)), 0.354, 0.01) << "playing";
    EXPECT_EQ(test::Rms(*capture, -1, at(0.27), at(0.48)), 0.0) << "paused";
    EXPECT_NEAR(test::Rms(*capture, -1, at(0.52), at(0.73)), 0.177, 0.01) << "at half volume";
    EXPECT_EQ(test::Rms(*capture, -1, at(1.27)), 0.0) << "over after its one pass";
}

TEST_F(StreamedVoice, AStreamThatCannotBeReadIsLoggedAndNotPlayed) {
    Streamed s = StreamedTone(1, 1.0, 4096);
    // Set once the clip exists, so the failure comes when Play opens the stream, and Play must
    // return no voice.
    s.source->broken = true;
    EXPECT_FALSE(device->Play(s.clip, 1.0f, true));
    EXPECT_TRUE(log.Contains("\"tone\" cannot be played: the test stream is broken"));
    Run(0.5);
}

TEST_F(StreamedVoice, AStreamedFileMustBeAnOggVorbisFileThatCanBeRead) {
    struct Case {
        const char* name;
        bool written;
        std::string bytes;
        const char* why;
    };
    // Each file is named .ogg, so the WAV case can be told only by its contents.
    const Case cases[] = {
        {"missing", false, "", "cannot open file"},
        {"empty", true, "", "file is empty"},
        {"wav", true, "RIFF....WAVEfmt ", "not an Ogg Vorbis file"},
        {"broken_ogg", true, "OggS this is not the rest of a Vorbis file", "Ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(std::string(c.name) + ".ogg");
        if (c.written) test::WriteBytes(path, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
        std::string error;
        EXPECT_EQ(AudioClip::LoadStreamed(path, &error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// The shipped level music, streamed as the game plays it, against the same file decoded whole.
TEST_F(StreamedVoice, TheLevelMusicStreamsAsItDecodesWholeAndLoopsWithoutAClick) {
    const std::string file = std::string(NETFOLD_CONTENT_DIR) + "/music/level.ogg";
    std::string error;
    auto streamed = AudioClip::LoadStreamed(file, &error);
    // Only a file that cannot be opened skips the test; music that is there but does not load
    // fails it.
    if (!streamed && error.find("cannot open file") != std::string::npos) GTEST_SKIP() << "no music built";
    ASSERT_TRUE(streamed) << error;
    auto whole = AudioClip::LoadFile(file, &error);
    ASSERT_TRUE(whole) << error;
    EXPECT_TRUE(streamed->isStreamed());
    EXPECT_TRUE(streamed->samples.empty()) << "nothing decoded at load";
    EXPECT_EQ(streamed->frameCount(), whole->frameCount());
    // The seam below is a frame number of the clip used as one of the capture, which holds only if
    // both have the same rate.
    ASSERT_EQ(whole->sampleRate, AudioDevice::kCaptureRate);

    const double seconds = whole->length() + 2.0;  // over the loop point
    auto heard = CaptureLooping(streamed, seconds);
    auto decoded = CaptureLooping(whole, seconds);
    ASSERT_TRUE(heard && decoded);
    EXPECT_LE(LargestDifference(*heard, *decoded), 1) << "streaming changes nothing that is heard";
    const std::size_t seam = whole->frameCount();
    EXPECT_LE(BiggestStep(*heard, seam - 200, seam + 200), BiggestStep(*heard, 0, seam - 200))
        << "the loop point is no louder a step than the music itself";
}

// The sound card's side (OpenAL Soft's silent output where there is no other): a streamed voice keeps
// its queue full, reports where the card is, loops and pauses. Positions here follow the wall clock.
TEST(StreamedSoundCard, AStreamedVoiceLoopsAndPausesOnTheCard) {
    const char* forced = std::getenv("NETFOLD_AUDIO");
    if (forced && std::string(forced) == "null") GTEST_SKIP() << "NETFOLD_AUDIO=null";
    // The final 0 keeps a driver already chosen in the environment. It has to be set before the
    // device is opened.
    setenv("ALSOFT_DRIVERS", "null", 0);
    test::LogCapture log;
    auto device = AudioDevice::Open(true);
    if (device->isNull()) GTEST_SKIP() << "no OpenAL device";
    // Polls for about 3 s at 10 ms a round, updating the device each time, and tests the condition
    // once more at the end.
    auto waitFor = [&](auto condition) {
        for (int i = 0; i < 300 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            device->Update(0.01f);
        }
        return condition();
    };
    Streamed s = StreamedTone(2, 0.5, 4096);
    VoiceId voice = device->Play(s.clip, 1.0f, true);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(device->IsPlaying(voice));
    EXPECT_TRUE(waitFor([&] { return device->Position(voice) > 0.3f; }));
    // Having been past 0.3 s, the position can fall below 0.2 s only by starting over.
    EXPECT_TRUE(waitFor([&] { return device->Position(voice) < 0.2f; })) << "round again after 0.5 s";
    EXPECT_TRUE(device->IsPlaying(voice));

    device->Pause(voice);
    const float held = device->Position(voice);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    device->Update(0.06f);
    EXPECT_TRUE(device->IsPaused(voice));
    EXPECT_EQ(device->Position(voice), held);
    device->Resume(voice);
    // The difference is taken without its sign because the voice may loop meanwhile: held at 0.49
    // s, it may next be seen at 0.01 s.
    EXPECT_TRUE(waitFor([&] { return std::abs(device->Position(voice) - held) > 0.02f; }));

    device->SetLoop(voice, false);
    EXPECT_TRUE(waitFor([&] { return !device->IsPlaying(voice); })) << "ends once it stops looping";
    EXPECT_EQ(device->VoicesOf("tone"), 0);
}

}  // namespace
}  // namespace nf
