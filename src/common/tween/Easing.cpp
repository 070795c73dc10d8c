/*
 * Turns progress into an eased fraction and translates between curves and their names. Evaluate
 * settles both ends first and then picks the formula, building most in-out curves from an in-curve
 * through InOutOf. kNames is the one table behind EaseFromName and EaseName. EaseByName adds the
 * forgiving lookup, which falls back to kDefaultEase and remembers the unknown names it has warned
 * about.
 */
#include "common/tween/Easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "common/core/Log.h"

namespace nf {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;  // about 10 % overshoot
// InOutOf halves the dip of its in-curve, so the constant is raised to about 2.595: that dips to
// about -0.2, and halving leaves the same 10 % as kBack.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at height 1. n equals d * d, so the first reaches 1 at t = 1 / d, and
// the next, with its lowest point at 1.5 / d, starts there at 0.25 + 0.75 = 1. The later arcs
// bottom out at 0.9375 and 0.984375.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out from an in-curve: the first half eases in, the second half mirrors it.
template <class In>
float InOutOf(float t, In in) {
    // With in = x * x, t = 0.75 takes the second branch: in(0.5) / 2 = 0.125, giving 0.875. The
    // halves meet at 0.5 because in(1) is 1.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

struct Named {
    std::string_view name;
    Ease ease;
};
// clang-format off
constexpr Named kNames[] = {
    {"linear", Ease::Linear},
    {"easeInQuad", Ease::InQuad},       {"easeOutQuad", Ease::OutQuad},       {"easeInOutQuad", Ease::InOutQuad},
    {"easeInCubic", Ease::InCubic},     {"easeOutCubic", Ease::OutCubic},     {"easeInOutCubic", Ease::InOutCubic},
    {"easeInQuart", Ease::InQuart},     {"easeOutQuart", Ease::OutQuart},     {"easeInOutQuart", Ease::InOutQuart},
    {"easeInQuint", Ease::InQuint},     {"easeOutQuint", Ease::OutQuint},     {"easeInOutQuint", Ease::InOutQuint},
    {"easeInSine", Ease::InSine},       {"easeOutSine", Ease::OutSine},       {"easeInOutSine", Ease::InOutSine},
    {"easeInExpo", Ease::InExpo},       {"easeOutExpo", Ease::OutExpo},       {"easeInOutExpo", Ease::InOutExpo},
    {"easeInCirc", Ease::InCirc},       {"easeOutCirc", Ease::OutCirc},       {"easeInOutCirc", Ease::InOutCirc},
    {"easeInBack", Ease::InBack},       {"easeOutBack", Ease::OutBack},       {"easeInOutBack", Ease::InOutBack},
    {"easeInElastic", Ease::InElastic}, {"easeOutElastic", Ease::OutElastic}, {"easeInOutElastic", Ease::InOutElastic},
    {"easeInBounce", Ease::InBounce},   {"easeOutBounce", Ease::OutBounce},   {"easeInOutBounce", Ease::InOutBounce},
    {"spring", Ease::Spring},
};
// clang-format on
static_assert(std::size(kNames) == kEaseCount, "every curve has a name");

// The casts keep bytes above 127 from reaching tolower as negative values, for which its behaviour
// is undefined.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Settling both ends here makes them exact for every curve; InExpo, for one, would otherwise
    // give 2^-10 at t = 0.
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    const float u = 1 - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - u * u;
        case Ease::InOutQuad:
            return InOutOf(t, [](float x) { return x * x; });
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - u * u * u;
        case Ease::InOutCubic:
            return InOutOf(t, [](float x) { return x * x * x; });
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - u * u * u * u;
        case Ease::InOutQuart:
            return InOutOf(t, [](float x) { return x * x * x * x; });
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1 - u * u * u * u * u;
        case Ease::InOutQuint:
            return InOutOf(t, [](float x) { return x * x * x * x * x; });
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(t * kPi)) / 2;
        case Ease::InExpo:
            return std::exp2(10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::exp2(-10 * t);
        case Ease::InOutExpo:
            return InOutOf(t, [](float x) { return x > 0 ? std::exp2(10 * x - 10) : 0.0f; });
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - u * u);
        case Ease::InOutCirc:
            return InOutOf(t, [](float x) { return 1 - std::sqrt(std::max(0.0f, 1 - x * x)); });
        case Ease::InBack:
            // The bracket is negative until t is about 0.63, which pulls the curve below 0 before
            // it rises.
            return t * t * ((kBack + 1) * t - kBack);
        case Ease::OutBack:
            return 1 - u * u * ((kBack + 1) * u - kBack);
        case Ease::InOutBack:
            return InOutOf(t, [](float x) { return x * x * ((kBackInOut + 1) * x - kBackInOut); });
        case Ease::InElastic:
            // At t = 1 the sine's argument is -0.75 * 2 pi / 3 = -pi / 2, so the two minus signs
            // cancel to 1.
            return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * (2 * kPi / 3));
        case Ease::OutElastic:
            return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * (2 * kPi / 3)) + 1;
        case Ease::InOutElastic:
            return InOutOf(t, [](float x) {
                return x > 0 ? -std::exp2(10 * x - 10) * std::sin((10 * x - 11.125f) * (2 * kPi / 4.5f))
                             : 0.0f;
            });
        case Ease::InBounce:
            return 1 - OutBounce(u);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOutOf(t, [](float x) { return 1 - OutBounce(1 - x); });
        case Ease::Spring:
            // A damped wobble about the end value; the (1 - t) factor lands it exactly at t = 1.
            return 1 - u * std::exp(-5 * t) * std::cos(3 * kPi * t);
    }
    // Reached only by a value outside the enumerators, which then runs as linear.
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (const Named& n : kNames)
        if (SameIgnoringCase(n.name, name)) return n.ease;
    return std::nullopt;
}

// The returned view points at a string literal in kNames, so it stays valid for the whole run.
std::string_view EaseName(Ease ease) {
    for (const Named& n : kNames)
        if (n.ease == ease) return n.name;
    return "linear";
}

Ease EaseByName(std::string_view name) {
    if (name.empty()) return kDefaultEase;
    if (auto e = EaseFromName(name)) return *e;
    // The set lasts for the whole run and compares case exactly, so "foo" and "Foo" each warn
    // once.
    static std::set<std::string, std::less<>> warned;
    if (warned.insert(std::string(name)).second)
        log::Warning("Unknown easing \"" + std::string(name) + "\"; using " +
                     std::string(EaseName(kDefaultEase)));
    return kDefaultEase;
}

}  // namespace nf
