// How the build turns a clip's phoneme timings into a lip-sync row.
#include <gtest/gtest.h>

#include "voice/LipSync.h"

namespace nf {
namespace {

using lipsync::Pair;

// Each time is where its phone ends, so a phone starts at the end of the one before: {0.1, "pau"},
// {0.2, "p"} puts the "p" from 0.1 to 0.2.
lipsync::Timing Say(double length, std::vector<lipsync::Phone> phones) { return {length, std::move(phones)}; }

// Stops at the first broken rule, writes the reason to why and returns false through the comma
// expression. On success why is left as it was, and an empty row passes.
bool WellFormed(const std::vector<Pair>& row, std::string* why) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i].key < 0 || row[i].key > 9) return *why = "key out of 0-9", false;
        if (row[i].time < 0 || row[i].time >= 1) return *why = "time outside [0, 1)", false;
        // The gap must be larger than 0.0005, half of the last digit that FormatRow prints, so
        // 0.1000 followed by 0.1004 fails although the times do increase.
        if (i > 0 && !(row[i].time > row[i - 1].time + 0.0005)) return *why = "times do not increase", false;
    }
    if (!row.empty() && row[0].key != 0) return *why = "does not start closed", false;
    return true;
}

TEST(LipSyncTest, PhonesBecomeMouthShapesWithSilenceClosed) {
    // "pick one": pau p ih k w ah n pau
    auto timing = Say(1.0, {{0.1, "pau"},
                            {0.2, "p"},
                            {0.3, "ih"},
                            {0.4, "k"},
                            {0.5, "w"},
                            {0.6, "ah"},
                            {0.7, "n"},
                            {1.0, "pau"}});
    // A shape takes the start of its phone, so "w", which ends at 0.5, gives key 6 at 0.4, and the
    // closing silence gives key 0 at 0.7.
    auto shapes = lipsync::MouthShapes(timing);
    std::vector<Pair> expected = {{0, 0.0}, {9, 0.1}, {7, 0.2}, {2, 0.3},
                                  {6, 0.4}, {3, 0.5}, {8, 0.6}, {0, 0.7}};
    ASSERT_EQ(shapes.size(), expected.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i].key, expected[i].key) << i;
        EXPECT_NEAR(shapes[i].time, expected[i].time, 1e-9) << i;
    }
    // Neighbours with the same mouth are one shape; unknown phones are a closed mouth.
    auto merged =
        lipsync::MouthShapes(Say(1.0, {{0.2, "pau"}, {0.4, "s"}, {0.6, "t"}, {0.8, "zz"}, {1.0, "pau"}}));
    // "s" and "t" share key 8 and become one shape at 0.2. "zz" is closed like the "pau" after it,
    // so those two are one shape at 0.6.
    EXPECT_EQ(merged, (std::vector<Pair>{{0, 0.0}, {8, 0.2}, {0, 0.6}}));
}

TEST(LipSyncTest, RowsGetExactlyTheirPairCount) {
    auto timing = Say(2.0, {{0.15, "pau"},
                            {0.3, "hh"},
                            {0.36, "uh"},
                            {0.44, "r"},
                            {0.8, "ey"},
                            {0.95, "pau"},
                            {1.05, "y"},
                            {1.2, "uw"},
                            {1.3, "d"},
                            {1.45, "ih"},
                            {1.5, "d"},
                            {1.65, "ih"},
                            {1.72, "t"},
                            {2.0, "pau"}});
    auto shapes = lipsync::MouthShapes(timing);
    // Fourteen phones give at most fourteen shapes, so 17, 35 and 60 make Reduce add pairs, while
    // a small count such as 1 or 3 makes it drop some. shapes.size() is the border between the
    // two.
    for (int count : {1, 3, 6, 9, int(shapes.size()), 17, 35, 60}) {
        SCOPED_TRACE("count " + std::to_string(count));
        auto row = lipsync::Reduce(shapes, count);
        ASSERT_EQ(int(row.size()), count);
        std::string why;
        EXPECT_TRUE(WellFormed(row, &why)) << why << ": " << lipsync::FormatRow(row);
        // The first phone of the words keeps its place when shapes are only added.
        if (count >= int(shapes.size())) {
            EXPECT_NEAR(row[1].time, 0.075, 0.001);
        }
    }
    EXPECT_TRUE(lipsync::Reduce(shapes, 0).empty());
}

