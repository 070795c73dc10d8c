// One table per component type: its name, a factory, the fields a scene file may set and the named
// messages it answers. Each component declares its table in its own source file:
//
//   const ComponentType& Fold::Type() { ... }   // or, more simply, at namespace scope:
//   static const ComponentRegistration<Fold> kFold("Fold", [](TypeBuilder<Fold>& t) {
//       t.Field("foldMode", &Fold::foldMode);
//       t.Message("StartFlash", &Fold::StartFlash);
//   });
//
// Names become ids once, at registration; dispatch is then a table lookup. Unknown names are logged by the
// callers (scene loading) or ignored (messages), never fatal.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "common/core/FieldCodec.h"
#include "common/core/MessageArg.h"

namespace nf {

class Component;

// A message name turned into a small number once.
class MessageId {
  public:
    MessageId() = default;
    explicit MessageId(std::string_view name);
    int value() const { return id_; }
    const std::string& name() const;
    bool operator==(const MessageId&) const = default;

  private:
    int id_ = -1;
};

struct ComponentType {
    using Factory = std::function<std::unique_ptr<Component>()>;
    using FieldSetter = std::function<void(Component&, const nlohmann::json&, FieldReader&)>;
    using MessageHandler = std::function<void(Component&, const MessageArg&)>;

    std::string name;
    std::type_index cppType = typeid(void);
    Factory factory;
    std::vector<std::pair<std::string, FieldSetter>> fields;
    // The fields that name assets (a name or a list of names), with the kind of asset: what a scene file
    // will load can then be read from the file alone, and loaded ahead.
    std::vector<std::pair<std::string, std::type_index>> assetFields;
    std::unordered_map<int, MessageHandler> messages;

    const FieldSetter* FindField(std::string_view field) const;
    const MessageHandler* FindMessage(MessageId id) const;

    // The type registered for T; a type nobody registered (a test's helper component) gets an entry with
    // no fields and no messages, named after the C++ type.
    template <class T>
    static const ComponentType& Of() {
        if (const ComponentType* t = FindByCppType(typeid(T))) return *t;
        ComponentType t;
        t.name = typeid(T).name();
        t.cppType = typeid(T);
        t.factory = [] { return std::unique_ptr<Component>(new T()); };
        return Register(std::move(t));
    }
    static const ComponentType* FindByName(std::string_view name);
    // Every registered type's `assetFields`, by type name: a copy another thread may read.
    using AssetFieldTable =
        std::unordered_map<std::string, std::vector<std::pair<std::string, std::type_index>>>;
    static AssetFieldTable AssetFieldsOfAllTypes();
    static const ComponentType* FindByCppType(std::type_index type);
    static const ComponentType& Register(ComponentType type);
};

namespace detail {
template <class T>
MessageArg ToArg(T v) {
    if constexpr (std::is_enum_v<T>)
        return MessageArg(static_cast<int>(v));
    else
        return MessageArg(v);
}
// Reads a message argument as the parameter type of the receiving method; numbers convert between int and
// float, anything else that does not fit is a mismatch (logged by the caller, the call is skipped).
template <class P>
bool ArgAs(const MessageArg& a, P& out) {
    using D = std::decay_t<P>;
    if constexpr (std::is_same_v<D, bool>) {
        if (auto* b = std::get_if<bool>(&a)) return out = *b, true;
        if (auto* i = std::get_if<int>(&a)) return out = *i != 0, true;
    } else if constexpr (std::is_enum_v<D> || std::is_integral_v<D>) {
        if (auto* i = std::get_if<int>(&a)) return out = static_cast<D>(*i), true;
        if (auto* f = std::get_if<float>(&a)) return out = static_cast<D>(int(*f)), true;
        if (auto* b = std::get_if<bool>(&a)) return out = static_cast<D>(int(*b)), true;
    } else if constexpr (std::is_floating_point_v<D>) {
        if (auto* f = std::get_if<float>(&a)) return out = D(*f), true;
        if (auto* i = std::get_if<int>(&a)) return out = D(*i), true;
    } else if constexpr (std::is_same_v<D, std::string>) {
        if (auto* s = std::get_if<std::string>(&a)) return out = *s, true;
    }
    return false;
}
void LogMessageMismatch(const Component& c, std::string_view message);
// std::shared_ptr<A> and std::vector<std::shared_ptr<A>> fields name assets of kind A.
template <class V>
struct IsAssetPointer : std::false_type {};
template <class A>
struct IsAssetPointer<std::shared_ptr<A>> : std::true_type {
    using Asset = A;
};
template <class A>
struct IsAssetPointer<std::vector<std::shared_ptr<A>>> : std::true_type {
    using Asset = A;
};
}  // namespace detail

template <class T>
class TypeBuilder {
  public:
    explicit TypeBuilder(ComponentType& type) : type_(type) {}

