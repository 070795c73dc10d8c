// A scene node: parent, children, and the local pose (position, rotation as a unit quaternion, scale).
// World values are derived through the parents when first asked for after a change and kept until the
// node or one of its parents moves again, so a picking ray or a draw does not walk the parent chain.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/core/Types.h"

namespace nf {

class GameObject;

enum class Space { Self, World };

class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local pose.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        Moved();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        Moved();
    }
    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& degrees);

    // World pose.
    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(const Vec3& world);
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const;
    void setEulerAngles(const Vec3& degrees);

    Mat4 localMatrix() const;
    // The matrix of a pose (moved, turned, scaled) as a node standing so would have it.
    static Mat4 PoseMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale);
    Mat4 localToWorldMatrix() const { return worldMatrix(); }
    // The same, without a copy; valid until this node or one of its parents moves.
    const Mat4& worldMatrix() const {
        if (dirty_) Refresh();
        return world_;
    }
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const;  // rotation only
    Vec3 InverseTransformDirection(const Vec3& world) const;
    Vec3 forward() const { return TransformDirection({0, 0, 1}); }
    Vec3 up() const { return TransformDirection({0, 1, 0}); }
    Vec3 right() const { return TransformDirection({1, 0, 0}); }

    // Turns by the given degrees about an axis of the node itself (Space::Self) or of the world.
    void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
    void Translate(const Vec3& offset, Space space = Space::Self);

    // Hierarchy.
    Transform* parent() const { return parent_; }
    const std::vector<Transform*>& children() const { return children_; }
    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too
    Transform* root();
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    // Moves the node under a new parent (null: to the scene root). With worldPositionStays the world pose
    // is kept; otherwise the local pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);

    // Counts every change of any node's pose or parent in this process: what is derived from poses
    // (picking results, a picture's content) is still good while it reads the same.
    static std::uint64_t changeCount() { return changeCount_; }

  private:
    // Marks this node and everything below it as moved. A node marked already has every node below it
    // marked too, so the walk stops there.
    void Moved() {
        ++changeCount_;
        if (!dirty_) MarkDirty();
    }
    void MarkDirty();
    void Refresh() const;

    friend class World;
    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // Derived world pose; dirty_ also means every node below is dirty.
    mutable bool dirty_ = true;
    mutable Mat4 world_{1.0f};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    static inline std::uint64_t changeCount_ = 0;
};

}  // namespace nf
