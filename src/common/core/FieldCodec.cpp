#include "common/core/FieldCodec.h"

#include <cstdio>

#include "common/core/GameObject.h"
#include "common/geometry/Geometry.h"

namespace nf {

float ReadNumber(const nlohmann::json& j) {
    if (!j.is_number()) FieldReader::Fail("expected a number, got " + j.dump());
    return j.get<float>();
}

Vec3 ReadVec3(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 3) FieldReader::Fail("expected [x, y, z], got " + j.dump());
    return {ReadNumber(j[0]), ReadNumber(j[1]), ReadNumber(j[2])};
}

Quat ReadRotation(const nlohmann::json& j) {
    if (j.is_object() && j.contains("quat")) {
        const auto& q = j["quat"];
        if (!q.is_array() || q.size() != 4)
            FieldReader::Fail("expected {\"quat\": [x, y, z, w]}, got " + j.dump());
        Quat r(ReadNumber(q[3]), ReadNumber(q[0]), ReadNumber(q[1]), ReadNumber(q[2]));
        if (glm::length(r) < 1e-6f) FieldReader::Fail("a rotation quaternion cannot be zero");
        return glm::normalize(r);
    }
    return EulerToQuat(ReadVec3(j));
}

Color ReadColor(const nlohmann::json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        if (s.size() == 7 && s[0] == '#')
            n = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b);
        else if (s.size() == 9 && s[0] == '#')
            n = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a);
        if (n < 3) FieldReader::Fail("expected a colour like \"#ff8800\", got " + j.dump());
        return {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, float(a) / 255.0f};
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        FieldReader::Fail("expected a colour [r, g, b, a], got " + j.dump());
    return {ReadNumber(j[0]), ReadNumber(j[1]), ReadNumber(j[2]), j.size() == 4 ? ReadNumber(j[3]) : 1.0f};
}

void FieldCodec<Ref<GameObject>>::Read(const nlohmann::json& j, FieldReader& r, Ref<GameObject>& out) {
    if (j.is_null()) return out.reset();
    if (!j.is_string()) FieldReader::Fail("expected an object path, got " + j.dump());
    Ref<GameObject>* slot = &out;
    r.ResolveObjectLater(j.get<std::string>(), [slot](GameObject* g) { *slot = Ref<GameObject>(g); });
}

void FieldCodec<Ref<GameObject>>::ReadElement(const nlohmann::json& j, FieldReader& r,
                                              std::vector<Ref<GameObject>>& v, std::size_t i) {
    if (!j.is_string()) FieldReader::Fail("expected an object path, got " + j.dump());
    auto* vec = &v;
    r.ResolveObjectLater(j.get<std::string>(), [vec, i](GameObject* g) { (*vec)[i] = Ref<GameObject>(g); });
}

int ReadEnum(const nlohmann::json& j, FieldReader&, const std::vector<std::string>& names) {
    if (j.is_number_integer()) {
        int v = j.get<int>();
        if (v < 0 || v >= int(names.size())) FieldReader::Fail("value " + j.dump() + " is out of range");
        return v;
    }
    if (j.is_string()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == j.get<std::string>()) return int(i);
    }
    std::string known;
    for (auto& n : names) known += (known.empty() ? "" : ", ") + n;
    FieldReader::Fail("unknown value " + j.dump() + " (known: " + known + ")");
}

}  // namespace nf
