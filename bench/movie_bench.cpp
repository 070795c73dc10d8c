// Movie playback on the off-screen renderer at 1280x720, measured in the same run: the frame while a movie
// plays next to the empty frame (one camera clearing the screen, drawn every frame), both paced at 60 Hz as
// the game runs them, and the time from asking for a movie to its first picture drawn, for the intro the
// build films (content/intro_large.mp4) and a 30-s clip this bench makes with the ffmpeg CLI. For comparison,
// what starting cost when the first picture and the whole sound were decoded on the spot. Goals: a playback
// frame at most 1.5 times the empty frame; a 30-s clip starts in under 20 ms.
//
//     movie_bench [--size WxH]   default 1280x720, where the intro is shown pixel for pixel; at other sizes
//                                the picture is scaled to the screen
//
// A frame here is the game's update, the drawing and the read-back of the picture (off-screen, a frame is
// finished only once its pixels are read). Times are wall clock; other programs on the machine show in
// them, so run it a few times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchPlatform.h"
#include "common/app/Platform.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/World.h"
#include "common/render/Camera.h"
#include "common/video/MovieDecoder.h"
#include "common/video/MoviePlayer.h"

namespace nf {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<Platform> gPlatform;
std::vector<std::uint8_t> gPixels;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory now, MB (Linux; 0 elsewhere).
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double kb = 0;
    while (status >> key)
        if (key == "VmRSS:" && status >> kb) return kb / 1024;
    return 0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, std::size_t(double(v.size()) * p))];
}

void DrawFrame(World& w) {
    // On the wall clock, as the game's live loop runs: the movie never waits for its decoding.
    static const auto start = Clock::now();
    w.time().realtime = std::chrono::duration<double>(Clock::now() - start).count() + 1e-3;
    w.Frame(1.0f / 60.0f);
    gPlatform->Render(w);
    int width = 0, height = 0;
    gPlatform->ReadPixels(gPixels, width, height);
}

World& MakeWorld(std::unique_ptr<World>& holder) {
    holder = std::make_unique<World>();
    World& w = *holder;
    w.setScreenSize(gPlatform->drawableSize());
    auto* cam = w.CreateObject("Main Camera")->AddComponent<Camera>();
    cam->transform().setPosition({0, 0, -10});
    return w;
}

const Texture* MovieTexture(World& w) {
    GameObject* screen = w.Find("Movie Screen");
    MovieScreen* s = screen ? screen->GetComponent<MovieScreen>() : nullptr;
    return s && !s->materials.empty() ? s->materials[0]->texture.get() : nullptr;
}

// `frames` frames at 60 Hz; the time each one takes, and (with `newPicture` and `samePicture`) the time
// of those that brought a new picture of the movie and of those that showed the last one again.
// `drawEveryFrame`: a camera of a world that stands still (the empty frame), kept drawn.
std::vector<double> PacedFrames(World& w, int frames, std::vector<double>* newPicture = nullptr,
                                std::vector<double>* samePicture = nullptr,
                                Camera* drawEveryFrame = nullptr) {
    std::vector<double> busy;
    auto next = Clock::now();
    for (int i = 0; i < frames; ++i) {
        next += std::chrono::microseconds(16667);
        if (drawEveryFrame) KeepDrawing(*drawEveryFrame);
        const Texture* before = MovieTexture(w);
        const std::uint64_t version = before ? before->version : 0;
        const auto start = Clock::now();
        DrawFrame(w);
        busy.push_back(Ms(Clock::now() - start));
        const Texture* after = MovieTexture(w);
        if (newPicture && after && after->version != version) newPicture->push_back(busy.back());
        if (samePicture && after && after->version == version) samePicture->push_back(busy.back());
        std::this_thread::sleep_until(next);
    }
    return busy;
}

// From Play to the first picture drawn, frames run back to back; the median of `runs`.
double TimeToFirstPicture(const std::string& file, int runs) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        std::unique_ptr<World> holder;
        World& w = MakeWorld(holder);
        DrawFrame(w);
        const auto start = Clock::now();
        MovieOperation op = MoviePlayer::Play(w, file, false);
        for (int f = 0; f < 600 && !op.isDone(); ++f) {
            DrawFrame(w);
            const Texture* tex = MovieTexture(w);
            if (tex && tex->version > 0) break;
        }
        t.push_back(Ms(Clock::now() - start));
        if (op.failed()) return -1;
    }
    return Median(t);
}

