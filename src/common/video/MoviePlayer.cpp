#include "common/video/MoviePlayer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/audio/AudioSource.h"
#include "common/core/Assets.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/input/Input.h"
#include "common/render/Camera.h"
#include "common/video/MovieDecoder.h"
#include "common/video/MovieReader.h"

namespace nf {

// --- MovieScreen

MovieScreen::MovieScreen() : quad_(Mesh::Quad()) {
    quad_->name = "Movie";
    auto m = std::make_shared<Material>();
    m->name = "Movie";
    m->shader = ShaderKind::Unlit;
    m->depthTest = false;
    m->doubleSided = true;
    // Drawn among the see-through pictures, the movie goes over the finished frame at one sample a pixel,
    // not into every sample of a multisampled one (a quarter of the work for a software driver; its
    // straight edges lose nothing). Its pixels are all opaque: no blending, and shown pixel for pixel it
    // is copied into the frame rather than drawn.
    m->transparent = true;
    m->opaquePicture = true;
    materials.push_back(std::move(m));
}

void MovieScreen::OnDestroy() {
    if (player_) player_->ScreenGone(this);
}

// --- MoviePlayer

struct MoviePlayer::Playback {
    MovieOperation operation;
    std::string file;
    MovieReader reader;
    MovieFrame shown;
    bool soundErrorSeen = false;
    bool anyShown = false;
    double videoEnd = 0;  // when the last picture shown so far leaves the screen
    std::shared_ptr<Texture> texture;
    std::shared_ptr<AudioClip> sound;
    VoiceId voice;
    Ref<GameObject> root;
    Ref<Camera> camera;
    Ref<MovieScreen> screen;
    bool cancelOnTouch = false;
    std::uint64_t startFrame = 0;
    double clock = 0;
    glm::ivec2 decoded{-1, -1};  // the size the reader was last asked to decode at
};

MoviePlayer::MoviePlayer(World& world) : world_(world) {}

MoviePlayer::~MoviePlayer() {
    // The world destroys its objects before its services, so a movie still here has lost its screen
    // already; the audio device may be gone by now, so it is left alone.
    if (!current_) return;
    if (MovieScreen* s = current_->screen.get()) s->player_ = nullptr;
    current_->operation.state_->done = true;
    current_->operation.state_->cancelled = true;
}

MovieOperation MoviePlayer::Play(World& world, const std::string& file, bool cancelOnTouch,
                                 Color background) {
    return world.Service<MoviePlayer>().Start(file, cancelOnTouch, background);
}

double MoviePlayer::time() const { return current_ ? current_->clock : 0.0; }

void MoviePlayer::Stop() {
    if (current_) Finish(true);
}

MovieOperation MoviePlayer::Start(const std::string& file, bool cancelOnTouch, Color background) {
    if (current_) Finish(true);

    auto p = std::make_unique<Playback>();
    p->operation.state_->done = false;
    MovieOperation op = p->operation;
    auto failNow = [&](const std::string& error) {
        log::Error(error);
        op.state_->done = true;
        op.state_->failed = true;
        op.state_->error = error;
        return op;
    };
    // A content name first (the shipped movie), then the path as given.
    std::string path = FindContentFile(file);
    if (path.empty()) path = file;
    std::string error;
    const Vec2 screenSize = world_.screenSize();
    auto sizing = [screenSize](int width, int height, float aspect) {
        const glm::ivec2 size = PictureOnScreen(screenSize, width, height, aspect).decoded;
        return std::pair<int, int>(size.x, size.y);
    };
    if (!p->reader.Open(path, &error, sizing)) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            error = "Movie " + file + ": no such file in the content folders";
        return failNow(error);
    }
    p->sound = p->reader.sound();

