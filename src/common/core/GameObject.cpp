/*
 * Implements the object operations that depend on the parent chain or the world. Activity and path
 * are computed by walking up the transforms on each call, and changes are stored before the world
 * is told.
 */
#include "common/core/GameObject.h"

#include "common/core/World.h"

namespace nf {

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // Read before the flag changes, because the walk includes this object's own flag.
    bool was = activeInHierarchy();
    activeSelf_ = active;
    world_->OnActiveChanged(*this, was);
}

void GameObject::SetLayerRecursively(int layer) {
    NoteStructureChange();
    layer_ = layer;
    for (Transform* c : transform_.children()) c->gameObject().SetLayerRecursively(layer);
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

Component* GameObject::AddComponent(const ComponentType& type) {
    std::unique_ptr<Component> c = type.factory();
    // Both pointers are set before the world is notified, since the component's accessors
    // dereference them.
    c->object_ = this;
    c->type_ = &type;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->OnComponentAdded(*raw);
    return raw;
}

}  // namespace nf
