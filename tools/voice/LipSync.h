// Lip-sync rows from a spoken clip's phoneme timings: each phone becomes a mouth shape (0 closed ... 9),
// neighbours with the same shape merge, and the row is then brought to the number of pairs the game's
// table has for the line, by folding the shortest shapes into their neighbours or splitting the longest
// ones into a shape and its softer partner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nf::lipsync {

struct Phone {
    double end = 0;  // seconds into the clip
    std::string name;
};

struct Timing {
    double length = 0;  // seconds of the clip
    std::vector<Phone> phones;
};

// A mouth frame and the fraction of the clip at which it begins.
struct Pair {
    int key = 0;
    double time = 0;
    bool operator==(const Pair&) const = default;
};

// "length <seconds>" then "<end seconds> <phone>" lines; null (with `error`) when it does not hold that.
std::optional<Timing> ParseTiming(std::string_view text, std::string* error);

// The mouth frame that shows a phone (festival's US English phone names); silence and unknown phones are
// the closed mouth.
int MouthFrame(std::string_view phone);

// One pair per run of phones with the same mouth, starting with the closed mouth at 0.
std::vector<Pair> MouthShapes(const Timing& timing);

// Exactly `count` pairs (none for 0) with strictly increasing times in [0, 1), the first one closed.
std::vector<Pair> Reduce(std::vector<Pair> shapes, int count);

// A row for a line that has no fixed pair count (the coaching lines): every shape the words make, the
// shortest folded away once there are more than the game scans in a frame.
inline constexpr int kMostPairs = 60;
std::vector<Pair> NaturalRow(std::vector<Pair> shapes);

// "k0,t0,k1,t1,..." with times written with three decimals.
std::string FormatRow(const std::vector<Pair>& row);

}  // namespace nf::lipsync
