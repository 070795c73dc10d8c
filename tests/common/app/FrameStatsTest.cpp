/*
 * These tests check the summary drawn from recorded frame times: median, 99th percentile, worst
 * and the number over a budget. Cases are written in milliseconds, while FrameStats takes and
 * returns seconds, so values are converted on the way in and out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app/FrameStats.h"
#include "support/CaseName.h"

namespace nf {
namespace {

struct Case {
    const char* name;
    std::vector<double> milliseconds;
    double median, p99, worst;
    std::size_t over;
};

class FrameStatsTest : public ::testing::TestWithParam<Case> {};

TEST_P(FrameStatsTest, Summarizes) {
    FrameStats stats;
    for (double ms : GetParam().milliseconds) stats.Add(ms / 1000.0);
    FrameStats::Summary s = stats.Summarize();
    EXPECT_NEAR(s.median * 1000.0, GetParam().median, 1e-9);
    EXPECT_NEAR(s.p99 * 1000.0, GetParam().p99, 1e-9);
    EXPECT_NEAR(s.worst * 1000.0, GetParam().worst, 1e-9);
    EXPECT_EQ(s.overBudget, GetParam().over);
}

std::vector<double> HundredFramesOneSlow() {
    // Sorted, this is 98 tens, then 16 and 40, so the 99th of 100 values is 16 and only the 40 is
    // over budget.
    std::vector<double> ms(100, 10.0);
    ms[37] = 40.0;  // a load frame in the middle
    ms[80] = 16.0;  // just inside a 60 Hz frame
    return ms;
}

INSTANTIATE_TEST_SUITE_P(
    Figures, FrameStatsTest,
    ::testing::Values(Case{"NoFrames", {}, 0, 0, 0, 0}, Case{"OneFrame", {5}, 5, 5, 5, 0},
                      Case{"EvenCountAveragesTheMiddleTwo", {4, 1, 3, 2}, 2.5, 4, 4, 0},
                      Case{"JustOverTheBudgetCounts", {16.6, 16.8, 33.4}, 16.8, 33.4, 33.4, 2},
                      Case{"NinetyNinthOfAHundredIsTheSecondWorst", HundredFramesOneSlow(), 10, 16, 40, 1}),
    test::CaseName());

// Frames paced a budget apart jitter round it; only one shown visibly late counts.
TEST(FrameStatsTest, FramesApartCountOnlyWhenVisiblyLate) {
    FrameStats intervals(FrameStats::kLateInterval);
    // Both 16.80 and 20.0 would exceed the default budget, but they stay under the 20.8 ms limit,
    // leaving only 33.4.
    for (double ms : {16.60, 16.75, 16.80, 20.0, 33.4}) intervals.Add(ms / 1000.0);
    EXPECT_EQ(intervals.Summarize().overBudget, 1u);
    EXPECT_NE(intervals.Describe().find("1 of 5 frames over 20.8 ms"), std::string::npos)
        << intervals.Describe();
}

// The bound of one mebibyte also catches a zero or a figure left in kilobytes.
TEST(FrameStatsTest, PeakMemoryIsKnownHere) { EXPECT_GT(PeakMemoryBytes(), 1024u * 1024u); }

}  // namespace
}  // namespace nf
