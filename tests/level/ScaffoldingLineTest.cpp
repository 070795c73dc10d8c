/*
 * Checks the two-way mapping between line values and their text names, for both ScaffoldingLine
 * and VoiceoverLine. Name turns a value into text, and the parse functions turn text back into an
 * optional value that is empty when nothing matches. A few values are pinned to fixed numbers, and
 * loops then walk from 0 up to each count, so a value without a name of its own fails.
 */
#include <gtest/gtest.h>

#include "level/ScaffoldingLine.h"
#include "voice/VoiceoverLine.h"

namespace nf {
namespace {

TEST(LineNamesTest, NamesAndValuesGoBothWays) {
    struct Case {
        ScaffoldingLine line;
        const char* name;
    } cases[] = {{ScaffoldingLine::DragUpTheSides, "DragUpTheSides"},
                 {ScaffoldingLine::Help1_1, "Help1_1"},
                 {ScaffoldingLine::Help1Combined, "Help1Combined"},
                 {ScaffoldingLine::GoodAsNewYouNeedToStack, "GoodAsNewYouNeedToStack"},
                 {ScaffoldingLine::NONE, "NONE"},
                 {ScaffoldingLine::DoesThatMatchThePictureDoubleTap, "DoesThatMatchThePictureDoubleTap"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Name(c.line), c.name);
        EXPECT_EQ(ParseScaffoldingLine(c.name), c.line);
    }
    // NONE is not the last value: one more line follows it at 64, so NONE cannot serve as a count
    // or an end marker.
    EXPECT_EQ(static_cast<int>(ScaffoldingLine::NONE), 63);
    EXPECT_EQ(static_cast<int>(ScaffoldingLine::DoesThatMatchThePictureDoubleTap), 64);
    EXPECT_EQ(ScaffoldingLineNames().size(), std::size_t(kScaffoldingLineCount));
    // Two values sharing one name would both parse to the same value, so the round trip fails for
    // one of them.
    for (int i = 0; i < kScaffoldingLineCount; ++i)
        EXPECT_EQ(ParseScaffoldingLine(Name(ScaffoldingLine(i))), ScaffoldingLine(i)) << i;

    EXPECT_EQ(Name(VoiceoverLine::Sprocket_TapOnTheShapeShort), "Sprocket_TapOnTheShapeShort");
    EXPECT_EQ(ParseVoiceoverLine("Complete_Rivet_OneStar"), VoiceoverLine::Complete_Rivet_OneStar);
    EXPECT_EQ(static_cast<int>(VoiceoverLine::Complete_Rivet_OneStar), 19);
    for (int i = 0; i < kVoiceoverLineCount; ++i)
        EXPECT_EQ(ParseVoiceoverLine(Name(VoiceoverLine(i))), VoiceoverLine(i)) << i;
}

TEST(LineNamesTest, UnknownNamesAndValuesFindNothing) {
    // Matching is exact: a lower-case first letter or a trailing space is enough to find nothing,
    // and the empty text is no name either.
    for (const char* bad : {"", "dragUpTheSides", "Help9_1", "DragUpTheSides "}) {
        EXPECT_FALSE(ParseScaffoldingLine(bad).has_value()) << bad;
        EXPECT_FALSE(ParseVoiceoverLine(bad).has_value()) << bad;
    }
    // 65 is one past the value pinned at 64, and -1 checks the lower end; both give an empty name
    // instead of an index outside the names.
    EXPECT_EQ(Name(ScaffoldingLine(65)), "");
    EXPECT_EQ(Name(ScaffoldingLine(-1)), "");
    EXPECT_EQ(Name(VoiceoverLine(29)), "");
}

}  // namespace
}  // namespace nf
