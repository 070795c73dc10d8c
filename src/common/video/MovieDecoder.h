// Reads a movie file (H.264 video and AAC sound in .mp4, or anything else FFmpeg reads): video frames one
// at a time as RGBA pictures with their presentation times, and the sound a piece at a time (from a
// reading of the file of its own, so pictures and sound can be decoded at their own pace).
// One thread at a time per decoder; every error names the file. FFmpeg's libraries are loaded when the
// first movie opens, not with the game: without them a movie fails to open, and says why.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/audio/AudioClip.h"

namespace nf {

struct MovieFrame {
    double time = 0;  // seconds from the start of the movie when the frame is to be shown
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // RGBA8, bottom row first (like Texture::rgba)
};

class MovieDecoder {
  public:
    // Loads FFmpeg now (Open does it when needed). False, with the reason, when a library is missing.
    static bool LoadLibraries(std::string* error);
    // Where FFmpeg's libraries are looked for from now on; empty (the default): the program's run path,
    // then the system's. A folder without them makes every movie fail to open.
    static void UseLibraryFolder(const std::string& folder);

    MovieDecoder();
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // Opens the file and its video stream. False, with `error` naming the file, when it cannot be read or
    // has no video it can decode.
    bool Open(const std::string& path, std::string* error);
    bool isOpen() const;
    const std::string& path() const { return path_; }

    int width() const;
    int height() const;
    // Width over height as the picture is meant to be seen (pixels need not be square).
    float displayAspect() const;
    // Seconds one frame stays on the screen (from the stream's frame rate; 0 when it does not say).
    double frameDuration() const;
    // The container's idea of the length, seconds (0 when it does not say).
    double duration() const;
    bool hasAudio() const;

    // The size pictures come at from the next one on, scaled as they are converted (0, 0: the movie's own).
    void setPictureSize(int width, int height);

    // The next frame in presentation order. False at the end of the video, or on a decoding error (then
    // error() says what went wrong; it stays empty at a clean end).
    bool NextFrame(MovieFrame& out);
    const std::string& error() const { return error_; }

    // The sound's rate and channels (1 or 2: more are mixed down) as the file states them; 0 without sound.
    int soundRate() const;
    int soundChannels() const;
    // Starts reading the sound (after Open). False, with the reason, when there is none or it cannot be
    // decoded.
    bool OpenSound(std::string* error);
    // Appends the next piece of the sound (16-bit, interleaved). False at its end, or on an error (then
    // soundError() says what went wrong).
    bool NextSound(std::vector<int16_t>& out);
    const std::string& soundError() const { return soundError_; }

    // The whole sound track as 16-bit PCM at its own rate, mono or stereo (more channels are mixed down).
    // Null when the movie has no sound, or (with `error` set) when it cannot be decoded.
    std::shared_ptr<AudioClip> DecodeAudio(std::string* error);

    // Passes FFmpeg's own complaints on to the debug log; main thread (decoding threads hold them back).
    static void FlushLog();

  private:
    struct Impl;
    struct Sound;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<Sound> sound_;
    std::string path_;
    std::string error_;
    std::string soundError_;
};

}  // namespace nf
