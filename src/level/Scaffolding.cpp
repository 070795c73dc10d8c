/*
 * Plays coaching lines one at a time and brings up the host who says them. A line's name leads to
 * the child object holding its voice-over sequence, and the same name finds the speaker in the
 * voice settings. Every new line goes through PlayLine, which first stops the old one and sends
 * its host away. The running sequence and its host are remembered for that purpose. The last
 * random choices are kept in GameData, so they outlast this component.
 */
#include "level/Scaffolding.h"

#include <array>
#include <random>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "level/HelpOverlay.h"
#include "progress/GameData.h"
#include "voice/PeekingHost.h"
#include "voice/VoiceoverSequence.h"
#include "voice/VoiceoverSettings.h"

namespace nf {

static const ComponentRegistration<Scaffolding> kScaffolding("Scaffolding", [](TypeBuilder<Scaffolding>& t) {
    t.Message("PlayLine", &Scaffolding::PlayLine);
    t.Message("StopPlaying", &Scaffolding::StopPlaying);
    t.Message("PlayNextBuilding", &Scaffolding::PlayNextBuilding);
    t.Message("PlaySomethingPositive", &Scaffolding::PlaySomethingPositive);
});

namespace {
// PlayNextBuilding walks through these in order, and GameData remembers the position.
constexpr std::array<ScaffoldingLine, 2> kNextBuilding = {ScaffoldingLine::NextBuilding2,
                                                          ScaffoldingLine::NextBuilding3};
// Keep at least two entries here: PlaySomethingPositive draws until it gets a different index from
// last time, and with one entry it could loop for ever.
constexpr std::array<ScaffoldingLine, 8> kPositive = {
    ScaffoldingLine::PositiveRivet1,    ScaffoldingLine::PositiveRivet2,
    ScaffoldingLine::PositiveRivet4,    ScaffoldingLine::PositiveRivet5,
    ScaffoldingLine::PositiveSprocket2, ScaffoldingLine::PositiveSprocket3,
    ScaffoldingLine::PositiveSprocket4, ScaffoldingLine::PositiveSprocket5};

// One generator serves all instances; it is seeded at random on first use.
std::mt19937& Dice() {
    static std::mt19937 dice{std::random_device{}()};
    return dice;
}
}  // namespace

// Awake checks this list against the scene. A line left out of it can still be played, but its
// missing sequence would not be named at start-up.
const std::vector<ScaffoldingLine>& Scaffolding::PlayableLines() {
    using L = ScaffoldingLine;
    static const std::vector<ScaffoldingLine> lines = {L::DragUpTheSides,
                                                       L::SwipeTheGround,
                                                       L::DontForgetYouHaveOtherShapes,
                                                       L::ThisShapeIsntInThePicture,
                                                       L::StackingYouGotIt,
                                                       L::StackingToRotate,
                                                       L::StackingThatsIt,
                                                       L::DragTheTopShape,
                                                       L::DoesThatMatchThePicture,
                                                       L::DoesThatMatchThePictureDoubleTap,
                                                       L::GreatJobThatsTheBottom,
                                                       L::GreatJobThatsTheBottomYouNeedToStack,
                                                       L::GoodAsNewYouNeedToStack,
                                                       L::ToStack,
                                                       L::GreatJobThatsTheBottomToChangeShapes,
                                                       L::GreatJobToChangeShapes,
                                                       L::Help1Combined,
                                                       L::Help3Combined,
                                                       L::Help6Combined,
                                                       L::Help7Combined,
                                                       L::Help8Combined,
                                                       L::NextBuilding2,
                                                       L::NextBuilding3,
                                                       L::PositiveRivet1,
                                                       L::PositiveRivet2,
                                                       L::PositiveRivet4,
                                                       L::PositiveRivet5,
                                                       L::PositiveSprocket2,
                                                       L::PositiveSprocket3,
                                                       L::PositiveSprocket4,
                                                       L::PositiveSprocket5};
    return lines;
}

void Scaffolding::Awake() {
    // A line whose child is missing plays nothing; name the gaps once, so a designer sees them.
    std::string missing;
    for (ScaffoldingLine line : PlayableLines())
        if (!SequenceOf(line)) missing += (missing.empty() ? "" : ", ") + Name(line);
    if (!missing.empty())
        log::Warning("Scaffolding " + gameObject().path() + ": no voice-over sequence for " + missing);
}

// The child object must bear exactly the line's name. The result is null for a line without a
// name, a missing child or a child without a sequence, and callers have to test for it.
VoiceoverSequence* Scaffolding::SequenceOf(ScaffoldingLine line) const {
    const std::string& name = Name(line);
    if (name.empty()) return nullptr;
    Transform* child = transform().Find(name);
    return child ? child->gameObject().GetComponent<VoiceoverSequence>() : nullptr;
}

// Stopping comes first, so NONE, or a line with no sequence, still silences whatever was playing.
void Scaffolding::PlayLine(ScaffoldingLine line) {
    StopPlaying();
    if (line == ScaffoldingLine::NONE) return;
    VoiceoverSequence* vo = SequenceOf(line);
    if (!vo) {
        log::Debug("Scaffolding: no line " + Name(line) + " to play");
        return;
    }
    log::Debug("Scaffolding plays " + Name(line));
    // Remembered so that the next StopPlaying can find the sequence and end it.
    currentVO = vo;
    vo->PlayVO();
    ShowSpeaker(line, *vo);
}

// Tries all 24 pairs of 8 levels and 3 slides. If the help gets more of either, these bounds must
// grow too, or the new lines would be treated as ordinary coaching.
bool Scaffolding::IsHelpSlideLine(ScaffoldingLine line) {
    for (int level = 0; level < 8; ++level)
        for (int slide = 0; slide < 3; ++slide)
            if (HelpOverlay::LineFor(level, slide) == line) return true;
    return false;
}

// The voice has already started when this runs, so each early return only means that no host
// appears. Lines from the help slides bring up nobody.
void Scaffolding::ShowSpeaker(ScaffoldingLine line, VoiceoverSequence& vo) {
    if (IsHelpSlideLine(line)) return;
    const VoiceoverSettings::CoachingRow* row = VoiceoverSettings::FindCoachingRow(Name(line));
    if (!row) {
        log::Debug("Scaffolding: nobody is known to say " + Name(line) + "; no host comes up");
        return;
    }
    PeekingHost* host = PeekingHost::Find(world(), row->speaker);
    if (!host) return;  // a scene without peeking hosts
    host->Speak(vo, row->row);
    speaker_ = host;
}

// Both references are cleared before the callback runs, so it finds nothing playing. It is called
// even when there was nothing to stop, and also at the start of each PlayLine. A callback that
// calls StopPlaying or PlayLine comes back here and is called again.
void Scaffolding::StopPlaying() {
    if (VoiceoverSequence* vo = currentVO.get()) vo->StopVO();
    currentVO.reset();
    if (PeekingHost* host = speaker_.get()) host->Leave();
    speaker_.reset();
    if (cancelCallback) cancelCallback();
}

void Scaffolding::PlayNextBuilding() {
    int i = GameData::lastRandomNextIndex + 1;
    // With two lines the index goes 0, 1, 0: after 1 comes 2, which is out of range and wraps. A
    // stored -1 also gives 0.
    if (i >= int(kNextBuilding.size()) || i < 0) i = 0;
    GameData::lastRandomNextIndex = i;
    PlayLine(kNextBuilding[std::size_t(i)]);
}

// Draws from 0 to 7 and repeats the draw while it equals the last choice, so the same praise never
// comes twice running. If the last was 3, a 3 is thrown away and the other seven stay equally
// likely.
void Scaffolding::PlaySomethingPositive() {
    std::uniform_int_distribution<int> pick(0, int(kPositive.size()) - 1);
    int i = pick(Dice());
    while (i == GameData::lastRandomPositiveIndex) i = pick(Dice());
    GameData::lastRandomPositiveIndex = i;
    PlayLine(kPositive[std::size_t(i)]);
}

// Makes the praise repeatable: the same seed and the same stored last index give the same sequence
// with the same standard library. PlayNextBuilding does not use the generator.
void Scaffolding::SeedLineChoice(std::uint32_t seed) { Dice().seed(seed); }

}  // namespace nf
