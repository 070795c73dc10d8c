/*
 * Parks coroutines at their waits and resumes them once the current clock says they are due. Each
 * co_await goes through await_transform, which records in the promise what is waited for; Tick
 * later checks that record and resumes the frame. Nested routines form a chain of handles that
 * TickHandle follows down to the innermost one.
 */
#include "common/routine/Routine.h"

namespace nf {
namespace {
// Waits compare against game time with a little slack, so that a 0.25 s wait at a fixed 1/60 s step
// resumes on the 15th frame and not the 16th because of rounding.
constexpr double kTimeSlack = 1e-6;
const RoutineClock kStoppedClock{};
const RoutineClock* gClock = &kStoppedClock;
}  // namespace

const RoutineClock& CurrentRoutineClock() { return *gClock; }
// Keeps the pointer, so the clock must outlive its use here. Null brings back the stopped clock,
// whose frame stays 0, so no wait falls due.
void SetRoutineClock(const RoutineClock* clock) { gClock = clock ? clock : &kStoppedClock; }

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitSeconds w) {
    wait = WaitKind::Seconds;
    resumeAt = CurrentRoutineClock().time + double(w.seconds);
    resumeAfterFrame = CurrentRoutineClock().frame;  // never resumes in the frame it started waiting
    return {};
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitNextFrame) {
    wait = WaitKind::Frame;
    resumeAfterFrame = CurrentRoutineClock().frame;
    return {};
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitUntilCondition w) {
    wait = WaitKind::Condition;
    condition = std::move(w.done);
    resumeAfterFrame = CurrentRoutineClock().frame;
    return {};
}

// A child that finishes without waiting does not suspend the parent at all. Otherwise the parent's
// promise borrows the handle, while the awaiter goes on owning the child.
bool Routine::promise_type::ChildAwaiter::await_ready() {
    child.Begin();
    if (child.done()) return true;
    parent->wait = WaitKind::Child;
    parent->child = child.handle_;
    return false;
}

void Routine::promise_type::ChildAwaiter::await_resume() {
    parent->child = {};
    if (auto e = child.exception()) std::rethrow_exception(e);
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void Routine::Begin() {
    if (handle_ && !handle_.done()) handle_.resume();
}

bool Routine::IsDue(promise_type& p) {
    const RoutineClock& clock = CurrentRoutineClock();
    switch (p.wait) {
        case WaitKind::None:
            return true;
        case WaitKind::Frame:
            return clock.frame > p.resumeAfterFrame;
        case WaitKind::Seconds:
            return clock.frame > p.resumeAfterFrame && clock.time + kTimeSlack >= p.resumeAt;
        case WaitKind::Condition:
            // The frame is compared first, so the condition is not called in the frame the wait
            // began. An empty condition counts as met.
            return clock.frame > p.resumeAfterFrame && (!p.condition || p.condition());
        case WaitKind::Child:
            return false;
    }
    return true;
}

bool Routine::TickHandle(Handle h) {
    if (!h || h.done()) return true;
    promise_type& p = h.promise();
    if (p.wait == WaitKind::Child) {
        // When the child finishes in this call, the parent goes on in the same tick.
        if (!TickHandle(p.child)) return false;
    } else if (!IsDue(p)) {
        return false;
    }
    // Cleared before resuming, because the routine writes its next wait into these same fields
    // while it runs.
    p.wait = WaitKind::None;
    p.condition = nullptr;
    h.resume();
    return h.done();
}

bool Routine::Tick() { return TickHandle(handle_); }

}  // namespace nf