    // A field a scene file may set, read with the codec of the member's type.
    template <class V, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& Field(std::string name, V B::*member) {
        if constexpr (detail::IsAssetPointer<V>::value)
            type_.assetFields.emplace_back(name, typeid(typename detail::IsAssetPointer<V>::Asset));
        type_.fields.emplace_back(std::move(name),
                                  [member](Component& c, const nlohmann::json& j, FieldReader& r) {
                                      FieldCodec<V>::Read(j, r, static_cast<T&>(c).*member);
                                  });
        return *this;
    }
    // Marks a field set through a custom setter as naming assets of a kind (see `assetFields`).
    TypeBuilder& NamesAsset(std::string name, std::type_index asset) {
        type_.assetFields.emplace_back(std::move(name), asset);
        return *this;
    }
    // An enumeration field, written in scene files by value name (or by number).
    template <class E, class B>
    requires std::is_base_of_v<B, T> TypeBuilder& EnumField(std::string name, E B::*member,
                                                            std::vector<std::string> names) {
        type_.fields.emplace_back(
            std::move(name),
            [member, names = std::move(names)](Component& c, const nlohmann::json& j, FieldReader& r) {
                static_cast<T&>(c).*member = static_cast<E>(ReadEnum(j, r, names));
            });
        return *this;
    }
    // A field set through the component's own validating setter.
    TypeBuilder& Custom(std::string name, ComponentType::FieldSetter setter) {
        type_.fields.emplace_back(std::move(name), std::move(setter));
        return *this;
    }
    // A message answered by any callable (test recorders, adapters).
    TypeBuilder& Message(std::string_view name, std::function<void(T&, const MessageArg&)> handler) {
        type_.messages[MessageId(name).value()] = [handler](Component& c, const MessageArg& a) {
            handler(static_cast<T&>(c), a);
        };
        return *this;
    }
    TypeBuilder& Message(std::string_view name, void (T::*method)()) {
        type_.messages[MessageId(name).value()] = [method](Component& c, const MessageArg&) {
            (static_cast<T&>(c).*method)();
        };
        return *this;
    }
    template <class P>
    TypeBuilder& Message(std::string_view name, void (T::*method)(P)) {
        std::string n(name);
        type_.messages[MessageId(name).value()] = [method, n](Component& c, const MessageArg& a) {
            std::decay_t<P> v{};
            if (!detail::ArgAs(a, v)) return detail::LogMessageMismatch(c, n);
            (static_cast<T&>(c).*method)(v);
        };
        return *this;
    }

  private:
    ComponentType& type_;
};

template <class T>
struct ComponentRegistration {
    ComponentRegistration(std::string name, const std::function<void(TypeBuilder<T>&)>& describe) {
        ComponentType t;
        t.name = std::move(name);
        t.cppType = typeid(T);
        t.factory = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> b(t);
        if (describe) describe(b);
        type = &ComponentType::Register(std::move(t));
    }
    const ComponentType* type;
};

}  // namespace nf
