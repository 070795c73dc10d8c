// How scene files spell field values, one codec per C++ type.
//   bool, numbers, strings        as JSON values
//   Vec2/Vec3/Vec4               [x, y, z]
//   Quat                         [x, y, z] Euler degrees (applied z, x, y) or {"quat": [x, y, z, w]}
//   Color                        [r, g, b] or [r, g, b, a] (0..1), or "#rrggbb" / "#rrggbbaa"
//   Ref<GameObject>, Ref<C>      "Path/To/Object" (from the scene root), resolved once the scene exists
//   std::shared_ptr<Asset>       the asset's name, looked up through Assets
//   std::vector<T>               a JSON array
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core/Lifetime.h"
#include "common/core/Types.h"

namespace nf {

class Component;
class GameObject;
class World;

// What a field fails with; the scene loader adds the file and object path.
class FieldError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FieldReader {
  public:
    virtual ~FieldReader() = default;
    // Object references resolve after every object of the scene exists. The callback gets null when the
    // path names nothing (after the loader has reported it).
    virtual void ResolveObjectLater(const std::string& path, std::function<void(GameObject*)> assign) = 0;
    // Assets by name; reports a missing asset itself and returns null.
    virtual std::shared_ptr<void> LoadAsset(const std::type_info& type, const std::string& name) = 0;
    [[noreturn]] static void Fail(const std::string& what) { throw FieldError(what); }

    // A list of references read again (an override of the same field, a component listed twice on a
    // prefab) is refilled from scratch: the resolutions queued by the earlier read are dropped, so none
    // of them writes into a list that has since been resized. The token reads false once dropped.
    std::shared_ptr<const bool> ClaimList(const void* list) {
        auto& token = lists_[list];
        if (token) *token = false;
        token = std::make_shared<bool>(true);
        return token;
    }

  private:
    std::unordered_map<const void*, std::shared_ptr<bool>> lists_;
};

// A short, flat description of a value for error messages: never longer than about 80 characters and
// never walking deeper than a few levels, however big or deeply nested the value is.
std::string Brief(const nlohmann::json& j);
// True when j is a whole number within lo..hi (no wrapping: 4294967296 is not 0).
bool IntegerInRange(const nlohmann::json& j, long long lo, long long hi, long long& out);
// A whole number within lo..hi, or a FieldError naming the range.
long long ReadInteger(const nlohmann::json& j, long long lo, long long hi);
int ReadEnum(const nlohmann::json& j, FieldReader& r, const std::vector<std::string>& names);
// A finite number that fits a float.
float ReadNumber(const nlohmann::json& j);
Vec3 ReadVec3(const nlohmann::json& j);
Quat ReadRotation(const nlohmann::json& j);
Color ReadColor(const nlohmann::json& j);

template <class T, class Enable = void>
struct FieldCodec;  // no codec: a compile error names the type

template <>
struct FieldCodec<bool> {
    static void Read(const nlohmann::json& j, FieldReader&, bool& out) {
        if (!j.is_boolean()) FieldReader::Fail("expected true or false, got " + Brief(j));
        out = j.get<bool>();
    }
};
template <>
struct FieldCodec<int> {
    static void Read(const nlohmann::json& j, FieldReader&, int& out) {
        out = int(ReadInteger(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
};
template <>
struct FieldCodec<float> {
    static void Read(const nlohmann::json& j, FieldReader&, float& out) { out = ReadNumber(j); }
};
template <>
struct FieldCodec<std::string> {
    static void Read(const nlohmann::json& j, FieldReader&, std::string& out) {
        if (!j.is_string()) FieldReader::Fail("expected a string, got " + Brief(j));
        out = j.get<std::string>();
    }
};
template <>
struct FieldCodec<Vec2> {
    static void Read(const nlohmann::json& j, FieldReader&, Vec2& out) {
        if (!j.is_array() || j.size() != 2) FieldReader::Fail("expected [x, y], got " + Brief(j));
        out = {ReadNumber(j[0]), ReadNumber(j[1])};
    }
};
template <>
struct FieldCodec<Vec3> {
    static void Read(const nlohmann::json& j, FieldReader&, Vec3& out) { out = ReadVec3(j); }
};
template <>
struct FieldCodec<Vec4> {
    static void Read(const nlohmann::json& j, FieldReader&, Vec4& out) {
        if (!j.is_array() || j.size() != 4) FieldReader::Fail("expected [x, y, z, w], got " + Brief(j));
        out = {ReadNumber(j[0]), ReadNumber(j[1]), ReadNumber(j[2]), ReadNumber(j[3])};
    }
};
template <>
struct FieldCodec<Quat> {
    static void Read(const nlohmann::json& j, FieldReader&, Quat& out) { out = ReadRotation(j); }
};
template <>
struct FieldCodec<Color> {
    static void Read(const nlohmann::json& j, FieldReader&, Color& out) { out = ReadColor(j); }
};
template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const nlohmann::json& j, FieldReader& r, std::vector<T>& out) {
        if (!j.is_array()) FieldReader::Fail("expected a list, got " + Brief(j));
        out.clear();
        out.resize(j.size());
        if constexpr (requires(std::shared_ptr<const bool> live) {
                          FieldCodec<T>::ReadElement(j, r, out, 0, live);
                      }) {
            // References resolve later and write into the list once it has its final size.
            std::shared_ptr<const bool> live = r.ClaimList(&out);
            for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::ReadElement(j[i], r, out, i, live);
        } else {
            for (std::size_t i = 0; i < j.size(); ++i) FieldCodec<T>::Read(j[i], r, out[i]);
        }
    }
};

template <>
struct FieldCodec<Ref<GameObject>> {
    static void Read(const nlohmann::json& j, FieldReader& r, Ref<GameObject>& out);
    static void ReadElement(const nlohmann::json& j, FieldReader& r, std::vector<Ref<GameObject>>& v,
                            std::size_t i, std::shared_ptr<const bool> live);
};

template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<!std::is_same_v<C, GameObject>>> {
    // A reference to a component names its object; the first component of that type there is used.
    template <class G = GameObject>
    static C* Pick(G* g) {
        return g ? g->template GetComponent<C>() : nullptr;
    }
    static void Read(const nlohmann::json& j, FieldReader& r, Ref<C>& out) {
        if (j.is_null()) return out.reset();
        if (!j.is_string()) FieldReader::Fail("expected an object path, got " + Brief(j));
        Ref<C>* slot = &out;
        r.ResolveObjectLater(j.get<std::string>(), [slot](GameObject* g) { *slot = Ref<C>(Pick(g)); });
    }
    static void ReadElement(const nlohmann::json& j, FieldReader& r, std::vector<Ref<C>>& v, std::size_t i,
                            std::shared_ptr<const bool> live) {
        if (!j.is_string()) FieldReader::Fail("expected an object path, got " + Brief(j));
        auto* vec = &v;
        r.ResolveObjectLater(j.get<std::string>(), [vec, i, live](GameObject* g) {
            if (*live && i < vec->size()) (*vec)[i] = Ref<C>(Pick(g));
        });
    }
};

template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static void Read(const nlohmann::json& j, FieldReader& r, std::shared_ptr<A>& out) {
        if (j.is_null()) return out.reset();
        if (!j.is_string()) FieldReader::Fail("expected an asset name, got " + Brief(j));
        out = std::static_pointer_cast<A>(r.LoadAsset(typeid(A), j.get<std::string>()));
    }
};

}  // namespace nf