    p->file = file;
    p->cancelOnTouch = cancelOnTouch;
    p->startFrame = world_.time().frameCount;
    // The background until the first picture is decoded, a moment later.
    p->texture = std::make_shared<Texture>();
    p->texture->name = file;
    p->texture->width = 1;
    p->texture->height = 1;
    p->texture->rgba = {std::uint8_t(background.r * 255), std::uint8_t(background.g * 255),
                        std::uint8_t(background.b * 255), 255};
    p->texture->mipmaps = false;
    // Once the GPU has a picture its pixels go: a picture at a tablet's size is 9 MB. Should they be wanted
    // again before the next picture (a new GL context), the background stands in for a moment.
    Texture* picture = p->texture.get();
    picture->keepPixels = false;
    picture->remake = [picture, background] {
        std::vector<std::uint8_t> pixels(std::size_t(picture->width) * std::size_t(picture->height) * 4);
        const std::uint8_t rgba[4] = {std::uint8_t(background.r * 255), std::uint8_t(background.g * 255),
                                      std::uint8_t(background.b * 255), 255};
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = rgba[i % 4];
        return pixels;
    };

    GameObject* root = world_.CreateObject("Movie");
    root->setLayer(kLayer);
    root->transform().setPosition({0, 0, kPlaneZ});
    GameObject* camObject = world_.CreateObject("Movie Camera", root);
    camObject->setLayer(kLayer);
    camObject->transform().setLocalPosition({0, 0, -50});
    Camera* cam = camObject->AddComponent<Camera>();
    cam->orthographic = true;
    cam->nearClipPlane = 1;
    cam->farClipPlane = 100;
    cam->depth = kCameraDepth;
    cam->cullingMask = LayerBit(kLayer);
    cam->clearFlags = CameraClear::SolidColor;
    cam->backgroundColor = background;
    GameObject* screenObject = world_.CreateObject("Movie Screen", root);
    screenObject->setLayer(kLayer);
    MovieScreen* screen = screenObject->AddComponent<MovieScreen>();
    screen->materials[0]->texture = p->texture;
    screen->player_ = this;
    p->root = root;
    p->camera = cam;
    p->screen = screen;

    if (p->sound) p->voice = world_.Service<AudioSystem>().device().Play(p->sound, 1.0f, false);
    log::Info("Movie " + file + ": playing " + std::to_string(p->reader.width()) + "x" +
              std::to_string(p->reader.height()) + (p->sound ? " with sound" : " without sound"));
    current_ = std::move(p);
    Fit();
    return op;
}

void MoviePlayer::Finish(bool cancelled, const std::string& error, bool destroyObjects) {
    if (!current_) return;
    std::unique_ptr<Playback> p = std::move(current_);
    if (AudioSystem* audio = world_.FindService<AudioSystem>(); audio && p->voice)
        audio->device().Stop(p->voice);
    if (MovieScreen* s = p->screen.get()) s->player_ = nullptr;
    if (destroyObjects)
        if (GameObject* root = p->root.get(); root && !root->isDestroyPending()) world_.Destroy(root);
    MovieOperation::State& state = *p->operation.state_;
    state.done = true;
    state.cancelled = cancelled;
    if (!error.empty()) {
        log::Error(error);
        state.failed = true;
        state.error = error;
    }
}

void MoviePlayer::ScreenGone(MovieScreen* screen) {
    if (current_ && current_->screen.get() == screen) Finish(true, {}, false);
}

MoviePlayer::Placement MoviePlayer::PictureOnScreen(Vec2 screen, int width, int height, float aspect) {
    Placement out;
    if (screen.x < 1 || screen.y < 1 || width <= 0 || height <= 0) return out;
    aspect = std::max(aspect, 1e-3f);
    // As large as fits, with bars on the two sides that are left over.
    const Vec2 fit =
        screen.x / screen.y > aspect ? Vec2(screen.y * aspect, screen.y) : Vec2(screen.x, screen.x / aspect);
    // Whole pixels, centred on whole pixels: as many left over as the screen has, less an even number.
    const int sw = int(std::lround(screen.x)), sh = int(std::lround(screen.y));
    int w = std::clamp(int(std::lround(fit.x)), 1, sw), h = std::clamp(int(std::lround(fit.y)), 1, sh);
    if ((sw - w) % 2 != 0) w = w > 1 ? w - 1 : w + 1;
    if ((sh - h) % 2 != 0) h = h > 1 ? h - 1 : h + 1;
    out.shown = {w, h};
    // Decoded at that size, the picture is copied to the screen as it is: scaling it there costs a
    // software driver every pixel of the screen, at 60 frames a second, where the decoder scales each
    // picture once. Past a tablet's size, the memory of the pictures waiting would be too much.
    const bool ownSize = std::abs(fit.x - float(width)) < 1 && std::abs(fit.y - float(height)) < 1;
    out.decoded = ownSize || w * h > kMaxDecodedPixels ? glm::ivec2(width, height) : out.shown;
    if (ownSize) out.shown = out.decoded;
    return out;
}

