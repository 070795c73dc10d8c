// Timed routines: C++20 coroutines owned by the component that started them.
//
//   Routine Blink() { for (;;) { Show(); co_await Wait(0.5f); Hide(); co_await NextFrame(); } }
//   StartRoutine("Blink", Blink());   StopRoutine("Blink");
//
// A Routine is a move-only handle that owns its coroutine frame. It does not run until started; a started
// routine runs at once up to its first wait. The frame loop resumes waiting routines once per frame,
// reading the frame's game time, so tests drive time by hand. Destroying the handle destroys the frame at
// its suspension point, so locals are cleaned up and nothing is resumed afterwards.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace nf {

// The clock routines read: the running world's game time and frame number.
struct RoutineClock {
    double time = 0;
    std::uint64_t frame = 0;
};
const RoutineClock& CurrentRoutineClock();
void SetRoutineClock(const RoutineClock* clock);

struct WaitSeconds {
    float seconds;
};
struct WaitNextFrame {};
struct WaitUntilCondition {
    std::function<bool()> done;
};

inline WaitSeconds Wait(float seconds) { return {seconds}; }
inline WaitNextFrame NextFrame() { return {}; }
inline WaitUntilCondition WaitUntil(std::function<bool()> done) { return {std::move(done)}; }

class Routine {
  public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    enum class WaitKind { None, Seconds, Frame, Condition, Child };

    struct promise_type {
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;
        std::uint64_t resumeAfterFrame = 0;
        std::function<bool()> condition;
        Handle child;
        std::exception_ptr exception;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }

        struct Suspend {
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(WaitSeconds w);
        Suspend await_transform(WaitNextFrame);
        Suspend await_transform(WaitUntilCondition w);

        // Awaiting a nested routine: it starts at once and the parent continues when it has finished.
        struct ChildAwaiter;
        ChildAwaiter await_transform(Routine&& child);

        // Anything with an isDone() (asynchronous scene loads, the movie) can be awaited.
        template <class Op>
        requires requires(const Op& op) {
            { op.isDone() } -> std::convertible_to<bool>;
        }
        Suspend await_transform(const Op& op) {
            return await_transform(WaitUntilCondition{[op] { return op.isDone(); }});
        }
    };

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool valid() const { return bool(handle_); }
    bool done() const { return !handle_ || handle_.done(); }

    // Runs the routine up to its first wait (used when it is started).
    void Begin();
    // Resumes whatever part of the routine (or of the routine it awaits) is due. Returns true when finished.
    bool Tick();
    // The exception that ended the routine, if any.
    std::exception_ptr exception() const { return handle_ ? handle_.promise().exception : nullptr; }

  private:
    friend struct promise_type;
    explicit Routine(Handle h) : handle_(h) {}
    static bool TickHandle(Handle h);
    static bool IsDue(promise_type& p);
    Handle handle_;
};

struct Routine::promise_type::ChildAwaiter {
    Routine child;
    promise_type* parent;
    bool await_ready();
    void await_suspend(std::coroutine_handle<>) noexcept {}
    void await_resume();
};

inline Routine::promise_type::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
    return ChildAwaiter{std::move(child), this};
}

}  // namespace nf
