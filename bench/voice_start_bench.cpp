// How soon a host's line is heard once it is spoken, and what the lines cost in memory, with the lines
// decoded whole at load against streamed from their Ogg files (as the game plays them). For every shipped
// line: the load, the bytes kept while the scene lives, and for a streamed line the time from Play to the
// first sample on its way to the sound card (the stream's decoder opened and its first buffer decoded,
// which Play does before it returns; a line decoded whole has its samples ready). Prints medians and
// maxima beside a frame's budget.
//
//     voice_start_bench [--repeat N]     every line N times (default 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"
#include "common/core/Assets.h"
#include "common/core/Log.h"

namespace {

double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The frames a streamed voice queues at once when it starts on the sound card (OpenAlOutput's buffer).
constexpr std::size_t kFirstBufferFrames = 8192;

struct Figures {
    std::vector<double> loadMs, startMs;
    double bytes = 0;
    void Print(const char* what) {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        auto most = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        };
        std::printf(
            "  %-22s load %6.3f ms (max %6.3f)  Play to first sample %6.3f ms (max %6.3f)  kept %6.2f MB\n",
            what, median(loadMs), most(loadMs), median(startMs), most(startMs), bytes / (1024.0 * 1024.0));
    }
};

}  // namespace

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Error);
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: voice_start_bench [--repeat N]\n");
            return 2;
        }
    }
    std::vector<std::string> files;
    for (const std::string& folder : ContentFolders()) {
        std::error_code ec;
        const std::filesystem::path dir = std::filesystem::path(folder) / "voice";
        if (!std::filesystem::is_directory(dir, ec)) continue;
        for (auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".ogg") files.push_back(e.path().string());
    }
    if (files.empty()) {
        std::fprintf(stderr, "voice_start_bench: no voice lines built (content/voice/*.ogg)\n");
        return 1;
    }
    std::sort(files.begin(), files.end());

    Figures whole, streamed;
    std::vector<int16_t> buffer;
    for (int r = 0; r < repeat; ++r) {
        for (const std::string& file : files) {
            std::string error;
            double t0 = NowMs();
            auto decoded = AudioClip::LoadFile(file, &error);
            whole.loadMs.push_back(NowMs() - t0);
            if (!decoded) {
                std::fprintf(stderr, "voice_start_bench: %s\n", error.c_str());
                return 1;
            }
            whole.startMs.push_back(0);

            t0 = NowMs();
            auto clip = AudioClip::LoadStreamed(file, &error);
            streamed.loadMs.push_back(NowMs() - t0);
            if (!clip) {
                std::fprintf(stderr, "voice_start_bench: %s\n", error.c_str());
                return 1;
            }
            // What Play does for a streamed voice before it returns: a decoder of its own, the first buffer.
            t0 = NowMs();
            auto reader = clip->stream->Open(&error);
            buffer.resize(kFirstBufferFrames * std::size_t(clip->channels));
            const std::size_t got = reader ? reader->Read(buffer.data(), kFirstBufferFrames) : 0;
            streamed.startMs.push_back(NowMs() - t0);
            if (got == 0) {
                std::fprintf(stderr, "voice_start_bench: %s gave no sound (%s)\n", file.c_str(),
                             error.c_str());
                return 1;
            }
            if (r == 0) {
                whole.bytes += double(decoded->samples.size() * sizeof(int16_t));
                std::error_code ec;
                streamed.bytes += double(std::filesystem::file_size(file, ec));
            }
        }
    }
    std::printf("%zu voice lines, each %d times:\n", files.size(), repeat);
    whole.Print("decoded whole");
    streamed.Print("streamed");
    std::printf(
        "  a 60 Hz frame is 16.7 ms; a line heard within a frame of its host speaking starts at once\n");
    return 0;
}