TEST(LipSyncTest, TheLongestSoundsSplitFirstAndSilenceStaysClosed) {
    // One long "ah" between two silences: extra shapes all go into the sound.
    auto shapes = lipsync::MouthShapes(Say(1.0, {{0.3, "pau"}, {0.7, "aa"}, {1.0, "pau"}}));
    // Three shapes come in, so two have to be added. With both silences left whole, the row is
    // closed, three open mouths, and closed again from 0.7.
    auto row = lipsync::Reduce(shapes, 5);
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row.front().key, 0);
    EXPECT_EQ(row.back().key, 0);
    EXPECT_NEAR(row.back().time, 0.7, 0.001);
    for (std::size_t i = 1; i + 1 < row.size(); ++i)
        EXPECT_NE(row[i].key, 0) << "the mouth is open while it speaks";
}

TEST(LipSyncTest, ACoachingLineKeepsEveryShapeUpToWhatAFrameScans) {
    // A short line keeps all its shapes, exactly where the words put them.
    auto shapes = lipsync::MouthShapes(Say(1.0, {{0.3, "pau"}, {0.5, "aa"}, {0.7, "m"}, {1.0, "pau"}}));
    EXPECT_EQ(lipsync::FormatRow(lipsync::NaturalRow(shapes)), "0,0.000,4,0.300,9,0.500,0,0.700");
    // A long one is folded to the most the game scans, still well formed.
    std::vector<lipsync::Phone> many;
    const char* phones[] = {"aa", "s", "m", "ow", "pau"};
    // The last phone ends at 0.01 * 200 = 2.0, the clip's length. The line opens on "aa", not on
    // silence, yet WellFormed still asks for a first key of 0.
    for (int i = 0; i < 200; ++i) many.push_back({0.01 * (i + 1), phones[i % 5]});
    auto row = lipsync::NaturalRow(lipsync::MouthShapes(Say(2.0, many)));
    EXPECT_EQ(int(row.size()), lipsync::kMostPairs);
    std::string why;
    EXPECT_TRUE(WellFormed(row, &why)) << why;
    // Nothing but silence: a mouth that stays closed.
    EXPECT_EQ(lipsync::NaturalRow(lipsync::MouthShapes(Say(1.0, {{1.0, "pau"}}))),
              (std::vector<Pair>{{0, 0.0}}));
}

TEST(LipSyncTest, FormatAndTimingFiles) {
    EXPECT_EQ(lipsync::FormatRow({{0, 0.0}, {8, 0.1}, {5, 0.25}}), "0,0.000,8,0.100,5,0.250");
    std::string error;
    auto ok = lipsync::ParseTiming("length 1.5\n0.2 pau\n0.4 hh\n1.5 pau\n", &error);
    ASSERT_TRUE(ok) << error;
    EXPECT_DOUBLE_EQ(ok->length, 1.5);
    ASSERT_EQ(ok->phones.size(), 3u);
    EXPECT_EQ(ok->phones[1].name, "hh");
    struct Case {
        const char* name;
        const char* text;
        const char* error;
    } cases[] = {
        {"no length", "0.2 pau\n", "length"},
        {"zero length", "length 0\n0.2 pau\n", "length"},
        {"no phones", "length 1\n", "no phones"},
        {"time without phone", "length 1\n0.2", "without a phone"},
        {"backwards", "length 1\n0.5 pau\n0.2 hh\n", "back in time"},
        {"not a number", "length 1\n0.2 pau\nabc hh\n", "expected a time"},
    };
    for (const Case& c : cases) {
        // Cleared so that a message from the previous case cannot satisfy the search for this one.
        error.clear();
        EXPECT_FALSE(lipsync::ParseTiming(c.text, &error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

}  // namespace
}  // namespace nf
