/*
 * Local position, rotation and scale are what a node really stores; world values are derived from
 * them on demand. MarkDirty flags a node and its subtree as stale, and readers such as rotation()
 * call Refresh, which pulls from the parent and fills the cached world fields. World setters
 * convert their argument into the parent's space and store only the local result. Reparenting and
 * reordering edit either a parent's children_ or the world's list of roots, so both paths must be
 * kept in step.
 */
#include "common/core/Transform.h"

#include <algorithm>

#include "common/core/GameObject.h"
#include "common/core/World.h"
#include "common/geometry/Geometry.h"

namespace nf {

Vec3 Transform::localEulerAngles() const { return QuatToEuler(localRotation_); }
void Transform::setLocalEulerAngles(const Vec3& degrees) {
    localRotation_ = EulerToQuat(degrees);
    Moved();
}

void Transform::MarkDirty() {
    dirty_ = true;
    // A child already dirty is skipped with its whole subtree, which relies on everything below a
    // dirty node being dirty too.
    for (Transform* c : children_)
        if (!c->dirty_) c->MarkDirty();
}

void Transform::Refresh() const {
    if (parent_) {
        const Transform& p = *parent_;
        // Keep this call first: the parent's rotation and scale are read below straight from their
        // fields, with no dirty check of their own.
        world_ = p.worldMatrix() * localMatrix();
        worldRotation_ = glm::normalize(p.worldRotation_ * localRotation_);
        // Multiplied per axis, ignoring rotation. Under a parent scaled (2, 1, 1), a child turned
        // 90 degrees about z still reports x = 2, though its x axis lies along the parent's
        // unscaled y.
        worldScale_ = p.worldScale_ * localScale_;
    } else {
        world_ = localMatrix();
        worldRotation_ = localRotation_;
        worldScale_ = localScale_;
    }
    dirty_ = false;
}

Mat4 Transform::PoseMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Mat4 m = glm::mat4_cast(rotation);
    // Scaling the columns applies scale before rotation. With no rotation, scale 2 and position x
    // = 5, local x = 1 lands at 2 + 5 = 7.
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vec4(position, 1.0f);
    return m;
}

Mat4 Transform::localMatrix() const { return PoseMatrix(localPosition_, localRotation_, localScale_); }

// Inverted anew on each call; a zero scale here or in an ancestor leaves no inverse.
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
    return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const {
    if (dirty_) Refresh();
    return worldRotation_;
}

Vec3 Transform::lossyScale() const {
    if (dirty_) Refresh();
    return worldScale_;
}

void Transform::setPosition(const Vec3& world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Moved();
}

void Transform::setRotation(const Quat& world) {
    localRotation_ =
        parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
    Moved();
}

Vec3 Transform::eulerAngles() const { return QuatToEuler(rotation()); }
void Transform::setEulerAngles(const Vec3& degrees) { setRotation(EulerToQuat(degrees)); }

Vec3 Transform::TransformPoint(const Vec3& local) const { return Vec3(worldMatrix() * Vec4(local, 1.0f)); }

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    return Vec3(worldToLocalMatrix() * Vec4(world, 1.0f));
}

Vec3 Transform::TransformDirection(const Vec3& local) const { return rotation() * local; }

Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
    return glm::inverse(rotation()) * world;
}

// Multiplying on the right turns about the node's own axis, on the left about the world's. The
// axis may have any length but zero.
void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
    Quat turn = glm::angleAxis(degrees * kDegToRad, glm::normalize(axis));
    if (space == Space::Self) {
        setLocalRotation(localRotation_ * turn);
    } else {
        setRotation(turn * rotation());
    }
}

// A Self offset is rotated but not scaled, so its length stays in world units.
void Transform::Translate(const Vec3& offset, Space space) {
    setPosition(position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[std::size_t(index)] : nullptr;
}

// Walks one name per level: "Library/Slot1" finds child "Library", then drops 8 characters and
// looks for "Slot1" below it. Among equal names the first sibling wins, and an empty path gives
// this node.
Transform* Transform::Find(std::string_view path) const {
    const Transform* node = this;
    while (!path.empty()) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : node->children_)
            if (c->gameObject().name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(node);
}

// A node counts as a child of itself, which is how SetParent also refuses a node as its own
// parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        Scene* s = owner_->scene();
        if (!s) return 0;
        auto& roots = s->roots();
        return int(std::find(roots.begin(), roots.end(), owner_) - roots.begin());
    }
    auto& sib = parent_->children_;
    return int(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) {
        World& w = owner_->world();
        Scene* s = owner_->scene();
        w.RemoveRoot(*owner_);
        w.AddRoot(*owner_, s, index);
        return;
    }
    // The order of children is the order of updates and of look-ups by type.
    GameObject::NoteStructureChange();
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    // Clamped after the removal, so of three siblings index 5 becomes 2, the last place.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, this);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a loop
    GameObject::NoteStructureChange();
    bool wasActive = owner_->activeInHierarchy();
    // The world pose and active state must be read before the parent changes, since both depend on
    // the old ancestors.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    World& w = owner_->world();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::find(sib.begin(), sib.end(), this));
    } else {
        w.RemoveRoot(*owner_);
    }
    parent_ = newParent;
    Moved();
    if (parent_) {
        parent_->children_.push_back(this);
        if (owner_->scene() != parent_->gameObject().scene()) {
            // a node belongs to the scene of its root
            Scene* s = parent_->gameObject().scene();
            std::vector<Transform*> stack{this};
            while (!stack.empty()) {
                Transform* t = stack.back();
                stack.pop_back();
                t->owner_->scene_ = s;
                for (Transform* c : t->children_) stack.push_back(c);
            }
        }
    } else {
        // Reached only when leaving a parent, because null to null returned at the top; the node
        // becomes a root of the scene it was in.
        w.AddRoot(*owner_, owner_->scene());
    }
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1);
        // World scale 6 under a parent of 2 gives local 3; an axis where the parent is 0 keeps the
        // world value instead of dividing.
        localScale_ = Vec3(parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                           parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                           parentScale.z != 0 ? scale.z / parentScale.z : scale.z);
        Moved();
    }
    w.OnActiveChanged(*owner_, wasActive);
}

}  // namespace nf
