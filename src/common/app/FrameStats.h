// Frame-time figures for `--stats`: how long frames took (median, 99th percentile, worst, how many missed
// a 60 Hz frame) and the most memory the process held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nf {

class FrameStats {
  public:
    // One 60 Hz frame, in seconds: longer frames are counted as missed.
    static constexpr double kFrameBudget = 1.0 / 60.0;
    // Frames paced a budget apart land a few hundredths of a millisecond either side of it; the time
    // between two frames counts as late only when a child could see it, a quarter of a frame past.
    static constexpr double kLateInterval = kFrameBudget * 1.25;

    // Samples longer than `limit` seconds are counted (frame work: a missed frame).
    explicit FrameStats(double limit = kFrameBudget) : limit_(limit) {}

    void Add(double seconds) { samples_.push_back(seconds); }
    std::size_t count() const { return samples_.size(); }

    struct Summary {
        double median = 0, p99 = 0, worst = 0;  // seconds
        std::size_t overBudget = 0;             // samples longer than the limit
    };
    // Percentiles by nearest rank; all zero without samples.
    Summary Summarize() const;
    // "median 4.12 ms, 99th 6.80 ms, worst 9.31 ms, 0 of 600 frames over 16.7 ms" (the limit).
    std::string Describe() const;

  private:
    double limit_;
    std::vector<double> samples_;
};

// The most resident memory this process has held so far, in bytes (0 where the system cannot tell).
std::uint64_t PeakMemoryBytes();

}  // namespace nf
