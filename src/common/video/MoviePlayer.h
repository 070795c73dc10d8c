// Full-screen movie playback: the picture on a background colour, kept to the movie's shape, with its
// sound, over everything else on the screen; a touch or click can end it.
//
//   co_await MoviePlayer::Play(world(), "intro_large.mp4", true);
//
// While a movie plays the player keeps three objects of its own at the scene root: "Movie", holding a
// camera that draws last (depth kCameraDepth, clearing to the background) and sees only kLayer, and the
// picture, far from anything a scene camera can see. They are made by Play and destroyed when the movie
// ends. The movie clock follows the sound while there is sound (so picture and sound stay together on a
// slow device) and game time otherwise. Pictures and sound are decoded on a thread of their own, ahead of
// the frame that shows them (MovieReader); the player only swaps the picture that is due into its texture.
#pragma once

#include <memory>
#include <string>

#include "common/audio/AudioDevice.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "common/core/World.h"
#include "common/render/MeshRenderer.h"

namespace nf {

class Camera;
class MovieReader;
class MoviePlayer;
struct MovieFrame;

// What Play returns; a timed routine can co_await it. Copies share one state. One that Play did not make
// is done already, so waiting for it never hangs.
class MovieOperation {
  public:
    MovieOperation() : state_(std::make_shared<State>()) { state_->done = true; }
    bool isDone() const { return state_->done; }
    // Ended early: a touch or click, Stop, another movie, or its objects went with their scene.
    bool wasCancelled() const { return state_->cancelled; }
    // The file was missing or could not be read (done at once), or broke while playing.
    bool failed() const { return state_->failed; }
    const std::string& error() const { return state_->error; }

  private:
    friend class MoviePlayer;
    struct State {
        bool done = false;
        bool cancelled = false;
        bool failed = false;
        std::string error;
    };
    std::shared_ptr<State> state_;
};

// The movie's picture: a quad that the player sizes to the screen.
class MovieScreen : public Renderer {
  public:
    MovieScreen();
    const Mesh* mesh() const override { return quad_.get(); }

  protected:
    void OnDestroy() override;

  private:
    friend class MoviePlayer;
    std::shared_ptr<Mesh> quad_;
    MoviePlayer* player_ = nullptr;
};

class MoviePlayer : public WorldService {
  public:
    static constexpr int kLayer = 31;
    static constexpr float kCameraDepth = 100000;  // above the GUI camera
    static constexpr float kPlaneZ = -200000;      // beyond the GUI plane and every scene camera

    explicit MoviePlayer(World& world);
    ~MoviePlayer() override;

    // Plays a movie file (a name in the content folders, or a path) full screen on `background`. A movie
    // already playing is cancelled first. A missing or unreadable file is logged and the operation is done
    // at once. With `cancelOnTouch`, a touch or click from the next frame on ends the movie.
    static MovieOperation Play(World& world, const std::string& file, bool cancelOnTouch,
                               Color background = Color::Black());

    bool isPlaying() const { return current_ != nullptr; }
    // Seconds into the playing movie (0 when none plays).
    double time() const;
    // Ends the playing movie as if it had been cancelled.
    void Stop();

    void Advance(World& world) override;
    int order() const override { return 20; }  // after the audio, whose position is the clock

    // Where a movie's picture goes on a screen: `shown`, its size on the screen in whole pixels, centred
    // (the bars either side even), and `decoded`, the size its pictures are decoded at: the shown size,
    // so that they are copied to the screen as they are, unless that is bigger than kMaxDecodedPixels (then
    // the movie's own size, scaled as it is drawn).
    struct Placement {
        glm::ivec2 shown{0, 0}, decoded{0, 0};
    };
    static constexpr int kMaxDecodedPixels = 2560 * 1200;
    static Placement PictureOnScreen(Vec2 screen, int width, int height, float aspect);

  private:
    friend class MovieScreen;
    struct Playback;
    MovieOperation Start(const std::string& file, bool cancelOnTouch, Color background);
    void Finish(bool cancelled, const std::string& error = {}, bool destroyObjects = true);
    void Fit();
    void ScreenGone(MovieScreen* screen);

    World& world_;
    std::unique_ptr<Playback> current_;
};

}  // namespace nf
