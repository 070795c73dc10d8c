/*
 * Checks the easing curves as functions from progress to eased value, and the lookup of curves by
 * name. Most tests walk the enumeration by index and compare curves with properties they share,
 * such as fixed ends, continuity and mirror symmetry. A small table of known values then pins down
 * individual formulas, which the shared properties alone would not do.
 */
#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "common/tween/Easing.h"

namespace nf {
namespace {

// Relies on the enumerators being numbered from 0 without gaps up to kEaseCount - 1.
Ease At(int i) { return static_cast<Ease>(i); }

TEST(EasingTest, EveryCurveRunsFromZeroToOneWithoutJumps) {
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease e = At(i);
        SCOPED_TRACE(std::string(EaseName(e)));
        EXPECT_FLOAT_EQ(Evaluate(e, 0), 0);
        EXPECT_FLOAT_EQ(Evaluate(e, 1), 1);
        // Just inside the ends and across the middle the curves are continuous (the exact ends are
        // handled apart for some, which would hide a wrong constant; Circ is steep there, hence the
        // small step).
        constexpr float d = 1e-6f;
        EXPECT_NEAR(Evaluate(e, d), 0, 0.01f);
        EXPECT_NEAR(Evaluate(e, 1 - d), 1, 0.01f);
        // The halves of an InOut curve meet at 0.5, so a wrong constant in one of them shows as a
        // jump here.
        EXPECT_NEAR(Evaluate(e, 0.5f - d), Evaluate(e, 0.5f + d), 0.01f);
        // Progress outside 0..1 is clamped.
        EXPECT_FLOAT_EQ(Evaluate(e, -0.5f), 0);
        EXPECT_FLOAT_EQ(Evaluate(e, 1.5f), 1);
    }
}

TEST(EasingTest, OutCurvesMirrorInCurvesAndInOutCurvesAreSymmetric) {
    // Families are laid out In, Out, InOut from InQuad to InBounce.
    for (int first = int(Ease::InQuad); first <= int(Ease::InBounce); first += 3) {
        const Ease in = At(first), out = At(first + 1), inOut = At(first + 2);
        SCOPED_TRACE(std::string(EaseName(in)));
        for (float t = 0.05f; t < 1; t += 0.05f) {
            EXPECT_NEAR(Evaluate(out, t), 1 - Evaluate(in, 1 - t), 1e-4f) << "t " << t;
            // Point symmetry about the middle: InOutQuad gives 0.125 at 0.25, so it must give
            // 0.875 at 0.75.
            EXPECT_NEAR(Evaluate(inOut, 1 - t), 1 - Evaluate(inOut, t), 1e-4f) << "t " << t;
        }
    }
}

TEST(EasingTest, KnownValues) {
    // The values follow from the formulas, for example 2 * 0.25 * 0.25 = 0.125 for InOutQuad and 4
    // * 0.25^3 = 0.0625 for InOutCubic.
    struct Case {
        Ease ease;
        float t;
        float expected;
    } cases[] = {
        {Ease::Linear, 0.3f, 0.3f},         {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},       {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.5f, 0.5f},      {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::OutSine, 0.5f, 0.70711f},
        {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::OutExpo, 0.5f, 0.96875f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-4f) << EaseName(c.ease) << " at " << c.t;
}

TEST(EasingTest, BackElasticAndSpringOvershoot) {
    for (Ease e : {Ease::OutBack, Ease::OutElastic, Ease::Spring}) {
        // Sampled in steps of 0.01. The lower bound proves a real overshoot beyond rounding, the
        // upper one that it stays moderate.
        float peak = 0;
        for (float t = 0; t <= 1; t += 0.01f) peak = std::max(peak, Evaluate(e, t));
        EXPECT_GT(peak, 1.01f) << EaseName(e);
        EXPECT_LT(peak, 1.5f) << EaseName(e);
    }
}

TEST(EasingTest, NamesMatchWithoutRegardToCase) {
    for (int i = 0; i < kEaseCount; ++i) EXPECT_EQ(EaseFromName(EaseName(At(i))), At(i)) << EaseName(At(i));
    for (const char* spelling : {"easeInOutQuad", "easeinOutQuad", "EASEINOUTQUAD"}) {
        ASSERT_EQ(EaseFromName(spelling), Ease::InOutQuad) << spelling;
        EXPECT_EQ(Evaluate(EaseByName(spelling), 0.3f), Evaluate(EaseByName("easeInOutQuad"), 0.3f));
    }
    EXPECT_EQ(EaseFromName("easeOutBack"), Ease::OutBack);
    EXPECT_EQ(EaseFromName("easeOutQuad"), Ease::OutQuad);
    // One letter too many must fail, so a matching beginning is not enough.
    EXPECT_FALSE(EaseFromName("easeInOutQuadd").has_value());
}

// Both calls fall back to the default curve, but a name asked for repeatedly must not fill the
// log.
TEST(EasingTest, UnknownNameWarnsOnceAndGivesTheDefault) {
    test::LogCapture logs;
    EXPECT_EQ(EaseByName("easeSideways"), kDefaultEase);
    EXPECT_EQ(EaseByName("easeSideways"), kDefaultEase);
    int warnings = 0;
    for (const std::string& line : logs.lines) warnings += line.find("easeSideways") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // Drops the warning counted above, so that the last check sees only what the next call logs.
    logs.lines.clear();
    EXPECT_EQ(EaseByName(""), kDefaultEase);
    EXPECT_TRUE(logs.lines.empty());
}

}  // namespace
}  // namespace nf
