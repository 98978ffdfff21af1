#pragma once
// Scheduler: the delayed calls and the running sequences of a World, and when each is due.
//
// It knows its owners only by their life cells and a few of their fields, so it needs nothing of the
// scene: the World hands it what to run and runs each call through its own error handling. Delayed
// calls wait in a heap by due time; calls due at the same time run in the order they were scheduled.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/life_cell.h"
#include "platform/sequence/timed_sequence.h"
#include "platform/time/time.h"

namespace platform {

class Scheduler final {
public:
    // Float frame times summed in double still fall a hair short of the scheduled time.
    static constexpr double kSlack = 1e-5;

    explicit Scheduler(const Time& clock) : clock_(clock) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // ---- delayed calls; `target` names the owner for cancelling and asking, and is handed back

    struct Call {
        void* target;
        std::shared_ptr<LifeCell> cell;
        std::string operation;
        double due;
        unsigned long long order;  // ties of due time run in this order
    };
    void Schedule(void* target, std::shared_ptr<LifeCell> cell, std::string operation, float seconds);
    // An empty operation names every call of the target.
    void Cancel(const void* target, std::string_view operation);
    bool Has(const void* target, std::string_view operation) const;

    // The calls due now, earliest first: calls scheduled while they run wait for the next pass.
    template <typename Run>
    void RunDueCalls(Run&& run) {
        const unsigned long long scheduledBefore = nextOrder_;
        const double now = clock_.timeAsDouble + kSlack;
        Call call;
        while (PopDue(now, scheduledBefore, call))
            if (call.cell->alive) run(call);
        RestoreDeferred();
    }

    // ---- sequences

    // What a sequence needs of its host: whether it lives, its stop count and whether its object is
    // active (both read only while it lives).
    struct Host {
        void* owner;
        std::shared_ptr<LifeCell> cell;
        const std::uint32_t* stops;
        const bool* active;
    };
    using ReportError = void (*)(void* context, void* owner, const char* what);

    // Runs the first step at once. `report` is told of a step's exception while the host lives.
    void Start(TimedSequence::Handle handle, Host host, ReportError report, void* context);
    // The routines waiting for the middle of the frame (seconds, a frame, an operation, a condition)
    // or for its end.
    void ResumeSequences(bool endOfFrame, ReportError report, void* context);
    // A host stopped its sequences (as a deactivation does) or died: the end of the frame clears what
    // ended. These are the only ways a routine's host stops it, which the passes count on.
    void NoteStopped() {
        ++hostChanges_;
        if (!sequences_.empty()) sequencesDue_ = true;
    }
    void NoteDeath() {
        ++hostChanges_;
        sequencesDue_ = callsDue_ = true;
    }
    void Compact();
    // Ends every sequence without resuming it (the World's teardown).
    void DestroySequences();

private:
    struct Slot {
        TimedSequence::Handle handle;
        Host host;
        std::uint32_t hostStops;  // the host's stop count when this started
        // What the routine waits for, copied from its promise after each step: a pass over the
        // routines reads this list, and reaches into a routine's own frame only when it may resume.
        SequenceWait wait = SequenceWait::None;
        int requestedFrame = 0;
        double resumeAt = 0.0;
        const LifeCell* author = nullptr;  // the promise's, which keeps it
        // hostChanges_ when the host and author were last found live, active and not stopped: while
        // it stands, a pass need not look at them again.
        std::uint64_t wellAt = 0;
    };

    bool PopDue(double now, unsigned long long scheduledBefore, Call& out);
    void RestoreDeferred();
    static bool Stopped(const Slot& slot);
    // Its host lives, is active and has not stopped it, and its author lives.
    static bool Well(const Slot& slot);
    void End(Slot& slot);
    void Resume(size_t index, ReportError report, void* context);
    static bool Ready(const Slot& slot, bool endOfFrame, int frame, double now);

    const Time& clock_;
    std::vector<Call> calls_;     // a heap: the earliest due, then the first scheduled, on top
    std::vector<Call> deferred_;  // due during a pass but scheduled in it
    std::vector<Slot> sequences_;
    unsigned long long nextOrder_ = 0;
    std::uint64_t hostChanges_ = 1;  // counts what may have stopped a routine's host
    std::uint64_t allWellAt_ = 0;    // hostChanges_ when every routine was last found well
    bool endOfFrameDue_ = false;     // a routine waits for the end of the frame
    bool sequencesDue_ = false, callsDue_ = false;
};

}  // namespace platform
