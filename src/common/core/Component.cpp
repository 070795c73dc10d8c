#include "common/core/Component.h"

#include <algorithm>
#include <exception>

#include "common/core/GameObject.h"
#include "common/core/Log.h"
#include "common/core/Registry.h"
#include "common/core/World.h"

namespace nf {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::typeName() const { return type_->name; }

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    bool was = enabled_;
    enabled_ = on;
    object_->world().OnEnabledChanged(*this, was);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_->activeInHierarchy(); }

namespace {
void ReportRoutineFailure(const Component& c, const std::string& name, std::exception_ptr e) {
    std::string what = "unknown error";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        what = ex.what();
    } catch (...) {
    }
    log::Error("Routine " + name + " on " + c.gameObject().path() + " (" + c.typeName() +
               ") stopped: " + what);
}
}  // namespace

void Component::StartRoutine(std::string name, Routine routine) {
    if (!routine.valid()) return;
    if (destroyPending_ || !object_->activeInHierarchy()) {
        log::Warning("Routine " + name + " not started: " + object_->path() + " is inactive");
        return;
    }
    SetRoutineClock(&object_->world().routineClock());
    routine.Begin();
    if (routine.done()) {
        if (auto e = routine.exception()) ReportRoutineFailure(*this, name, e);
        return;
    }
    routines_.push_back(RunningRoutine{std::move(name), std::move(routine)});
}

void Component::StopRoutine(std::string_view name) {
    for (auto& r : routines_)
        if (r.name == name) r.stopped = true;
    if (!tickingRoutines_) SweepRoutines();
}

void Component::StopAllRoutines() {
    for (auto& r : routines_) r.stopped = true;
    if (!tickingRoutines_) SweepRoutines();
}

bool Component::IsRoutineRunning(std::string_view name) const {
    return std::any_of(routines_.begin(), routines_.end(),
                       [&](const RunningRoutine& r) { return !r.stopped && r.name == name; });
}

int Component::runningRoutineCount() const {
    return int(std::count_if(routines_.begin(), routines_.end(),
                             [](const RunningRoutine& r) { return !r.stopped; }));
}

void Component::TickRoutines() {
    if (routines_.empty()) return;
    tickingRoutines_ = true;
    // Routines started while ticking wait for the next frame (they already ran up to their first wait).
    std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        if (routines_[i].stopped) continue;
        // The handle is copied out: a routine may start others, which can move the list.
        Routine* r = &routines_[i].routine;
        bool finished = r->Tick();
        RunningRoutine& entry = routines_[i];
        if (finished) {
            if (auto e = entry.routine.exception()) ReportRoutineFailure(*this, entry.name, e);
            entry.stopped = true;
        }
        if (destroyPending_) break;
    }
    tickingRoutines_ = false;
    SweepRoutines();
}

void Component::SweepRoutines() {
    // Frames are destroyed here, never while one of them is running.
    std::vector<RunningRoutine> done;
    for (auto it = routines_.begin(); it != routines_.end();) {
        if (it->stopped) {
            done.push_back(std::move(*it));
            it = routines_.erase(it);
        } else {
            ++it;
        }
    }
    // `done` goes out of scope here, destroying the frames after the list is consistent again: a frame's
    // destructor may not touch the list, but the list no longer refers to it either way.
}

}  // namespace nf
