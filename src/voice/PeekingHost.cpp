/*
 * Moves a character's head up from below the screen while a voice-over line runs, and works its
 * mouth in time with the sound. A line arrives through Speak, either called directly or from
 * FollowListedLines, which watches the `lines` list. Update then waits for the cue and a free
 * corner, drives the height with a spring, and picks the mouth frame and sway. Once the line's
 * routine is no longer running, Leave clears the target and the same spring takes the head down.
 * Sizes and positions depend on share_, the current scale of the head, which FitInto changes.
 */
#include "voice/PeekingHost.h"

#include <algorithm>
#include <cmath>

#include "common/audio/AudioSource.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/sprite/Camera2D.h"
#include "common/sprite/Sprite.h"
#include "voice/VoiceoverAnimation.h"
#include "voice/VoiceoverLine.h"
#include "voice/VoiceoverSequence.h"
#include "voice/VoiceoverSettings.h"

namespace nf {

static const ComponentRegistration<PeekingHost> kPeekingHost("PeekingHost", [](TypeBuilder<PeekingHost>& t) {
    t.Field("speaker", &PeekingHost::speaker);
    t.EnumField("corner", &PeekingHost::corner, AnchorNames());
    t.Field("sideMargin", &PeekingHost::sideMargin);
    t.Field("rise", &PeekingHost::rise);
    t.Field("cam", &PeekingHost::cam);
    t.Field("mouth", &PeekingHost::mouth);
    t.Field("lines", &PeekingHost::lines);
    t.Message("Leave", &PeekingHost::Leave);
});

namespace {
// Coming up takes about this long, so a line's start delay is the host's cue to start rising.
constexpr float kComeUpSeconds = 0.3f;
// The pop: a spring a little short of damped, so the head overshoots once and settles.
constexpr float kSpring = 15.0f;  // radians per second
// Must stay below 1, because PeekOnScreen divides by the square root of 1 - kDamping². At 0.55 the
// overshoot is exp(-0.55π / 0.835), about 0.126 of the way up.
constexpr float kDamping = 0.55f;
// While its words are heard the head sways a little, as if bobbing along.
constexpr float kSwayDegrees = 3.0f;
constexpr float kSwayHz = 1.3f;
}  // namespace

void PeekingHost::Start() {
    if (!mouth) mouth = Ref<AnimatedSprite>(gameObject().GetComponentInChildren<AnimatedSprite>(true));
    // ChinX treats whatever is not LowerLeft as the right side, while CornerIsFree compares the
    // exact value, so one fixed value per side keeps the two in agreement.
    if (corner != Anchor::LowerLeft && corner != Anchor::LowerRight) {
        log::Warning("PeekingHost " + gameObject().path() + ": corner must be LowerLeft or LowerRight");
        corner = Anchor::LowerRight;
    }
    if (!cam) cam = Ref<Camera2D>(Camera2D::ForLayer(world(), gameObject().layer()));
    if (!cam) log::Warning("PeekingHost " + gameObject().path() + ": no 2D camera shows its layer");
    Place(HiddenY());
    // Until this is set, Update does nothing and FitInto changes only the scale, not the position.
    placed_ = true;
}

const std::string& PeekingHost::speakerName() const {
    return speaker.empty() ? gameObject().name() : speaker;
}

PeekingHost* PeekingHost::Find(World& world, std::string_view name) {
    for (PeekingHost* host : world.FindObjectsOfType<PeekingHost>())
        if (host->speakerName() == name) return host;
    return nullptr;
}

// Accepts the clip name with or without its folder. The coaching rows are searched first, then the
// name is parsed as a voice-over line; an unknown name gives an empty row.
std::string_view PeekingHost::RowForClip(std::string_view clipName) {
    constexpr std::string_view kFolder = "voice/";
    if (clipName.substr(0, kFolder.size()) == kFolder) clipName.remove_prefix(kFolder.size());
    if (const VoiceoverSettings::CoachingRow* row = VoiceoverSettings::FindCoachingRow(clipName))
        return row->row;
    if (auto line = ParseVoiceoverLine(clipName))
        return VoiceoverSettings::pairsStrings()[std::size_t(static_cast<int>(*line))];
    return {};
}

// finished_ remembers a listed line the host has left while its routine may still be running.
// Without it, a host sent away by Leave would take up the same line again on the next frame. It is
// cleared once that routine has ended, so a later replay is followed again.
void PeekingHost::FollowListedLines() {
    if (VoiceoverSequence* done = finished_.get(); done && !done->IsRoutineRunning("PlayRoutine"))
        finished_.reset();
    if (following_) return;
    for (const Ref<VoiceoverSequence>& ref : lines) {
        VoiceoverSequence* line = ref.get();
        // When several listed lines run at once, the first in the list wins.
        if (!line || line == finished_.get() || !line->IsRoutineRunning("PlayRoutine")) continue;
        const auto& clip = line->clips.empty() ? nullptr : line->clips.front();
        Speak(*line, clip ? RowForClip(clip->name) : std::string_view());
        // Started some time ago (the host only looks once a frame): no need to wait for the start delay.
        waitFor_ = 0;
        return;
    }
}

Camera2D* PeekingHost::camera() const { return cam.get(); }

SpriteBase* PeekingHost::head() const { return GetComponent<SpriteBase>(); }

Vec2 PeekingHost::HeadSize(float share) const {
    const SpriteBase* h = head();
    Rect2 b = h ? h->bounds() : Rect2{{-96, 0}, {96, 200}};
    // lossyScale already contains share_, so the ratio gives the size at another share without
    // changing the head. With share_ at 0.5, asking for share 1 doubles the current size.
    Vec3 scale = transform().lossyScale() * (share / share_);
    return {b.size().x * std::abs(scale.x), b.size().y * std::abs(scale.y)};
}

float PeekingHost::HiddenY() const {
    Camera2D* c = camera();
    float bottom = c ? c->VisibleRect().min.y : 0;
    return bottom - HeadSize().y - 20;  // the antenna's tip too
}

float PeekingHost::ShownY(float share) const {
    Camera2D* c = camera();
    return (c ? c->VisibleRect().min.y : 0) + rise * share;
}

float PeekingHost::ShownY() const { return ShownY(share_); }

float PeekingHost::peek() const {
    float hidden = HiddenY(), shown = ShownY();
    // Guards the division below when `rise` puts the shown place at or under the hidden one.
    if (shown <= hidden) return 0;
    // The clamp hides the spring's overshoot: a head 1.1 of the way up reports 1.
    return std::clamp((transform().position().y - hidden) / (shown - hidden), 0.0f, 1.0f);
}

Rect2 PeekingHost::PeekOnScreen(float share) const {
    Camera2D* c = camera();
    if (!c || share <= 0) return {};
    const SpriteBase* h = head();
    const Rect2 local = h ? h->bounds() : Rect2{{-96, 0}, {96, 200}};
    const Vec3 scale = transform().lossyScale() * (share / share_);
    const Vec2 lo{local.min.x * std::abs(scale.x), local.min.y * std::abs(scale.y)};
    const Vec2 hi{local.max.x * std::abs(scale.x), local.max.y * std::abs(scale.y)};
    const float bottom = c->VisibleRect().min.y;
    const float shown = ShownY(share), hidden = bottom - (hi.y - lo.y) - 20;
    // The pop overshoots its place once by this part of the way up (a spring short of damped).
    const float overshoot =
        std::exp(-kDamping * 3.14159265f / std::sqrt(1 - kDamping * kDamping)) * (shown - hidden);
    const Vec2 chin{ChinX(share), shown};
    const float z = transform().position().z;
    // Starts inside out, so the first point tested replaces both corners.
    Rect2 out{Vec2(1e9f), Vec2(-1e9f)};
    // Covers the extremes of the motion: three sway angles, four corners and two heights make 24
    // points, whose bounds enclose the head at rest, tilted and at the top of its pop.
    for (float sway : {-kSwayDegrees, 0.0f, kSwayDegrees}) {
        const float a = sway * (3.14159265f / 180), cs = std::cos(a), sn = std::sin(a);
        for (Vec2 k : {lo, hi, Vec2(lo.x, hi.y), Vec2(hi.x, lo.y)})
            for (float rise : {0.0f, overshoot}) {
                // Turns the corner about the head's origin, the point that Place puts at the chin
                // position.
                const Vec2 turned{k.x * cs - k.y * sn, k.x * sn + k.y * cs};
                const Vec2 at = c->WorldToScreen(Vec3(chin + turned + Vec2(0, rise), z));
                out.min = glm::min(out.min, at);
                out.max = glm::max(out.max, at);
            }
    }
    // It comes up from below the screen through the strip under its chin.
    out.min.y = std::min(out.min.y, c->WorldToScreen(Vec3(chin.x, bottom, z)).y);
    return out;
}

void PeekingHost::FitInto(float share) {
    // The lower limit keeps share_ above zero, which the divisions by it rely on.
    share = std::clamp(share, 0.1f, 1.0f);
    if (share == share_) return;
    // The head, its mouth with it, at the new size: how far up it is stays as it was.
    const float s = peek();
    // The scale and share_ must change together, after peek has been read at the old size and
    // before Place uses the new one. Multiplying by the ratio keeps repeated calls from piling up:
    // going from 0.5 to 0.25 halves the scale.
    transform().setLocalScale(transform().localScale() * (share / share_));
    share_ = share;
    if (placed_) Place(HiddenY() + s * (ShownY() - HiddenY()));
}

float PeekingHost::ChinX(float share) const {
    Camera2D* c = camera();
    Rect2 view = c ? c->VisibleRect() : Rect2{{0, 0}, {1280, 720}};
    float half = 0.5f * HeadSize(share).x;
    // The margin shrinks with the head. On the left, with the view starting at 0, a margin of 40,
    // share 0.5 and a half width of 48, the chin stands at 20 + 48 = 68.
    return corner == Anchor::LowerLeft ? view.min.x + sideMargin * share + half
                                       : view.max.x - sideMargin * share - half;
}

void PeekingHost::Place(float y) {
    transform().setPosition(Vec3(ChinX(share_), y, transform().position().z));
}

bool PeekingHost::CornerIsFree() const {
    for (PeekingHost* other : world().FindObjectsOfType<PeekingHost>())
        if (other != this && other->corner == corner && other->peek() > 0.02f) return false;
    return true;
}

void PeekingHost::Speak(VoiceoverSequence& line, std::string_view row) {
    // wanted_ is left alone, so a host that is already up stays up when it is given another line.
    following_ = &line;
    if (!VoiceoverAnimation::ParseRow(row, times_, keys_))
        log::Warning("PeekingHost " + speakerName() + ": the timing row of " + line.gameObject().name() +
                     " has parts that are not numbers");
    // A start delay of 0.8 s leaves a wait of 0.5 s; a delay shorter than the rise time gives 0,
    // and the host comes up at once.
    waitFor_ = std::max(0.0f, line.startDelay - kComeUpSeconds);
}

void PeekingHost::Leave() {
    for (const Ref<VoiceoverSequence>& ref : lines)
        if (ref.get() && ref.get() == following_.get()) finished_ = following_;
    following_.reset();
    wanted_ = false;
}

// `heard` is only ever set to true, so the caller must pass a valid pointer to a flag that starts
// false. Frame 0 stands for silence and for a row without keys.
int PeekingHost::MouthFrame(bool* heard) const {
    const VoiceoverSequence* line = following_.get();
    if (!line) return 0;
    // While the line has a playing animation, its source is the one listened to, not the one on
    // the line's own object.
    const VoiceoverAnimation* speaking = line->playingAnimation.get();
    const AudioSource* source = speaking ? speaking->audioSource() : line->GetComponent<AudioSource>();
    if (!source || !source->isPlaying() || !source->clip) return 0;
    *heard = true;
    float length = source->clip->length();
    // Times are looked up as a fraction of the clip: 1.5 s into a 6 s clip asks for 0.25.
    return length > 0 && !keys_.empty() ? VoiceoverAnimation::FrameAt(times_, keys_, source->time() / length)
                                        : 0;
}

void PeekingHost::Update() {
    if (!placed_) return;
    float dt = world().time().deltaTime;
    if (!lines.empty()) FollowListedLines();
    VoiceoverSequence* line = following_.get();
    // The line ended, was stopped or went with its scene.
    if (!line || !line->IsRoutineRunning("PlayRoutine")) Leave();
    if (following_) {
        waitFor_ -= dt;
        // The corner is checked only until the host is cleared to rise; after that it keeps its
        // claim until Leave.
        if (!wanted_ && waitFor_ <= 0 && CornerIsFree()) wanted_ = true;
    }

    // The spring works on how far up the head is (0 hidden, 1 shown), so a new screen size never jolts it.
    float hidden = HiddenY(), shown = ShownY();
    float s = shown > hidden ? (transform().position().y - hidden) / (shown - hidden) : 0;
    float target = wanted_ ? 1.0f : 0.0f;
    // The velocity is updated first and the new value moves the head. From rest at 0 with dt 0.02,
    // the velocity becomes 225 × 0.02 = 4.5 and s becomes 0.09.
    velocity_ += (kSpring * kSpring * (target - s) - 2 * kDamping * kSpring * velocity_) * dt;
    s += velocity_ * dt;
    // On the way down the spring is cut off at the hidden place, so the head does not swing below
    // it and bounce back.
    if (!wanted_ && s <= 0) s = 0, velocity_ = 0;
    Place(hidden + s * (shown - hidden));

    bool heard = false;
    int frame = MouthFrame(&heard);
    // A frame the sprite does not have is skipped, leaving the mouth as it was.
    if (AnimatedSprite* m = mouth.get(); m && m->frame() != frame && frame < m->frameCount())
        m->SetFrame(frame);
    // The angle swings within the same ±3 degrees that PeekOnScreen allows for, and returns to
    // upright when the sound stops.
    float sway = heard ? kSwayDegrees * std::sin(float(world().time().time) * kSwayHz * 6.2831853f) : 0.0f;
    transform().setLocalEulerAngles(Vec3(0, 0, sway));
}

}  // namespace nf
