/*
 * Reduces the recorded frame times to a few figures and a printable line, and asks the system for
 * the process's peak memory. Describe only formats what Summarize computes, turning seconds into
 * milliseconds.
 */
#include "common/app/FrameStats.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nf {

FrameStats::Summary FrameStats::Summarize() const {
    Summary s;
    if (samples_.empty()) return s;
    // Sorts a copy: the method is const and samples_ keeps its recording order.
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // Nearest rank: the smallest sample with at least p of them at or below it.
    auto rank = [&](double p) { return sorted[std::size_t(std::max(1.0, std::ceil(p * double(n)))) - 1]; };
    // With 4 samples, those at indices 1 and 2 are averaged.
    s.median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) * 0.5;
    // With 10 samples the rank is ceil(9.9) = 10, so this equals the worst.
    s.p99 = rank(0.99);
    s.worst = sorted.back();
    s.overBudget =
        std::size_t(std::count_if(sorted.begin(), sorted.end(), [this](double t) { return t > limit_; }));
    return s;
}

std::string FrameStats::Describe() const {
    Summary s = Summarize();
    char text[160];
    std::snprintf(text, sizeof text,
                  "median %.2f ms, 99th %.2f ms, worst %.2f ms, %zu of %zu frames over %.1f ms",
                  s.median * 1e3, s.p99 * 1e3, s.worst * 1e3, s.overBudget, samples_.size(), limit_ * 1e3);
    return text;
}

std::uint64_t PeakMemoryBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return std::uint64_t(usage.ru_maxrss) * 1024u;  // kilobytes on Linux and Android
}

}  // namespace nf
