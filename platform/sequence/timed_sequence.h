#pragma once
// TimedSequence: a routine that runs in steps across frames on the component that started it.
//
//     TimedSequence LevelComplete::CallWinPanel() {
//         co_await WaitSeconds(0.5f);   // scaled time: stands still at time scale 0
//         ...
//     }
//     StartCoroutine(CallWinPanel());   // the first step runs at once
//
// It ends when its host's object is deactivated or destroyed, and when the component whose member
// function it is gets destroyed: the promise learns that author from the implicit object parameter.

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/life_cell.h"
#include "platform/core/slab_pool.h"
#include "platform/sequence/coroutine.h"
#include "platform/sequence/sequence_author.h"
#include "platform/time/time.h"

namespace platform {

// Progress of an asynchronous operation, such as a scene load.
struct AsyncOperation {
    float progress = 0.0f;
    bool isDone = false;
    bool allowSceneActivation = true;
};

enum class SequenceWait { None, Seconds, EndOfFrame, NextFrame, UntilDone, Until };

struct SequenceState {
    const Time* clock = nullptr;  // the scheduler's, once started
    SequenceWait wait = SequenceWait::None;
    double resumeAt = 0.0;
    int requestedFrame = 0;
    std::shared_ptr<AsyncOperation> operation;
    std::function<bool()> predicate;
    std::shared_ptr<LifeCell> author;  // empty when the routine is not a component's member
    std::exception_ptr error;
};

class TimedSequence {
public:
    struct promise_type : SequenceState {
        promise_type() = default;
        template <typename Self, typename... Args>
        explicit promise_type(Self& self, Args&...) {
            if constexpr (std::is_base_of_v<SequenceAuthor, std::remove_cvref_t<Self>>) author = self.Cell();
        }

        // Sequence frames come from the components' slabs, as sequences are started on the main thread
        // only: a routine started every frame (a delay restarted by each held frame) allocates nothing.
        static void* operator new(std::size_t size) { return detail::AllocateFromSlabs(size); }
        static void operator delete(void* memory, std::size_t size) noexcept {
            detail::FreeToSlabs(memory, size);
        }

        TimedSequence get_return_object() {
            return TimedSequence(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    TimedSequence() = default;
    explicit TimedSequence(Handle handle) : handle_(handle) {}
    TimedSequence(TimedSequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    TimedSequence& operator=(TimedSequence&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~TimedSequence() { Reset(); }

    // Hands the coroutine over to the scheduler that runs it.
    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
// Shared by the awaiters: record what the routine waits for; the scheduler resumes it.
template <typename Setup>
struct WaitAwaiter {
    Setup setup;
    bool await_ready() const noexcept { return false; }
    void await_suspend(TimedSequence::Handle handle) { setup(handle.promise()); }
    void await_resume() const noexcept {}
};
template <typename Setup>
WaitAwaiter<Setup> MakeWait(Setup setup) {
    return {std::move(setup)};
}
double SequenceClock(const SequenceState& state);
int SequenceFrame(const SequenceState& state);
}  // namespace detail

// Seconds of scaled game time; stands still while the time scale is 0.
inline auto WaitSeconds(float seconds) {
    return detail::MakeWait([seconds](SequenceState& s) {
        s.wait = SequenceWait::Seconds;
        s.resumeAt = detail::SequenceClock(s) + seconds;
        s.requestedFrame = detail::SequenceFrame(s);
    });
}
// After this frame has been drawn.
inline auto WaitEndOfFrame() {
    return detail::MakeWait([](SequenceState& s) {
        s.wait = SequenceWait::EndOfFrame;
        s.requestedFrame = detail::SequenceFrame(s);
    });
}
// The next frame, at the point where delayed calls run.
inline auto NextFrame() {
    return detail::MakeWait([](SequenceState& s) {
        s.wait = SequenceWait::NextFrame;
        s.requestedFrame = detail::SequenceFrame(s);
    });
}
inline auto WaitUntilDone(std::shared_ptr<AsyncOperation> operation) {
    return detail::MakeWait([operation = std::move(operation)](SequenceState& s) {
        s.wait = SequenceWait::UntilDone;
        s.operation = operation;
        s.requestedFrame = detail::SequenceFrame(s);
    });
}
inline auto WaitUntil(std::function<bool()> condition) {
    return detail::MakeWait([condition = std::move(condition)](SequenceState& s) {
        s.wait = SequenceWait::Until;
        s.predicate = condition;
        s.requestedFrame = detail::SequenceFrame(s);
    });
}

}  // namespace platform
