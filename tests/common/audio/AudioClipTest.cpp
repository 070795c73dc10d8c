#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string_view>

#include "common/audio/AudioClip.h"
#include "common/audio/AudioTestHelpers.h"
#include "common/audio/ClipDecoders.h"

namespace nf {
namespace {

using test::AudioFilesTest;
using test::WavBytes;
using test::WavLayout;

std::vector<std::uint8_t> FloatBytes(const std::vector<float>& values) {
    std::vector<std::uint8_t> out;
    for (float v : values) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        test::PutLe(out, bits, 4);
    }
    return out;
}

struct WavCase {
    const char* label;
    WavLayout layout;
    std::vector<std::uint8_t> data;
    std::vector<int16_t> expected;
};

using AudioClipWav = AudioFilesTest;

TEST_F(AudioClipWav, DecodesEveryEncodingTheToolsWrite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An odd-sized chunk before the data checks that chunks are skipped with their pad byte.
    std::vector<std::uint8_t> listChunk = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const WavCase cases[] = {
        {"pcm16_mono", {}, test::Pcm16Bytes({0, 32767, -32768, 1000}), {0, 32767, -32768, 1000}},
        {"pcm16_stereo",
         {.channels = 2, .rate = 22050},
         test::Pcm16Bytes({1, -1, 300, -300}),
         {1, -1, 300, -300}},
        {"pcm8", {.bits = 8}, {128, 255, 0, 192}, {0, 32512, -32768, 16384}},
        {"float32",
         {.tag = 3, .bits = 32},
         FloatBytes({0.0f, 1.0f, -1.0f, 0.5f, 2.0f, nan}),
         {0, 32767, -32767, 16384, 32767, 0}},
        {"extensible_pcm16_with_list_chunk",
         {.channels = 2, .extensible = true, .extraChunk = listChunk},
         test::Pcm16Bytes({5, 6, 7, 8}),
         {5, 6, 7, 8}},
        {"partial_last_frame_dropped", {.channels = 2}, test::Pcm16Bytes({1, 2, 3}), {1, 2}},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = Path(std::string(c.label) + ".wav");
        test::WriteBytes(path, WavBytes(c.layout, c.data));
        std::string error;
        auto clip = AudioClip::LoadFile(path, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, c.label);
        EXPECT_EQ(clip->channels, c.layout.channels);
        EXPECT_EQ(clip->sampleRate, int(c.layout.rate));
        EXPECT_EQ(clip->samples, c.expected);
        EXPECT_FLOAT_EQ(clip->length(), float(c.expected.size() / c.layout.channels) / float(c.layout.rate));
    }
}

struct BadFile {
    const char* label;
    bool create;  // false: the file does not exist
    std::vector<std::uint8_t> bytes;
    const char* problem;  // part of the error
};

TEST_F(AudioClipWav, BadFilesGiveAnErrorNamingTheFile) {
    auto good = WavBytes({}, test::Pcm16Bytes({1, 2, 3, 4}));
    std::vector<std::uint8_t> cutHeader(good.begin(), good.begin() + 20);
    std::vector<std::uint8_t> garbageOgg = {'O', 'g', 'g', 'S'};
    for (int i = 0; i < 200; ++i) garbageOgg.push_back(std::uint8_t(i * 37));
    const BadFile cases[] = {
        {"missing", false, {}, "cannot open file"},
        {"empty", true, {}, "empty"},
        {"garbage",
         true,
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         "not an Ogg Vorbis or WAV"},
        {"riff_only", true, {'R', 'I', 'F', 'F'}, "truncated WAV header"},
        {"truncated_header", true, cutHeader, "truncated WAV header"},
        {"not_wave", true, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, "not WAVE"},
        {"truncated_data", true, WavBytes({.declaredData = 1000}, test::Pcm16Bytes({1, 2})),
         "truncated WAV data"},
        {"no_samples", true, WavBytes({}, {}), "no sound"},
        {"pcm24", true, WavBytes({.bits = 24}, {1, 2, 3}), "unsupported WAV encoding"},
        {"six_channels", true, WavBytes({.channels = 6}, test::Pcm16Bytes({1, 2, 3, 4, 5, 6})), "6 channels"},
        {"zero_rate", true, WavBytes({.rate = 0}, test::Pcm16Bytes({1})), "sample rate"},
        {"bad_ogg", true, garbageOgg, "Ogg"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.label);
        std::string path = Path(std::string(c.label) + ".wav");
        if (c.create) test::WriteBytes(path, c.bytes);
        std::string error;
        EXPECT_EQ(AudioClip::LoadFile(path, &error), nullptr);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
    }
    // A folder is not a sound either.
    std::string error;
    EXPECT_EQ(AudioClip::LoadFile(dir_.string(), &error), nullptr);
    EXPECT_NE(error.find(dir_.string()), std::string::npos) << error;
    // The error text is optional.
    EXPECT_EQ(AudioClip::LoadFile(Path("missing.ogg"), nullptr), nullptr);
}

TEST(AudioClipSamples, FromSamplesRefusesWhatCannotPlay) {
    EXPECT_EQ(AudioClip::FromSamples("x", 0, 1, {1, 2}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", 8000, 3, {1, 2, 3}), nullptr);
    EXPECT_EQ(AudioClip::FromSamples("x", 8000, 2, {1}), nullptr);
    auto clip = AudioClip::FromSamples("x", 8000, 2, {1, 2, 3});
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frameCount(), 1u);
    EXPECT_FLOAT_EQ(clip->length(), 1.0f / 8000);
}

// Ogg Vorbis files made by an encoder on this machine (the content tools use the same ones).
class AudioClipOgg : public AudioFilesTest {
  protected:
    // Writes a 440 Hz tone; false when no encoder is installed.
    bool MakeTone(const std::string& path, int rate, int channels, double seconds) {
        std::string r = std::to_string(rate), c = std::to_string(channels), s = std::to_string(seconds);
        std::string sox =
            "sox -q -n -r " + r + " -c " + c + " '" + path + "' synth " + s + " sine 440 vol 0.5";
        // ffmpeg's sine is at 1/8 scale, and its own upmix would lower each side.
        std::string filter = channels == 2 ? "volume=4,pan=stereo|c0=c0|c1=c0" : "volume=4";
        std::string ffmpeg = "ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=" + r +
                             ":duration=" + s + "' -af '" + filter + "' -c:a libvorbis '" + path + "'";
        if (std::system(("command -v sox >/dev/null 2>&1 && " + sox + " 2>/dev/null").c_str()) == 0)
            return true;
        return std::system(("command -v ffmpeg >/dev/null 2>&1 && " + ffmpeg + " 2>/dev/null").c_str()) == 0;
    }
};

TEST_F(AudioClipOgg, DecodesMonoAndStereo) {
    const struct {
        int rate, channels;
        double seconds;
    } cases[] = {{22050, 1, 0.5}, {44100, 2, 1.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.rate);
        std::string path = Path("tone" + std::to_string(c.channels) + ".ogg");
        if (!MakeTone(path, c.rate, c.channels, c.seconds))
            GTEST_SKIP() << "neither sox nor ffmpeg can write Ogg";
        std::string error;
        auto clip = AudioClip::LoadFile(path, &error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name, "tone" + std::to_string(c.channels));
        EXPECT_EQ(clip->sampleRate, c.rate);
        EXPECT_EQ(clip->channels, c.channels);
        EXPECT_NEAR(clip->length(), c.seconds, 0.01);
        // A sine at half scale has an RMS of 0.35; the codec keeps it close.
        EXPECT_NEAR(test::Rms(*clip), 0.354, 0.03);
    }
}

TEST_F(AudioClipOgg, CutOffFileKeepsWhatIsThereOrIsRefused) {
    std::string path = Path("music.ogg");
    if (!MakeTone(path, 22050, 1, 10.0)) GTEST_SKIP() << "neither sox nor ffmpeg can write Ogg";
    auto whole = test::ReadBytes(path);
    // The third page is the first with sound; the two before it hold the headers.
    std::size_t firstSound = 0;
    for (int page = 0; page < 3; ++page) {
        std::string_view text(reinterpret_cast<const char*>(whole.data()), whole.size());
        firstSound = text.find("OggS", page == 0 ? 0 : firstSound + 1);
        ASSERT_NE(firstSound, std::string::npos);
    }
    for (std::size_t keep : {std::size_t(40), std::size_t(100), firstSound}) {
        SCOPED_TRACE(keep);
        std::vector<std::uint8_t> head(whole.begin(), whole.begin() + std::ptrdiff_t(keep));
        std::string error;
        EXPECT_EQ(AudioClip::Decode("voice/Rivet_OneStar.ogg", head, &error), nullptr);
        EXPECT_NE(error.find("voice/Rivet_OneStar.ogg"), std::string::npos) << error;
    }
    std::vector<std::uint8_t> most(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 3 / 4));
    std::string error;
    auto clip = AudioClip::Decode("music/title.ogg", most, &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "title");
    EXPECT_GT(clip->length(), 6.0f);
    EXPECT_LT(clip->length(), 9.0f);
}

TEST_F(AudioClipOgg, ACommentHeaderClaimingMoreThanItHoldsIsRefused) {
    std::string path = Path("tagged.ogg");
    if (!MakeTone(path, 22050, 1, 0.5)) GTEST_SKIP() << "neither sox nor ffmpeg can write Ogg";
    const auto whole = test::ReadBytes(path);
    std::string_view text(reinterpret_cast<const char*>(whole.data()), whole.size());
    const std::size_t comment = text.find("\x03vorbis");
    ASSERT_NE(comment, std::string::npos);
    // The vendor text's length, then the number of comments: each claims far more than the packet holds.
    for (std::size_t field : {comment + 7, comment + 11 + std::size_t(whole[comment + 7])}) {
        SCOPED_TRACE(field);
        auto bad = whole;
        bad[field] = 0xf0;
        bad[field + 1] = bad[field + 2] = 0xff;
        bad[field + 3] = 0x7f;
        std::string error;
        EXPECT_EQ(AudioClip::Decode("voice/Rivet_OneStar.ogg", bad, &error), nullptr);
        EXPECT_NE(error.find("comment header"), std::string::npos) << error;
    }
}

// The first `count` packets of an Ogg file, and where the page that ends the last of them ends.
std::vector<std::vector<std::uint8_t>> HeaderPackets(const std::vector<std::uint8_t>& file, std::size_t count,
                                                     std::size_t& end) {
    std::vector<std::vector<std::uint8_t>> packets(1);
    std::size_t page = 0;
    while (page + 27 <= file.size() && packets.size() <= count) {
        const std::size_t segments = file[page + 26];
        std::size_t body = page + 27 + segments;
        for (std::size_t s = 0; s < segments; ++s) {
            const std::size_t length = file[page + 27 + s];
            packets.back().insert(packets.back().end(), file.begin() + std::ptrdiff_t(body),
                                  file.begin() + std::ptrdiff_t(body + length));
            body += length;
            if (length < 255) packets.emplace_back();
        }
        page = body;
    }
    end = page;
    packets.resize(count);
    return packets;
}

// Appends Ogg pages holding one whole packet: as many pages as its lacing needs, each after the first
// marked as continuing it. The decoder reads header pages without checking their checksums.
void AppendPacketPages(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& packet,
                       std::uint32_t& sequence) {
    std::vector<std::uint8_t> lacing(packet.size() / 255, 255);
    lacing.push_back(std::uint8_t(packet.size() % 255));
    std::size_t laced = 0, at = 0;
    while (laced < lacing.size()) {
        const std::size_t n = std::min<std::size_t>(255, lacing.size() - laced);
        for (char c : std::string_view("OggS")) out.push_back(std::uint8_t(c));
        out.push_back(0);
        out.push_back(laced == 0 ? 0 : 1);             // continues the packet of the page before
        for (int b = 0; b < 8; ++b) out.push_back(0);  // granule position
        test::PutLe(out, 0x4e46, 4);                   // stream serial number
        test::PutLe(out, sequence++, 4);
        test::PutLe(out, 0, 4);  // checksum
        out.push_back(std::uint8_t(n));
        std::size_t bytes = 0;
        for (std::size_t k = 0; k < n; ++k) {
            out.push_back(lacing[laced + k]);
            bytes += lacing[laced + k];
        }
        out.insert(out.end(), packet.begin() + std::ptrdiff_t(at),
                   packet.begin() + std::ptrdiff_t(at + bytes));
        at += bytes;
        laced += n;
    }
}

// A clip whose header pages the decoder would read differently from the check before it, or whose
// comments it could not hold, is refused before the decoder sees it (found by fuzzing: the decoder
// read a list it had failed to make). The same clip rebuilt with its own comments still plays.
TEST_F(AudioClipOgg, HeaderPagesTheDecoderCouldNotReadSafelyAreRefused) {
    std::string path = Path("tone.ogg");
    if (!MakeTone(path, 22050, 1, 0.5)) GTEST_SKIP() << "neither sox nor ffmpeg can write Ogg";
    const auto whole = test::ReadBytes(path);
    std::size_t audio = 0;
    const auto packets = HeaderPackets(whole, 3, audio);
    ASSERT_EQ(packets[1][0], 3) << "the second packet holds the comments";
    const std::size_t secondPage = std::size_t(27 + whole[26] + whole[27]);
    // The clip rebuilt from its first page, a comment packet of our own, its setup packet and its sound.
    auto rebuild = [&](const std::vector<std::uint8_t>& comments) {
        std::vector<std::uint8_t> out(whole.begin(), whole.begin() + std::ptrdiff_t(secondPage));
        std::uint32_t sequence = 1;
        AppendPacketPages(out, comments, sequence);
        AppendPacketPages(out, packets[2], sequence);
        out.insert(out.end(), whole.begin() + std::ptrdiff_t(audio), whole.end());
        return out;
    };
    // Comments enough that their list alone (8 bytes each) is larger than the decoder's memory.
    std::vector<std::uint8_t> manyComments(packets[1].begin(), packets[1].begin() + 7);
    test::PutLe(manyComments, 0, 4);  // no vendor text
    const std::uint32_t count = std::uint32_t(audio_detail::kOggDecoderMemoryLimit / 8 + 1);
    test::PutLe(manyComments, count, 4);
    manyComments.resize(manyComments.size() + 4 * std::size_t(count), 0);  // each comment empty
    manyComments.push_back(1);                                             // framing bit
    // A page without segments between the first page and the comments.
    auto emptyPage = whole;
    std::vector<std::uint8_t> header(whole.begin() + std::ptrdiff_t(secondPage),
                                     whole.begin() + std::ptrdiff_t(secondPage + 27));
    header[26] = 0;
    emptyPage.insert(emptyPage.begin() + std::ptrdiff_t(secondPage), header.begin(), header.end());

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;  // null: plays
    } cases[] = {
        {"rebuilt with its own comments", rebuild(packets[1]), nullptr},
        {"more comments than the decoder can list", rebuild(manyComments),
         "comment header needs more decoder memory"},
        {"a header page without segments", emptyPage, "header page without segments"},
    };
    std::string error;
    auto original = AudioClip::Decode("sfx/tap.ogg", whole, &error);
    ASSERT_TRUE(original) << error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        error.clear();
        auto clip = AudioClip::Decode("sfx/tap.ogg", c.bytes, &error);
        if (!c.error) {
            ASSERT_TRUE(clip) << error;
            EXPECT_TRUE(clip->samples == original->samples);
            continue;
        }
        EXPECT_EQ(clip, nullptr);
        EXPECT_NE(error.find("sfx/tap.ogg"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The decoder believes the sizes in a clip's setup header. A damaged one (found by fuzzing: codebooks
// claiming 16 million entries each) made it take gigabytes; its memory now has a budget.
TEST_F(AudioClipOgg, ASetupHeaderAskingForTooMuchMemoryIsRefused) {
    std::string path = Path("tone.ogg");
    if (!MakeTone(path, 22050, 1, 0.5)) GTEST_SKIP() << "neither sox nor ffmpeg can write Ogg";
    const auto whole = test::ReadBytes(path);
    std::string_view text(reinterpret_cast<const char*>(whole.data()), whole.size());
    // The setup packet: its tag, the number of codebooks, then the first codebook's sync pattern,
    // dimensions (two bytes) and number of entries (three bytes).
    const std::size_t setup = text.find("\x05vorbis");
    ASSERT_NE(setup, std::string::npos);
    ASSERT_EQ(text.substr(setup + 8, 3), "BCV");
    const std::size_t entries = setup + 13;

    const struct {
        const char* name;
        std::uint32_t entries;  // 0: the clip as it is
        std::size_t budget;
        const char* error;
    } cases[] = {
        {"sixteen million entries", 0xffffff, audio_detail::kOggDecoderMemoryLimit,
         "setup header asks for more than 4096 KB"},
        // Within the budget, the decoder finds the header too short for its entries.
        {"a million entries", 0x100000, audio_detail::kOggDecoderMemoryLimit, "invalid setup header"},
        {"a sound clip and too small a budget", 0, 64 * 1024, "setup header asks for more than 64 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = whole;
        if (c.entries != 0)
            for (int b = 0; b < 3; ++b) bytes[entries + std::size_t(b)] = std::uint8_t(c.entries >> (8 * b));
        AudioClip clip;
        std::string what;
        EXPECT_FALSE(audio_detail::DecodeOgg(bytes.data(), bytes.size(), clip, what, c.budget));
        EXPECT_NE(what.find(c.error), std::string::npos) << what;
        EXPECT_TRUE(clip.samples.empty());
    }
    // Through the game's loader the log line names the clip.
    auto bytes = whole;
    for (int b = 0; b < 3; ++b) bytes[entries + std::size_t(b)] = 0xff;
    std::string error;
    EXPECT_EQ(AudioClip::Decode("voice/Rivet_OneStar.ogg", bytes, &error), nullptr);
    EXPECT_NE(error.find("voice/Rivet_OneStar.ogg"), std::string::npos) << error;
    EXPECT_NE(error.find("decoder memory"), std::string::npos) << error;
}

// Every clip the game ships (voices, music, sounds) decodes with room to spare inside the budget, to
// exactly the samples the decoder gives with no budget at all.
TEST(OggDecoderBudget, ShippedClipsDecodeWellInsideIt) {
    namespace fs = std::filesystem;
    std::map<std::string, int> clipsPerFolder;
    for (const auto& entry : fs::recursive_directory_iterator(NETFOLD_CONTENT_DIR)) {
        if (entry.path().extension() != ".ogg") continue;
        SCOPED_TRACE(entry.path().string());
        const auto bytes = test::ReadBytes(entry.path().string());
        AudioClip bounded, free;
        std::string what;
        ASSERT_TRUE(audio_detail::DecodeOgg(bytes.data(), bytes.size(), bounded, what,
                                            audio_detail::kOggDecoderMemoryLimit / 8))
            << what;
        ASSERT_TRUE(audio_detail::DecodeOgg(bytes.data(), bytes.size(), free, what,
                                            std::numeric_limits<std::size_t>::max()))
            << what;
        EXPECT_EQ(bounded.sampleRate, free.sampleRate);
        EXPECT_EQ(bounded.channels, free.channels);
        EXPECT_GT(bounded.frameCount(), 0u);
        EXPECT_TRUE(bounded.samples == free.samples);
        ++clipsPerFolder[entry.path().parent_path().filename().string()];
    }
    for (const char* folder : {"voice", "music", "sfx"}) EXPECT_GT(clipsPerFolder[folder], 0) << folder;
}

}  // namespace
}  // namespace nf
