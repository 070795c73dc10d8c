#include "LipSync.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <unordered_map>

namespace nf::lipsync {

namespace {

// Rows are written with three decimals, so shapes closer than this cannot be told apart.
constexpr double kStep = 0.001;

// The shape a mouth eases into when a long sound is shown as two: a little less open, or rounder; the
// second choice when the first is what comes next anyway.
int Softer(int key, int next) {
    static const int kSofter[10][2] = {{9, 1}, {2, 9}, {1, 3}, {2, 4}, {3, 2},
                                       {6, 3}, {5, 9}, {8, 2}, {7, 2}, {1, 2}};
    return kSofter[key][0] == next ? kSofter[key][1] : kSofter[key][0];
}

}  // namespace

std::optional<Timing> ParseTiming(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<Timing> {
        if (error) *error = what;
        return std::nullopt;
    };
    std::istringstream in{std::string(text)};
    std::string word;
    Timing t;
    if (!(in >> word) || word != "length" || !(in >> t.length) || !(t.length > 0))
        return fail("expected \"length <seconds>\" first");
    Phone p;
    int line = 1;
    while (in >> p.end) {
        ++line;
        if (!(in >> p.name)) return fail("entry " + std::to_string(line) + ": a time without a phone");
        if (!t.phones.empty() && p.end < t.phones.back().end)
            return fail("entry " + std::to_string(line) + ": phones go back in time");
        t.phones.push_back(p);
    }
    if (!in.eof()) return fail("entry " + std::to_string(line + 1) + ": expected a time");
    if (t.phones.empty()) return fail("no phones");
    return t;
}

int MouthFrame(std::string_view phone) {
    static const std::unordered_map<std::string_view, int> kFrames = {
        // wide open
        {"aa", 4},
        {"ae", 4},
        {"ay", 4},
        {"aw", 4},
        // open
        {"ah", 3},
        {"ax", 3},
        {"er", 3},
        {"axr", 3},
        // round
        {"ao", 5},
        {"ow", 5},
        {"oy", 5},
        {"o", 5},
        // small and round
        {"uw", 6},
        {"uh", 6},
        {"w", 6},
        {"r", 6},
        {"u", 6},
        // wide and flat
        {"iy", 7},
        {"ih", 7},
        {"ey", 7},
        {"y", 7},
        {"i", 7},
        {"e", 7},
        // teeth
        {"eh", 8},
        {"s", 8},
        {"z", 8},
        {"sh", 8},
        {"zh", 8},
        {"ch", 8},
        {"jh", 8},
        {"t", 8},
        {"d", 8},
        {"n", 8},
        {"th", 8},
        {"dh", 8},
        // lips together
        {"m", 9},
        {"b", 9},
        {"p", 9},
        // half open
        {"k", 2},
        {"g", 2},
        {"ng", 2},
        {"hh", 2},
        {"l", 2},
        {"a", 2},
        // lip on teeth
        {"f", 1},
        {"v", 1},
    };
    auto it = kFrames.find(phone);
    return it == kFrames.end() ? 0 : it->second;
}

std::vector<Pair> MouthShapes(const Timing& timing) {
    std::vector<Pair> out = {{0, 0.0}};
    double start = 0;
    for (const Phone& p : timing.phones) {
        double from = std::clamp(start / timing.length, 0.0, 1.0);
        start = p.end;
        if (p.end / timing.length - from < kStep / 2) continue;  // too short to see
        int key = MouthFrame(p.name);
        if (key == out.back().key) continue;
        if (from - out.back().time < kStep) {
            out.back().key = key;  // the previous shape had no time of its own
            if (out.size() > 1 && out[out.size() - 2].key == key) out.pop_back();
            if (out.size() == 1) out[0] = {0, 0.0};
        } else {
            out.push_back({key, from});
        }
    }
    return out;
}

std::vector<Pair> Reduce(std::vector<Pair> row, int count) {
    if (count <= 0) return {};
    if (row.empty() || row[0].key != 0) row.insert(row.begin(), {0, 0.0});
    row[0].time = 0;
    auto duration = [&](std::size_t i) { return (i + 1 < row.size() ? row[i + 1].time : 1.0) - row[i].time; };
    // Too many: the shortest shape (never the opening closed mouth) is folded into the one before it.
    while (int(row.size()) > count) {
        std::size_t shortest = 1;
        for (std::size_t i = 2; i < row.size(); ++i)
            if (duration(i) < duration(shortest)) shortest = i;
        row.erase(row.begin() + std::ptrdiff_t(shortest));
        if (shortest < row.size() && row[shortest].key == row[shortest - 1].key)
            row.erase(row.begin() + std::ptrdiff_t(shortest));
    }
    // Too few: the longest shape is shown as two, itself then its softer partner. Speech is split before
    // silence, so a closed mouth only opens where there is time for nothing else.
    while (int(row.size()) < count) {
        std::size_t longest = row.size();
        for (int pass = 0; pass < 2 && longest == row.size(); ++pass)
            for (std::size_t i = 0; i < row.size(); ++i) {
                if ((pass == 0 && row[i].key == 0) || duration(i) < 2 * kStep) continue;
                if (longest == row.size() || duration(i) > duration(longest)) longest = i;
            }
        if (longest == row.size()) break;  // nothing left to split: the clip is too short for the row
        int next = longest + 1 < row.size() ? row[longest + 1].key : -1;
        Pair half{Softer(row[longest].key, next), row[longest].time + duration(longest) / 2};
        row.insert(row.begin() + std::ptrdiff_t(longest) + 1, half);
    }
    // Times as they will be written: on the 0.001 grid, strictly increasing, below 1.
    for (std::size_t i = 0; i < row.size(); ++i) {
        double t = std::round(row[i].time / kStep) * kStep;
        if (i > 0) t = std::max(t, row[i - 1].time + kStep);
        row[i].time = std::min(t, 1.0 - kStep * double(row.size() - i));
    }
    return row;
}

std::vector<Pair> NaturalRow(std::vector<Pair> shapes) {
    const int count = std::min(int(shapes.size()), kMostPairs);
    return Reduce(std::move(shapes), std::max(count, 1));
}

std::string FormatRow(const std::vector<Pair>& row) {
    std::string out;
    char buf[40];
    for (std::size_t i = 0; i < row.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%d,%.3f", i ? "," : "", row[i].key, row[i].time);
        out += buf;
    }
    return out;
}

}  // namespace nf::lipsync
