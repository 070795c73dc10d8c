/*
 * A decoding thread fills a queue of pictures and a buffer of sound samples, and two takers empty
 * them: the player through TakeDue and the audio device through a stream's Read. Both sides meet
 * in one Shared block under one mutex, with one condition variable that wakes whoever waits for
 * room or for data. The sound clip holds that block too, so a voice can outlast the reader. Open
 * has to succeed first; until then the other calls return at once.
 */
#include "common/video/MovieReader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

namespace nf {

struct MovieReader::Shared {
    std::mutex mutex;
    std::condition_variable changed;  // anything below changed; both sides wait on it
    bool stop = false;
    bool waitForDue = false;

    MovieDecoder decoder;  // the thread's alone once it runs
    std::deque<MovieFrame> pictures;
    std::vector<std::vector<std::uint8_t>> spare;  // pixels given back, to decode into again
    bool picturesDone = false;
    std::string error;

    bool hasSound = false;
    int channels = 0;
    std::size_t soundLimit = 0;  // samples kept ready
    std::vector<int16_t> sound;  // decoded, from soundHead on
    std::size_t soundHead = 0;
    bool soundDone = false;
    std::string soundError;

    std::thread thread;

    int pictureWidth = 0, pictureHeight = 0;  // asked for (0: the movie's own)
    int ownWidth = 0, ownHeight = 0;

    // How many pictures may wait at the size now asked for; the caller holds the mutex. 1280x720
    // takes 3,686,400 bytes, so 16 MiB holds 4; 2560x1200 takes 12,288,000, which leaves room for
    // 1, raised to 2. The floor of 1 byte keeps the division valid for an empty size.
    int PicturesAhead() const {
        const std::size_t w = std::size_t(pictureWidth > 0 ? pictureWidth : ownWidth);
        const std::size_t h = std::size_t(pictureHeight > 0 ? pictureHeight : ownHeight);
        const std::size_t bytes = std::max<std::size_t>(w * h * 4, 1);
        return int(std::clamp<std::size_t>(kPictureBytesAhead / bytes, 2, kPicturesAhead));
    }
    bool WantPicture() const { return !picturesDone && int(pictures.size()) < PicturesAhead(); }
    // Tested before a piece is decoded, so the buffer can pass soundLimit by part of a piece.
    bool WantSound() const { return hasSound && !soundDone && sound.size() - soundHead < soundLimit; }
};

namespace {

// The movie's sound as the audio device reads it: what the thread has decoded, in order.
class MovieSoundStream : public AudioStream {
  public:
    explicit MovieSoundStream(std::shared_ptr<MovieReader::Shared> s) : s_(std::move(s)) {}
    std::size_t Read(int16_t* out, std::size_t frames) override {
        std::unique_lock lock(s_->mutex);
        const std::size_t ch = std::size_t(s_->channels);
        if (s_->waitForDue)
            s_->changed.wait(lock, [&] {
                return s_->stop || s_->soundDone || (s_->sound.size() - s_->soundHead) / ch >= frames;
            });
        // A short count, even 0, can just mean that the thread is behind; ended tells whether the
        // sound is over.
        const std::size_t n = std::min(frames, (s_->sound.size() - s_->soundHead) / ch);
        std::copy_n(s_->sound.begin() + std::ptrdiff_t(s_->soundHead), n * ch, out);
        s_->soundHead += n * ch;
        // Erasing on each read would shift the unread samples every time; this way it happens
        // about once in kSoundAhead seconds of sound.
        if (s_->soundHead > s_->soundLimit) {  // moved down now and then
            s_->sound.erase(s_->sound.begin(), s_->sound.begin() + std::ptrdiff_t(s_->soundHead));
            s_->soundHead = 0;
        }
        s_->changed.notify_all();
        return n;
    }
    bool ended() const override {
        std::lock_guard lock(s_->mutex);
        // Samples still unread when decoding stops are played out first.
        return (s_->soundDone || s_->stop) && s_->sound.size() == s_->soundHead;
    }
    bool Rewind() override { return false; }  // a movie's sound plays once

  private:
    std::shared_ptr<MovieReader::Shared> s_;
};

class MovieSoundSource : public AudioStreamSource {
  public:
    explicit MovieSoundSource(std::shared_ptr<MovieReader::Shared> s) : s_(std::move(s)) {}
    std::unique_ptr<AudioStream> Open(std::string* error) const override {
        // Streams would share one soundHead, so a second voice would take samples away from the
        // first.
        if (opened_) {
            if (error) *error = "a movie's sound plays on one voice only";
            return nullptr;
        }
        opened_ = true;
        return std::make_unique<MovieSoundStream>(s_);
    }

  private:
    std::shared_ptr<MovieReader::Shared> s_;
    mutable bool opened_ = false;
};

}  // namespace

MovieReader::MovieReader() = default;

// The flag is set under the mutex so the thread cannot miss it between testing its condition and
// going to sleep. It is tested between passes, so the join can last as long as the pass in hand.
// The join has to come before the members go, as Run uses this object.
MovieReader::~MovieReader() {
    if (!shared_) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stop = true;
    }
    shared_->changed.notify_all();
    if (shared_->thread.joinable()) shared_->thread.join();
}

