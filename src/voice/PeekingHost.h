// A host who pops up at a bottom corner of the screen while it says a coaching line, its mouth moving with
// the words, and drops back out of sight when the line ends or is stopped. A child who cannot read yet
// then sees who is talking to them. The line stays an ordinary voice-over sequence that plays on its own
// audio source; the host only follows it: it comes up during the line's start delay, shows the mouth
// frame the line's timing row gives for how far the clip has played, and leaves once the sequence is no
// longer playing. Two hosts sharing a corner take turns: one only comes up when the other is down.
//
// Scene use: a host prefab placed on the 2D camera's layer, with {"type": "PeekingHost"} added; "speaker"
// (default: the object's name) is the host the coaching lines name. The level's coach tells the host
// when to speak; anywhere else, "lines" lists the sequences the host says, and it comes up whenever one
// of them plays (its mouth row found by the clip's name).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "common/core/Types.h"
#include "common/sprite/Anchor.h"

namespace nf {

class AnimatedSprite;
class Camera2D;
class SpriteBase;
class VoiceoverSequence;

class PeekingHost : public Component {
  public:
    std::string speaker;                        // who this host is; empty: the object's name
    Anchor corner = Anchor::LowerRight;         // LowerLeft or LowerRight
    float sideMargin = 24;                      // units between the host and the screen's side
    float rise = 6;                             // units between the bottom of the screen and the host's chin
    Ref<Camera2D> cam;                          // null: the 2D camera of the host's layer
    Ref<AnimatedSprite> mouth;                  // null: the first animated sprite below the host
    std::vector<Ref<VoiceoverSequence>> lines;  // sequences this host says whenever they play

    // Follow `line` (already started) and move the mouth by `row` (a timing row; empty keeps it closed).
    void Speak(VoiceoverSequence& line, std::string_view row);
    // Stop following and go down at once.
    void Leave();

    const std::string& speakerName() const;
    bool speaking() const { return following_.get() != nullptr; }
    // How much of the head is in view: 0 out of sight, 1 fully up.
    float peek() const;
    // Where the head shows on the screen over a whole peek at `share` of its size, for the present screen:
    // coming up from the bottom edge, at the top of its pop, swaying (pixels from the bottom left). Empty
    // without a camera.
    Rect2 PeekOnScreen(float share = 1) const;
    // Makes the host this share of the size the scene gives it, with its margins, so it keeps further into
    // its corner (where a puzzle's nets reach into it on a squarer screen).
    void FitInto(float share);
    float share() const { return share_; }

    // The host of that name among the loaded scenes, or null.
    static PeekingHost* Find(World& world, std::string_view speaker);
    // The mouth row of the clip "voice/<Name>": a coaching line's or a VoiceoverLine's; empty for others.
    static std::string_view RowForClip(std::string_view clipName);

  protected:
    void Start() override;
    void Update() override;

  private:
    Camera2D* camera() const;
    SpriteBase* head() const;
    // The head's width and height in world units, at `share` of the scene's size.
    Vec2 HeadSize(float share) const;
    Vec2 HeadSize() const { return HeadSize(share_); }
    float HiddenY() const;
    float ShownY() const;
    float ShownY(float share) const;
    float ChinX(float share) const;
    bool CornerIsFree() const;
    void Place(float y);
    // The mouth frame for how far the followed line's clip has played; `heard` set while it plays.
    int MouthFrame(bool* heard) const;

    void FollowListedLines();

    Ref<VoiceoverSequence> following_;
    Ref<VoiceoverSequence> finished_;  // a listed line this host has left; not followed again while it runs
    std::vector<float> times_;
    std::vector<int> keys_;
    float waitFor_ = 0;  // seconds before coming up (a long start delay)
    bool wanted_ = false;
    float velocity_ = 0;  // of how far up the head is, per second
    bool placed_ = false;
    float share_ = 1;
};

}  // namespace nf
