#include "level/HelpOverlay.h"

#include <algorithm>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"
#include "common/render/Mesh.h"
#include "common/sprite/Sprite.h"
#include "common/sprite/SpriteCollection.h"
#include "common/tween/Tween.h"
#include "progress/GameData.h"
#include "voice/VoiceoverSequence.h"

namespace nf {

static const ComponentRegistration<HelpOverlay> kHelpOverlay("HelpOverlay", [](TypeBuilder<HelpOverlay>& t) {
    t.Field("slides", &HelpOverlay::slides);
    t.Field("vo", &HelpOverlay::vo);
    t.Message("Start", &HelpOverlay::Setup);
    t.Message("Setup", &HelpOverlay::Setup);
    t.Message("Show", &HelpOverlay::Show);
    t.Message("Hide", &HelpOverlay::Hide);
    t.Message("HideHelp", &HelpOverlay::HideHelp);
    t.Message("GotoPrev", &HelpOverlay::GotoPrev);
    t.Message("GotoNext", &HelpOverlay::GotoNext);
    t.Message("UpdateCurrentSlide", &HelpOverlay::UpdateCurrentSlide);
    t.Message("UpdatePreviousSlide", &HelpOverlay::UpdatePreviousSlide);
});

namespace {
void SetAlpha(SpriteBase* s, float alpha) {
    if (!s) return;
    Color c = s->color();
    c.a = alpha;
    s->setColor(c);
}
}  // namespace

ScaffoldingLine HelpOverlay::LineFor(int levelIndex, int slide) {
    if (levelIndex < 0 || levelIndex >= GameData::kLevelCount || slide < 0 || slide > 2)
        return ScaffoldingLine::NONE;
    // Each level's three lines are named Help<level>_1 .. Help<level>_3.
    auto line =
        ParseScaffoldingLine("Help" + std::to_string(levelIndex + 1) + "_" + std::to_string(slide + 1));
    return line ? *line : ScaffoldingLine::NONE;
}

void HelpOverlay::Setup() {
    levelManager = world().FindWithTag("LevelManager");
    ResetSlides();
    if (GameObject* scaffolding = world().Find("Scaffolding")) {
        for (auto& v : vo)
            if (VoiceoverSequence* seq = v.get())
                if (seq->transform().parent() != &scaffolding->transform())
                    seq->transform().SetParent(&scaffolding->transform(), false);
    } else if (!vo.empty()) {
        log::Warning("HelpOverlay " + gameObject().path() +
                     ": no Scaffolding object; the slides stay silent");
    }
    if (slideIndex >= 0 && slideIndex < int(slides.size()))
        currentSlide = previousSlide = slides[std::size_t(slideIndex)];
}

void HelpOverlay::ResetSlides() {
    slideIndex = 0;
    for (std::size_t i = 0; i < slides.size(); ++i) SetAlpha(slides[i].get(), i == 0 ? 1.0f : 0.0f);
    StopRoutine("AutoAdvance");
}

std::vector<std::shared_ptr<Texture>> HelpOverlay::SlidePictures() const {
    std::vector<std::shared_ptr<Texture>> pictures;
    for (auto& slide : slides)
        if (SpriteBase* s = slide.get(); s && s->collection())
            if (const SpriteSheet* sheet = s->collection()->sheet(); sheet && sheet->texture)
                if (std::find(pictures.begin(), pictures.end(), sheet->texture) == pictures.end())
                    pictures.push_back(sheet->texture);
    return pictures;
}

bool HelpOverlay::SlidePicturesRead(bool wait) {
    const auto pictures = SlidePictures();
    for (auto& t : pictures) t->ReadPixelsAhead();  // all at once, each on its own thread
    bool ready = true;
    for (auto& t : pictures) ready = t->PixelsReady(wait) && ready;
    return ready;
}

void HelpOverlay::Show() {
    StopRoutine("Reveal");
    // The pages' pictures are read the first time help is asked for, on workers while the screen dims
    // (a few frames), and the panel slides in once they are there: until then they cost nothing, and the
    // frame that shows them does not decode them. Runs with a fixed step wait for them instead, so they
    // repeat frame for frame.
    if (SlidePicturesRead(world().time().fixedStep > 0)) {
        Reveal();
    } else {
        StartRoutine("Reveal", RevealOnceRead());
    }
}

Routine HelpOverlay::RevealOnceRead() {
    while (!SlidePicturesRead(false)) co_await NextFrame();
    // Handed to the GPU a few rows a frame rather than all in the frame that first shows them; the panel
    // slides in once they are there (or after a second, whatever else is on its way).
    for (auto& t : SlidePictures()) QueueUploadAhead(t);
    for (int i = 0; i < kMaxUploadFrames && UploadsAheadPending(); ++i) co_await NextFrame();
    Reveal();
}

void HelpOverlay::Reveal() {
    SendMessageUpwards(&gameObject(), "SlideIn");
    ResetSlides();
    if (slides.empty()) {
        log::Warning("HelpOverlay " + gameObject().path() + ": no slides to show");
        return;
    }
    ShowSlide(0);
}

void HelpOverlay::ShowSlide(int index) {
    if (index < 0 || index >= int(slides.size())) return;
    StopRoutine("AutoAdvance");
    previousSlide = currentSlide;
    Tween::Value(&gameObject(), 1, 0, kFadeSeconds).Easing("easeInOutQuad").OnUpdate("UpdatePreviousSlide");
    currentSlide = slides[std::size_t(index)];
    Tween::Value(&gameObject(), 0, 1, kFadeSeconds).Easing("easeInOutQuad").OnUpdate("UpdateCurrentSlide");
    PlayVO();
    StartRoutine("AutoAdvance", AutoAdvance());
}

void HelpOverlay::UpdateCurrentSlide(float fadeValue) {
    if (SpriteBase* s = currentSlide.get()) s->setColor({1, 1, 1, fadeValue});
}

void HelpOverlay::UpdatePreviousSlide(float fadeValue) {
    // Showing slide 0 again after a reset fades the same sprite both ways: the fade-in wins.
    if (previousSlide == currentSlide) return;
    if (SpriteBase* s = previousSlide.get()) s->setColor({1, 1, 1, fadeValue});
}

void HelpOverlay::PlayVO() {
    ScaffoldingLine line = LineFor(GameData::levelIndex, slideIndex);
    if (line == ScaffoldingLine::NONE) return;
    if (GameObject* lm = levelManager.get()) SendMessage(lm, "PlayHelpVO", int(line));
}

Routine HelpOverlay::AutoAdvance() {
    co_await Wait(kAutoAdvanceSeconds);
    GotoNext();
}

void HelpOverlay::GotoNext() {
    if (slideIndex < int(slides.size()) - 1) ShowSlide(++slideIndex);
}

void HelpOverlay::GotoPrev() {
    if (slideIndex > 0) ShowSlide(--slideIndex);
}

void HelpOverlay::Hide() {
    StopRoutine("Reveal");
    StopRoutine("AutoAdvance");
    SendMessageUpwards(&gameObject(), "SlideOut");
}

void HelpOverlay::HideHelp() {
    if (GameObject* lm = levelManager.get()) SendMessage(lm, "HideHelp");
}

}  // namespace nf