void MoviePlayer::Fit() {
    Playback& p = *current_;
    const Vec2 s = world_.screenSize();
    if (s.x <= 0 || s.y <= 0) return;
    if (Camera* cam = p.camera.get()) cam->orthographicSize = s.y * 0.5f;  // one unit per pixel
    const Placement place = PictureOnScreen(s, p.reader.width(), p.reader.height(), p.reader.displayAspect());
    if (MovieScreen* screen = p.screen.get())
        screen->transform().setLocalScale({float(place.shown.x), float(place.shown.y), 1});
    if (place.decoded != p.decoded) {
        p.decoded = place.decoded;
        p.reader.setPictureSize(place.decoded.x, place.decoded.y);
    }
    // Shown pixel for pixel, the picture needs no filtering (and is copied, not drawn); until pictures of
    // a new size come (the screen turned), it is scaled.
    const bool oneToOne =
        p.texture && p.texture->width == place.shown.x && p.texture->height == place.shown.y;
    // Changed with a picture still to upload: the one on the GPU has let go of its pixels, and sending it
    // again would send the background.
    if (p.texture && p.texture->linearFilter == oneToOne && !p.texture->rgba.empty()) {
        p.texture->linearFilter = !oneToOne;
        ++p.texture->version;
    }
}

void MoviePlayer::Advance(World& world) {
    if (!current_) return;
    Playback& p = *current_;
    if (!p.root || !p.screen) return Finish(true, {}, false);
    const bool firstFrame = world.time().frameCount == p.startFrame;

    if (p.cancelOnTouch && !firstFrame) {
        const Input& in = world.input();
        bool touched = Pointer::Down(in);
        for (const Touch& t : in.touches) touched = touched || t.phase == TouchPhase::Began;
        if (touched) {
            log::Info("Movie " + p.file + ": cancelled by a touch");
            return Finish(true);
        }
    }

    // Found, not made: a service made while the services advance would upset their order.
    AudioSystem* audio = world.FindService<AudioSystem>();
    const bool sounding = p.voice && audio && audio->device().IsPlaying(p.voice);
    if (sounding)
        p.clock = std::max(p.clock, double(audio->device().Position(p.voice)));
    else if (!firstFrame)
        p.clock += world.time().deltaTime;

    MovieDecoder::FlushLog();
    // Only the game's live loop runs on the wall clock; any other run (fixed step, tests, tools) shows
    // every picture when it is due, however fast its frames go by.
    p.reader.setWaitForDue(world.time().fixedStep > 0 || world.time().realtime <= 0);
    bool changed = false;
    while (p.reader.TakeDue(p.clock, p.shown)) {
        p.videoEnd = std::max(p.videoEnd, p.shown.time + p.reader.frameDuration());
        changed = p.anyShown = true;
    }
    if (const std::string error = p.reader.error(); !error.empty()) return Finish(false, error);
    if (!p.soundErrorSeen && p.sound)
        if (const std::string error = p.reader.soundError(); !error.empty()) {
            log::Warning(error + "; the pictures go on without it");
            p.soundErrorSeen = true;
        }
    if (changed) {
        Texture& t = *p.texture;
        t.width = p.shown.width;
        t.height = p.shown.height;
        t.rgba.swap(p.shown.rgba);  // the old pixels go back to the reader, to be decoded into again
        ++t.version;
    }

    if (p.reader.picturesOver() && !p.anyShown)
        return Finish(false, "Movie " + p.file + ": no pictures in it");
    if (p.reader.picturesOver() && p.clock >= p.videoEnd && !sounding) return Finish(false);
    Fit();
}

}  // namespace nf