// What starting took when the movie was read on the spot: the file opened, its first picture and its
// whole sound decoded before the first frame.
double DecodedOnTheSpot(const std::string& file) {
    const auto start = Clock::now();
    MovieDecoder d;
    MovieFrame first;
    if (!d.Open(file, nullptr) || !d.NextFrame(first)) return -1;
    d.DecodeAudio(nullptr);
    return Ms(Clock::now() - start);
}

// A 30-s clip with sound like the intro's (1280x720 H.264 at 30 frames a second, AAC), made once.
std::string ThirtySecondClip() {
    const auto path = std::filesystem::temp_directory_path() / "netfold-movie-bench-30s.mp4";
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(path, ec); !ec && size > 0) return path.string();
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) return {};
    const std::string cmd =
        "ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100 -t 30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "
        "-ac 2 '" +
        path.string() + "'";
    return std::system(cmd.c_str()) == 0 ? path.string() : std::string();
}

void Measure(const char* label, const std::string& file, const std::vector<double>& empty) {
    std::printf("%s (%s):\n", label, file.c_str());
    const double before = DecodedOnTheSpot(file);
    const double first = TimeToFirstPicture(file, 5);
    if (first < 0) {
        std::printf("  the movie did not play\n");
        return;
    }
    std::unique_ptr<World> holder;
    World& w = MakeWorld(holder);
    MovieOperation op = MoviePlayer::Play(w, file, false);
    PacedFrames(w, 30);  // under way
    const Texture* tex = MovieTexture(w);
    const std::uint64_t shownBefore = tex ? tex->version : 0;
    std::vector<double> withPicture, samePicture;
    const double residentBefore = ResidentMegabytes();
    const std::vector<double> playing = PacedFrames(w, 300, &withPicture, &samePicture);
    const double resident = ResidentMegabytes();
    tex = MovieTexture(w);
    const std::uint64_t shown = tex ? tex->version - shownBefore : 0;
    const double e = Median(empty), p = Median(playing);
    std::printf(
        "  first picture drawn %.1f ms after Play (goal: under 20 ms); decoded on the spot it took "
        "%.1f ms\n",
        first, before);
    std::printf(
        "  playback frame median %.2f ms (90th percentile %.2f) vs empty %.2f ms: x%.2f (goal: at "
        "most x1.5)\n",
        p, Percentile(playing, 0.9), e, p / e);
    std::printf(
        "  pictures shown in 5 s of frames: %llu%s; the frames that brought one: median %.2f ms, "
        "those that showed the last one again: %.2f ms (the drawing of the picture alone)\n",
        static_cast<unsigned long long>(shown), op.isDone() ? " (the movie ended)" : "", Median(withPicture),
        Median(samePicture));
    std::printf("  resident while it plays: %.1f MB (%.1f MB when it had been playing for half a second)\n",
                resident, residentBefore);
}

}  // namespace
}  // namespace nf

int main(int argc, char** argv) {
    using namespace nf;
    log::SetMinimumLevel(log::Level::Warning);
    int width = 1280, height = 720;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &width, &height) == 2 &&
            width > 0 && height > 0) {
            ++i;
        } else {
            std::fprintf(stderr, "usage: movie_bench [--size WxH]   default 1280x720\n");
            return 2;
        }
    }
    gPlatform = OpenBenchPlatform("movie_bench", width, height);
    if (!gPlatform) return 1;
    std::string error;
    if (!MovieDecoder::LoadLibraries(&error)) {
        std::fprintf(stderr, "movie_bench: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> empty;
    {
        std::unique_ptr<World> holder;
        World& w = MakeWorld(holder);
        Camera* cam = w.FindObjectOfType<Camera>();
        PacedFrames(w, 30, nullptr, nullptr, cam);
        empty = PacedFrames(w, 300, nullptr, nullptr, cam);
    }
    double load[1] = {-1};
    getloadavg(load, 1);
    std::printf("movie playback at %dx%d off-screen, frames paced at 60 Hz (load average %.1f):\n", width,
                height, load[0]);
    const std::string intro = std::string(NETFOLD_CONTENT_DIR) + "/intro_large.mp4";
    if (std::filesystem::exists(intro))
        Measure("the intro", intro, empty);
    else
        std::printf("the intro: not filmed on this machine\n");
    const std::string clip = ThirtySecondClip();
    if (!clip.empty())
        Measure("a 30-s clip", clip, empty);
    else
        std::printf("a 30-s clip: no ffmpeg CLI to make one\n");
    gPlatform.reset();
    return 0;
}
