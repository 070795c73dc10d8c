// The "Voice Check" scene as shipped: the hosts take turns, then say the last line together. What is heard
// (captured from the null audio device, which follows game time) must start and stop where the line's
// clips and gaps say, and each host's mouth must move only while it speaks.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/audio/AudioTestHelpers.h"
#include "voice/VoiceTestSupport.h"

namespace nf {
namespace {

TEST(VoiceCheckSceneTest, WhatIsHeardAndTheMouthsFollowTheClips) {
    World w;
    test::LogCapture quiet;
    w.time().fixedStep = test::kStep;
    w.scenes().AddSearchFolder(std::string(NETFOLD_ASSET_DIR) + "/scenes");
    const std::string wav = (std::filesystem::temp_directory_path() /
                             ("netfold-voice-check-" + std::to_string(::getpid()) + ".wav"))
                                .string();
    AudioDevice& device = w.Service<AudioSystem>().device();
    ASSERT_TRUE(device.StartCapture(wav, nullptr, 1));
    ASSERT_TRUE(w.scenes().LoadSceneNow("Voice Check"));
    auto* line = w.Find("Conversation")->GetComponent<VoiceoverSequence>();
    ASSERT_EQ(line->clips.size(), 4u);
    for (auto& c : line->clips) ASSERT_TRUE(c && c->length() > 0.3f) << "the voice clips are built";
    AnimatedSprite* rivet = w.Find("Rivet/Mouth")->GetComponent<AnimatedSprite>();
    AnimatedSprite* sprocket = w.Find("Sprocket/Mouth")->GetComponent<AnimatedSprite>();

    // When each clip should play: the line starts with the scene's first frame.
    struct Span {
        double from, to;
    };
    std::vector<Span> clips;
    double t = test::kStep + line->startDelay;
    for (auto& c : line->clips) {
        clips.push_back({t, t + c->length()});
        t += c->length() + line->delay;
    }
    const double end = t + 1.0;

    // Who moves their mouth, frame by frame: Rivet, Sprocket, Rivet, then both.
    const bool rivetSpeaks[] = {true, false, true, true};
    const bool sprocketSpeaks[] = {false, true, false, true};
    std::vector<int> rivetOpen(4), sprocketOpen(4);
    int openInGaps = 0, openOutOfTurn = 0;
    while (w.time().time < end) {
        w.Frame(test::kStep);
        double now = w.time().time;
        int in = -1;
        for (int i = 0; i < 4; ++i)
            if (now > clips[std::size_t(i)].from + 0.05 && now < clips[std::size_t(i)].to - 0.05) in = i;
        bool inside = false;
        for (auto& s : clips) inside |= now >= s.from - 0.05 && now <= s.to + 0.05;
        if (in >= 0) {
            rivetOpen[std::size_t(in)] += rivet->frame() != 0;
            sprocketOpen[std::size_t(in)] += sprocket->frame() != 0;
            openOutOfTurn +=
                (!rivetSpeaks[in] && rivet->frame() != 0) + (!sprocketSpeaks[in] && sprocket->frame() != 0);
        } else if (!inside) {
            openInGaps += (rivet->frame() != 0) + (sprocket->frame() != 0);
        }
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rivetOpen[std::size_t(i)] > 10, rivetSpeaks[i]) << "Rivet talks in clip " << i;
        EXPECT_EQ(sprocketOpen[std::size_t(i)] > 10, sprocketSpeaks[i]) << "Sprocket talks in clip " << i;
    }
    EXPECT_EQ(openOutOfTurn, 0) << "a host that does not speak keeps its mouth closed";
    EXPECT_EQ(openInGaps, 0) << "mouths are closed between the clips";
    ASSERT_TRUE(device.StopCapture());

    // What was heard, in windows of 20 ms.
    std::string error;
    auto heard = AudioClip::LoadFile(wav, &error);
    ASSERT_TRUE(heard) << error;
    std::filesystem::remove(wav);
    const double window = 0.02;
    auto loudness = [&](double at) {
        auto first = std::size_t(at * heard->sampleRate);
        return test::Rms(*heard, -1, first, first + std::size_t(window * heard->sampleRate));
    };
    auto loudest = [&](double from, double to) {
        double m = 0;
        for (double x = from; x + window <= to; x += window) m = std::max(m, loudness(x));
        return m;
    };
    const double kSilent = 0.002, kSpeech = 0.05;
    EXPECT_LT(loudest(0, clips[0].from), kSilent) << "the start delay is quiet";
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE("clip " + std::to_string(i));
        EXPECT_GT(loudest(clips[i].from, clips[i].to), kSpeech) << "the clip is heard";
        double after = i + 1 < clips.size() ? clips[i + 1].from : end;
        EXPECT_LT(loudest(clips[i].to + window, after - window), kSilent) << "the gap after it is quiet";
    }
    EXPECT_NEAR(heard->length(), end, 0.05);
}

}  // namespace
}  // namespace nf
