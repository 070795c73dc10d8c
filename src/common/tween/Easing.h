// Easing curves for tweens, looked up by the names scene code and data use ("easeInOutQuad", ...).
//
// Every curve maps progress t in [0, 1] to an eased fraction with f(0) = 0 and f(1) = 1 exactly; Back,
// Elastic and Spring overshoot in between. The curves are Penner's equations written for b = 0, c = 1,
// d = 1. Names match case-insensitively, so the older spelling "easeinOutQuad" is easeInOutQuad.
#pragma once

#include <optional>
#include <string_view>

namespace nf {

// clang-format off
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Spring,  // settles on the end value with a few damped wobbles
};
// clang-format on
constexpr int kEaseCount = int(Ease::Spring) + 1;

// The curve a tween gets when it names none: soft at both ends, like most of the game's own motion, so
// an unnamed fade or turn does not look different from the rest.
constexpr Ease kDefaultEase = Ease::InOutQuad;

// The eased fraction for progress t; t is clamped to [0, 1].
float Evaluate(Ease ease, float t);

// "linear", "spring", "easeInQuad" ... "easeInOutBounce", matched without regard to case.
std::optional<Ease> EaseFromName(std::string_view name);
// The usual spelling of the curve's name ("easeInOutQuad").
std::string_view EaseName(Ease ease);
// EaseFromName for names written in scenes and code: an unknown name logs a warning (once per name)
// and gives kDefaultEase; an empty name gives kDefaultEase quietly.
Ease EaseByName(std::string_view name);

}  // namespace nf
