// A movie decoded on a thread of its own, ahead of the frame that shows it: a few pictures and a second
// and a half of sound wait ready, so the main thread only swaps pictures in and the sound card only takes
// what is there. The sound comes as a streamed clip that any voice can play.
//
// In a run on a fixed time step (tests, filming, scripted play) the game clock can outrun the wall clock:
// there the reader waits for the picture (and the sound) that is due, so every run shows the same frames.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/audio/AudioClip.h"
#include "common/video/MovieDecoder.h"

namespace nf {

class MovieReader {
  public:
    static constexpr int kPicturesAhead = 4;
    // Fewer pictures wait when they are big (a movie decoded at a tablet's size), never fewer than two.
    static constexpr std::size_t kPictureBytesAhead = 16u << 20;
    static constexpr double kSoundAhead = 1.5;  // seconds

    // The size to decode pictures at, from the movie's own size and display aspect; {0, 0}: its own.
    using PictureSizing = std::function<std::pair<int, int>(int width, int height, float aspect)>;

    MovieReader();
    ~MovieReader();  // stops the thread (a voice still playing the sound hears it end)
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    // Opens the file and starts decoding; quick, the pictures follow on the thread, at the size `sizing`
    // gives (their own without it). False, with the error naming the file, when it cannot be read or has
    // no video.
    bool Open(const std::string& path, std::string* error, const PictureSizing& sizing = {});
    // Fixed-step runs: wait for what is due instead of going on without it.
    void setWaitForDue(bool wait);
    // Pictures decoded from now on come at this size (0, 0: the movie's own); those already waiting keep
    // theirs.
    void setPictureSize(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    float displayAspect() const { return aspect_; }
    double frameDuration() const { return frameDuration_; }

    // The time of the next picture, once it is decoded.
    bool NextTime(double& time);
    // Takes the next decoded picture into `out`; the pixels `out` held go back to be reused. With waiting
    // on, first waits until the pictures up to `clock` are decoded.
    bool TakeDue(double clock, MovieFrame& out);
    // Every picture has been decoded and taken.
    bool picturesOver();
    // Why decoding the pictures stopped early (empty at a clean end).
    std::string error();

    // The sound as a streamed clip, null for a silent movie. One voice may play it.
    std::shared_ptr<AudioClip> sound() const { return sound_; }
    // Why the sound stopped early (empty at a clean end, and for a silent movie).
    std::string soundError();

    struct Shared;  // what the thread, the sound's reader and the player share

  private:
    void Run();

    std::shared_ptr<Shared> shared_;
    std::shared_ptr<AudioClip> sound_;
    int width_ = 0, height_ = 0;
    float aspect_ = 1;
    double frameDuration_ = 0;
};

}  // namespace nf
