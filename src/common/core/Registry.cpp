/*
 * Keeps two sets of tables for the whole process: message names numbered in order of first use,
 * and component types found by name or by C++ type. Registration stores a type once and points
 * both maps at that entry, so scene loading and message dispatch only look things up. The tables
 * are local statics made on first use, so registrations that run before main find them ready in
 * whatever order the source files start.
 */
#include "common/core/Registry.h"

#include <deque>

#include "common/core/Component.h"
#include "common/core/GameObject.h"
#include "common/core/Log.h"

namespace nf {
namespace {
struct MessageNames {
    std::unordered_map<std::string, int> ids;
    std::deque<std::string> names;
};
MessageNames& messageNames() {
    static MessageNames m;
    return m;
}
struct Types {
    std::deque<ComponentType> all;  // stable addresses
    std::unordered_map<std::string, ComponentType*> byName;
    std::unordered_map<std::type_index, ComponentType*> byCpp;
};
Types& types() {
    static Types t;
    return t;
}
}  // namespace

MessageId::MessageId(std::string_view name) {
    MessageNames& m = messageNames();
    auto it = m.ids.find(std::string(name));
    if (it != m.ids.end()) {
        id_ = it->second;
        return;
    }
    // The id is the name's index in the deque: the first name gets 0, the next 1, and name() needs
    // no search.
    id_ = int(m.names.size());
    m.names.emplace_back(name);
    m.ids.emplace(std::string(name), id_);
}

const std::string& MessageId::name() const {
    static const std::string kNone;
    return id_ < 0 ? kNone : messageNames().names[std::size_t(id_)];
}

const ComponentType::FieldSetter* ComponentType::FindField(std::string_view field) const {
    for (auto& [n, setter] : fields)
        if (n == field) return &setter;
    return nullptr;
}

const ComponentType::MessageHandler* ComponentType::FindMessage(MessageId id) const {
    auto it = messages.find(id.value());
    return it == messages.end() ? nullptr : &it->second;
}

const ComponentType* ComponentType::FindByName(std::string_view name) {
    auto& t = types();
    auto it = t.byName.find(std::string(name));
    return it == t.byName.end() ? nullptr : it->second;
}

ComponentType::AssetFieldTable ComponentType::AssetFieldsOfAllTypes() {
    AssetFieldTable table;
    for (const ComponentType& type : types().all)
        if (!type.assetFields.empty()) table[type.name] = type.assetFields;
    return table;
}

const ComponentType* ComponentType::FindByCppType(std::type_index type) {
    auto& t = types();
    auto it = t.byCpp.find(type);
    return it == t.byCpp.end() ? nullptr : it->second;
}

const ComponentType& ComponentType::Register(ComponentType type) {
    auto& t = types();
    ComponentType* slot = nullptr;
    if (auto it = t.byCpp.find(type.cppType); it != t.byCpp.end()) {
        // A test asked for the type before its table was registered: fill in the same entry.
        slot = it->second;
        // The old name goes before the move overwrites it; an entry made by Of() carries the C++
        // type's name, which would otherwise still lead here.
        t.byName.erase(slot->name);
        *slot = std::move(type);
    } else {
        // The newcomer is stored all the same and takes over the name; the earlier type can then
        // be found only by its C++ type.
        if (auto it = t.byName.find(type.name); it != t.byName.end())
            log::Error("Component type registered twice: " + type.name);
        t.all.push_back(std::move(type));
        slot = &t.all.back();
        t.byCpp[slot->cppType] = slot;
    }
    t.byName[slot->name] = slot;
    return *slot;
}

void detail::LogMessageMismatch(const Component& c, std::string_view message) {
    log::Warning("Message " + std::string(message) + " to " + c.gameObject().path() + " (" + c.typeName() +
                 ") has an argument of the wrong kind; ignored");
}

}  // namespace nf
