// The base of every behaviour attached to a scene object.
//
// Lifecycle, driven by the world: Awake when the component is created (for a loaded scene, once the whole
// scene exists and its fields are set), OnEnable whenever it becomes enabled and active, Start before its
// first Update, Update once per frame while enabled on an active object, OnDisable, OnDestroy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/core/Lifetime.h"
#include "common/routine/Routine.h"

namespace nf {

class GameObject;
class Transform;
class World;
struct ComponentType;

class Component : public Lifetime {
  public:
    Component() = default;
    virtual ~Component();

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const ComponentType& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    // Destroy has been called on this component (or its object); it goes at the end of the frame.
    bool isDestroyPending() const { return destroyPending_; }

    template <class T>
    T* GetComponent() const;

    // Timed routines, named so they can be stopped by name.
    void StartRoutine(std::string name, Routine routine);
    // Stops every running routine of that name on this component.
    void StopRoutine(std::string_view name);
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;
    int runningRoutineCount() const;

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class World;
    friend class GameObject;
    struct RunningRoutine {
        std::string name;
        Routine routine;
        bool stopped = false;
    };
    void TickRoutines();
    void SweepRoutines();

    GameObject* object_ = nullptr;
    const ComponentType* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // OnEnable has run without a matching OnDisable
    bool destroyPending_ = false;
    bool tickingRoutines_ = false;
    std::vector<RunningRoutine> routines_;
};

}  // namespace nf
