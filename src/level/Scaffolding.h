// The coaching voice of a puzzle: one line at a time, each a voice-over sequence on a child of the
// "Scaffolding" object named after its ScaffoldingLine. Starting a line stops the one before; every stop
// tells the level manager (cancelCallback) so it drops the hints that went with the stopped line. It also
// deals out the positive remarks and the next-building remarks so that none repeats straight away.
//
// While a line plays, the host who says it peeks in at a corner of the screen with its mouth moving (a
// PeekingHost named after the speaker, if the scenes have one). The help slides' lines are read over the
// help panel's own pictures, so no host comes up for them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/core/Component.h"
#include "common/core/Lifetime.h"
#include "level/ScaffoldingLine.h"

namespace nf {

class PeekingHost;
class VoiceoverSequence;

class Scaffolding : public Component {
  public:
    Ref<VoiceoverSequence> currentVO;
    std::function<void()> cancelCallback;

    void PlayLine(ScaffoldingLine line);
    void StopPlaying();
    void PlayNextBuilding();
    void PlaySomethingPositive();
    // Makes the choice of praise repeat from run to run (two runs of the same touches say the same lines).
    static void SeedLineChoice(std::uint32_t seed);

    // Every line some part of the game plays from the level scene (the help lines arrive with the help).
    static const std::vector<ScaffoldingLine>& PlayableLines();

    // The sequence of a line (a direct child named after it), or null.
    VoiceoverSequence* SequenceOf(ScaffoldingLine line) const;

    // The help slides' lines (Help1_1 ... Help8_3).
    static bool IsHelpSlideLine(ScaffoldingLine line);

  protected:
    void Awake() override;

  private:
    void ShowSpeaker(ScaffoldingLine line, VoiceoverSequence& vo);
    Ref<PeekingHost> speaker_;
};

}  // namespace nf
