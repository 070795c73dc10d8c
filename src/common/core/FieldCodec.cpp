/*
 * Turns JSON values into C++ field values and throws a FieldError, quoting the value through
 * Brief, when the kind, shape or range is wrong. Vectors, rotations and array colours are built
 * from ReadNumber, so one finite-float check covers their components. Object references take a
 * second step: the path is handed to the FieldReader with a callback that fills the field later,
 * so the destination must stay at the same address until then.
 */
#include "common/core/FieldCodec.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"

namespace nf {

std::string Brief(const nlohmann::json& j) {
    constexpr std::size_t kMax = 80;
    std::string out;
    // Containers show their first few items, one level down; deeper ones show only their kind.
    auto scalar = [](const nlohmann::json& v) -> std::string {
        if (v.is_array()) return v.empty() ? "[]" : "[...]";
        if (v.is_object()) return v.empty() ? "{}" : "{...}";
        std::string s = v.dump();
        // Only the text of one item is cut here; the loops below stop adding items once the whole
        // reaches kMax.
        return s.size() > kMax ? s.substr(0, kMax) + "..." : s;
    };
    if (j.is_array()) {
        out = "[";
        for (std::size_t i = 0; i < j.size() && out.size() < kMax; ++i) out += (i ? ", " : "") + scalar(j[i]);
        out += out.size() >= kMax && j.size() > 1 ? ", ...]" : "]";
    } else if (j.is_object()) {
        out = "{";
        bool first = true;
        for (auto it = j.begin(); it != j.end() && out.size() < kMax; ++it) {
            // The key goes through dump as well, which quotes and escapes it.
            out += (first ? "" : ", ") + nlohmann::json(it.key()).dump() + ": " + scalar(*it);
            first = false;
        }
        out += out.size() >= kMax ? ", ...}" : "}";
    } else {
        out = scalar(j);
    }
    // The slack of 8 leaves room for the closing mark: 82 characters plus the six of ", ...]" make
    // 88 and stay whole, while 89 are cut back to 80 and "...".
    if (out.size() > kMax + 8) out = out.substr(0, kMax) + "...";
    return out;
}

// The unsigned case comes first because is_number_integer is true for it too, and
// 18446744073709551615 read as signed would turn into -1. A fraction such as 3.0 is refused. On
// false, out may already hold the rejected value.
bool IntegerInRange(const nlohmann::json& j, long long lo, long long hi, long long& out) {
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        // A negative hi is ruled out before the cast, which would otherwise make it a huge limit.
        if (hi < 0 || u > static_cast<std::uint64_t>(hi)) return false;
        out = static_cast<long long>(u);
        return out >= lo;
    }
    if (!j.is_number_integer()) return false;
    out = j.get<std::int64_t>();
    return out >= lo && out <= hi;
}

long long ReadInteger(const nlohmann::json& j, long long lo, long long hi) {
    long long v = 0;
    if (IntegerInRange(j, lo, hi, v)) return v;
    if (!j.is_number_integer()) FieldReader::Fail("expected a whole number, got " + Brief(j));
    FieldReader::Fail("expected a whole number " + std::to_string(lo) + ".." + std::to_string(hi) + ", got " +
                      Brief(j));
}

float ReadNumber(const nlohmann::json& j) {
    if (!j.is_number()) FieldReader::Fail("expected a number, got " + Brief(j));
    double v = j.get<double>();
    // Tested while still a double, since narrowing an out-of-range value to float is undefined;
    // 1e39 is refused here.
    if (!std::isfinite(v) || std::fabs(v) > double(std::numeric_limits<float>::max()))
        FieldReader::Fail("the number " + Brief(j) + " is too large");
    return float(v);
}

Vec3 ReadVec3(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3) FieldReader::Fail("expected [x, y, z], got " + Brief(j));
    return {ReadNumber(j[0]), ReadNumber(j[1]), ReadNumber(j[2])};
}

Quat ReadRotation(const nlohmann::json& j) {
    // An object without "quat" falls through to ReadVec3, which rejects it as not being [x, y, z].
    if (j.is_object() && j.contains("quat")) {
        const auto& q = j["quat"];
        if (!q.is_array() || q.size() != 4)
            FieldReader::Fail("expected {\"quat\": [x, y, z, w]}, got " + Brief(j));
        // In double, so huge components cannot overflow the length.
        glm::dquat r(ReadNumber(q[3]), ReadNumber(q[0]), ReadNumber(q[1]), ReadNumber(q[2]));
        // The file puts w last but the glm constructor takes it first, hence q[3] leading above.
        // The input need not be unit length: [0, 0, 0, 2] has length 2 and becomes w = 1.
        double len = glm::length(r);
        if (!(len >= 1e-6)) FieldReader::Fail("a rotation quaternion cannot be zero");
        return Quat(r / len);
    }
    return EulerToQuat(ReadVec3(j));
}

Color ReadColor(const nlohmann::json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Alpha starts at 255 because the six-digit form never writes it, which leaves the colour
        // opaque.
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        if (s.size() == 7 && s[0] == '#')
            n = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b);
        else if (s.size() == 9 && s[0] == '#')
            n = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a);
        // n is still 0 when the length or the leading '#' is wrong, so this one test catches those
        // as well as bad digits. "#ff8800" gives 255, 136, 0 and so about 1, 0.533, 0.
        if (n < 3) FieldReader::Fail("expected a colour like \"#ff8800\", got " + Brief(j));
        return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        FieldReader::Fail("expected a colour [r, g, b, a], got " + Brief(j));
    // Array components are not clamped, so values above 1 pass through.
    return {ReadNumber(j[0]), ReadNumber(j[1]), ReadNumber(j[2]), j.size() == 4 ? ReadNumber(j[3]) : 1.0f};
}

void FieldCodec<Ref<GameObject>>::Read(const nlohmann::json& j, FieldReader& r, Ref<GameObject>& out) {
    // Null clears the reference at once; a path leaves the old value in place until the callback
    // runs.
    if (j.is_null()) return out.reset();
    if (!j.is_string()) FieldReader::Fail("expected an object path, got " + Brief(j));
    Ref<GameObject>* slot = &out;
    r.ResolveObjectLater(j.get<std::string>(), [slot](GameObject* g) { *slot = Ref<GameObject>(g); });
}

void FieldCodec<Ref<GameObject>>::ReadElement(const nlohmann::json& j, FieldReader& r,
                                              std::vector<Ref<GameObject>>& v, std::size_t i,
                                              std::shared_ptr<const bool> live) {
    if (!j.is_string()) FieldReader::Fail("expected an object path, got " + Brief(j));
    auto* vec = &v;
    // Captures the list and an index, not an element's address. The token is tested first: once
    // the same list has been claimed again it reads false and this write is dropped.
    r.ResolveObjectLater(j.get<std::string>(), [vec, i, live](GameObject* g) {
        if (*live && i < vec->size()) (*vec)[i] = Ref<GameObject>(g);
    });
}

int ReadEnum(const nlohmann::json& j, FieldReader&, const std::vector<std::string>& names) {
    if (j.is_number_integer()) {
        long long v = 0;
        // Numbers are positions in names: three names accept 0 to 2. Casting before subtracting
        // makes the limit -1 for an empty list, so every number is refused.
        if (!IntegerInRange(j, 0, (long long)names.size() - 1, v))
            FieldReader::Fail("value " + Brief(j) + " is out of range");
        return int(v);
    }
    if (j.is_string()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == j.get<std::string>()) return int(i);
    }
    std::string known;
    for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
    FieldReader::Fail("unknown value " + Brief(j) + " (known: " + known + ")");
}

}  // namespace nf