bool MovieReader::Open(const std::string& path, std::string* error, const PictureSizing& sizing) {
    auto s = std::make_shared<Shared>();
    if (!s->decoder.Open(path, error)) return false;
    width_ = s->decoder.width();
    height_ = s->decoder.height();
    aspect_ = s->decoder.displayAspect();
    s->ownWidth = width_;
    s->ownHeight = height_;
    if (sizing) {
        const auto [w, h] = sizing(width_, height_, aspect_);
        s->pictureWidth = std::max(w, 0);
        s->pictureHeight = std::max(h, 0);
    }
    frameDuration_ = s->decoder.frameDuration();
    s->hasSound = s->decoder.hasAudio() && s->decoder.soundRate() > 0;
    if (s->hasSound) {
        const int rate = s->decoder.soundRate();
        s->channels = s->decoder.soundChannels();
        // Counted in samples, not frames: 1.5 s at 48000 Hz in stereo is 144000.
        s->soundLimit = std::size_t(kSoundAhead * rate) * std::size_t(s->channels);
        // The length the file states, or as long as the pictures when it does not say.
        const double seconds = s->decoder.duration() > 0 ? s->decoder.duration() : 3600.0;
        // The extra frame covers the fraction cut off the product: 10 s at 48000 Hz gives 480001.
        // With no stated length the clip is given 3600 s.
        sound_ =
            AudioClip::FromStream(std::filesystem::path(path).stem().string(), rate, s->channels,
                                  std::size_t(seconds * rate) + 1, std::make_shared<MovieSoundSource>(s));
    }
    shared_ = s;
    // Started last: Run reads shared_, and the fields above are filled without the lock.
    shared_->thread = std::thread([this] { Run(); });
    return true;
}

void MovieReader::setWaitForDue(bool wait) {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->waitForDue = wait;
}

void MovieReader::setPictureSize(int width, int height) {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->pictureWidth = std::max(width, 0);
    shared_->pictureHeight = std::max(height, 0);
    // A smaller picture can raise PicturesAhead, so the thread is woken to see whether there is
    // room now.
    shared_->changed.notify_all();
}

// Each pass picks its work under the lock, decodes without it and locks again to hand the result
// over, so the mutex is free during the slow part.
void MovieReader::Run() {
    Shared& s = *shared_;
    bool soundOpen = false;
    std::vector<int16_t> piece;
    for (;;) {
        std::unique_lock lock(s.mutex);
        s.changed.wait(lock, [&] { return s.stop || s.WantPicture() || s.WantSound(); });
        if (s.stop) return;
        // The first pictures come before the sound is even opened: they are what the child sees first.
        const bool picture = s.WantPicture();
        // With no picture waiting, a pass decodes a picture alone; this also puts pictures first
        // whenever the queue runs dry later on.
        const bool sound = s.WantSound() && (!picture || !s.pictures.empty());
        MovieFrame frame;
        if (picture && !s.spare.empty()) {
            frame.rgba = std::move(s.spare.back());
            s.spare.pop_back();
        }
        // Copied while locked, since setPictureSize can change them during the decode.
        const int pictureWidth = s.pictureWidth, pictureHeight = s.pictureHeight;
        lock.unlock();

        if (picture) {
            s.decoder.setPictureSize(pictureWidth, pictureHeight);
            const bool ok = s.decoder.NextFrame(frame);
            std::lock_guard hold(s.mutex);
            if (ok) {
                s.pictures.push_back(std::move(frame));
            } else {
                // No frame means the end or a failure; both finish the pictures, and the error
                // text tells them apart.
                s.picturesDone = true;
                s.error = s.decoder.error();
            }
            s.changed.notify_all();
        }
        if (sound) {
            std::string why;
            if (!soundOpen && !s.decoder.OpenSound(&why)) {
                std::lock_guard hold(s.mutex);
                // This turns WantSound off, so a failed opening is not tried again and the
                // pictures go on alone.
                s.soundDone = true;
                s.soundError = why;
                s.changed.notify_all();
                continue;
            }
            soundOpen = true;
            piece.clear();
            const bool more = s.decoder.NextSound(piece);
            std::lock_guard hold(s.mutex);
            // Added before the result is looked at, so samples that come with the last call are
            // kept.
            s.sound.insert(s.sound.end(), piece.begin(), piece.end());
            if (!more) {
                s.soundDone = true;
                s.soundError = s.decoder.soundError();
            }
            s.changed.notify_all();
        }
    }
}

bool MovieReader::NextTime(double& time) {
    if (!shared_) return false;
    std::lock_guard lock(shared_->mutex);
    if (shared_->pictures.empty()) return false;
    time = shared_->pictures.front().time;
    return true;
}

// Hands over one picture a call, so the caller repeats it until false and shows the last one. With
// pictures at 0.04, 0.08 and 0.12 and a clock of 0.10, two calls succeed and the third returns
// false, leaving 0.12 queued.
bool MovieReader::TakeDue(double clock, MovieFrame& out) {
    if (!shared_) return false;
    Shared& s = *shared_;
    std::unique_lock lock(s.mutex);
    if (s.waitForDue)
        s.changed.wait(lock, [&] {
            // A last picture later than the clock proves that the due ones are here. A full queue
            // must end the wait as well, since the thread decodes no more pictures until one is
            // taken.
            return s.picturesDone || (!s.pictures.empty() && s.pictures.back().time > clock) ||
                   int(s.pictures.size()) >= s.PicturesAhead();
        });
    if (s.pictures.empty() || s.pictures.front().time > clock) return false;
    if (!out.rgba.empty()) s.spare.push_back(std::move(out.rgba));
    out = std::move(s.pictures.front());
    s.pictures.pop_front();
    s.changed.notify_all();
    return true;
}

bool MovieReader::picturesOver() {
    if (!shared_) return true;
    std::lock_guard lock(shared_->mutex);
    // Also true after a failure, once the waiting pictures are taken, so error has to be asked as
    // well.
    return shared_->picturesDone && shared_->pictures.empty();
}

std::string MovieReader::error() {
    if (!shared_) return {};
    std::lock_guard lock(shared_->mutex);
    return shared_->error;
}

std::string MovieReader::soundError() {
    if (!shared_) return {};
    std::lock_guard lock(shared_->mutex);
    return shared_->soundError;
}

}  // namespace nf
