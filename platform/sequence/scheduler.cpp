/*
 * Keeps delayed calls and suspended coroutines against one clock. Calls sit in a heap by due time;
 * PopDue hands them out and sets aside those too new for the current round, until RestoreDeferred
 * puts them back. A sequence runs its first step inside Start, then waits in a slot until a
 * ResumeSequences pass finds its condition met. An ended slot only loses its handle, so indices
 * stay valid while steps run; Compact and DestroySequences must therefore not be called from
 * inside a step.
 */
#include "platform/sequence/scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/log.h"

namespace platform {
namespace {
// The heap's order: true when a runs after b.
bool Later(const Scheduler::Call& a, const Scheduler::Call& b) {
    // The std heap functions keep the greatest element in front, so this reversed order puts the
    // earliest call there. Of two calls due at 5.0 with orders 3 and 4, order 3 comes out first.
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}
}  // namespace

double detail::SequenceClock(const SequenceState& state) {
    return state.clock->timeAsDouble;
}
int detail::SequenceFrame(const SequenceState& state) {
    return state.clock->frameCount;
}

Scheduler::~Scheduler() {
    DestroySequences();
}

// Slots hold plain handles, so clearing the list alone would leak the coroutine frames and skip
// the destructors of their locals.
void Scheduler::DestroySequences() {
    for (auto& slot : sequences_)
        if (slot.handle) slot.handle.destroy();
    sequences_.clear();
}

// ---------------------------------------------------------------------------------------------------
// Delayed calls

void Scheduler::Schedule(void* target, std::shared_ptr<LifeCell> cell, std::string operation, float seconds) {
    calls_.push_back(
        {target, std::move(cell), std::move(operation), clock_.timeAsDouble + seconds, nextOrder_++});
    std::push_heap(calls_.begin(), calls_.end(), Later);
}

// An empty operation cancels every call of the target. calls_ must be made a heap again after an
// erase; deferred_ is a plain holding list.
void Scheduler::Cancel(const void* target, std::string_view operation) {
    auto named = [&](const Call& call) {
        return call.target == target && (operation.empty() || call.operation == operation);
    };
    const size_t before = calls_.size();
    std::erase_if(calls_, named);
    if (calls_.size() != before) std::make_heap(calls_.begin(), calls_.end(), Later);
    std::erase_if(deferred_, named);
}

bool Scheduler::Has(const void* target, std::string_view operation) const {
    for (const auto* list : {&calls_, &deferred_})
        for (const auto& call : *list)
            if (call.target == target && call.cell->alive &&
                (operation.empty() || call.operation == operation))
                return true;
    return false;
}

// With scheduledBefore at 7, a due call numbered 7 or higher goes to deferred_ and the next one is
// tried. So a call that schedules itself with no delay is not popped again in the same round. The
// cell is not checked, so a returned call may belong to a dead target.
bool Scheduler::PopDue(double now, unsigned long long scheduledBefore, Call& out) {
    while (!calls_.empty() && calls_.front().due <= now) {
        std::pop_heap(calls_.begin(), calls_.end(), Later);
        Call call = std::move(calls_.back());
        calls_.pop_back();
        if (call.order >= scheduledBefore) {
            deferred_.push_back(std::move(call));
            continue;
        }
        out = std::move(call);
        return true;
    }
    return false;
}

void Scheduler::RestoreDeferred() {
    for (auto& call : deferred_) {
        calls_.push_back(std::move(call));
        std::push_heap(calls_.begin(), calls_.end(), Later);
    }
    deferred_.clear();
}

// ---------------------------------------------------------------------------------------------------
// Sequences

void Scheduler::Start(TimedSequence::Handle handle, Host host, ReportError report, void* context) {
    handle.promise().clock = &clock_;
    const std::uint32_t stops = *host.stops;
    sequences_.push_back({handle, std::move(host), stops});
    Slot& slot = sequences_.back();
    slot.author = handle.promise().author.get();
    if (Well(slot)) slot.wellAt = hostChanges_;
    Resume(sequences_.size() - 1, report, context);
}

// A sequence keeps the stop count read at its Start: begun at 2, it is stopped once the counter
// reads 3. The cell is tested first so that stops is not followed for a dead host.
bool Scheduler::Stopped(const Slot& slot) {
    return !slot.host.cell->alive || *slot.host.stops != slot.hostStops;
}

void Scheduler::End(Slot& slot) {
    slot.handle.destroy();
    slot.handle = {};
    sequencesDue_ = true;
}

void Scheduler::Resume(size_t index, ReportError report, void* context) {
    // Copied out because the step can append to sequences_ and move the slots.
    TimedSequence::Handle handle = sequences_[index].handle;
    void* owner = sequences_[index].host.owner;
    handle.promise().wait = SequenceWait::None;
    handle.resume();
    // The step may have started other sequences; the vector may have moved.
    Slot& slot = sequences_[index];
    // A step that stops its own host still runs to its next suspension; only then is its frame
    // destroyed below.
    if (!handle.done() && !Stopped(slot)) {
        const SequenceState& state = handle.promise();
        slot.wait = state.wait;
        if (slot.wait == SequenceWait::EndOfFrame) endOfFrameDue_ = true;
        slot.requestedFrame = state.requestedFrame;
        slot.resumeAt = state.resumeAt;
        return;
    }
    if (handle.done() && handle.promise().error) {
        const char* what = "unknown exception";
        try {
            std::rethrow_exception(handle.promise().error);
        } catch (const std::exception& error) {
            what = error.what();
            if (slot.host.cell->alive) report(context, owner, what);
        } catch (...) {
            if (slot.host.cell->alive) report(context, owner, what);
        }
        if (!slot.host.cell->alive) LogError(slot.host.cell->name, ".sequence: ", what);
    }
    End(slot);
}

// Inlined: it runs for every waiting routine twice a frame.
[[gnu::always_inline]] inline bool Scheduler::Ready(const Slot& slot, bool endOfFrame, int frame,
                                                    double now) {
    if (slot.wait == SequenceWait::EndOfFrame) return endOfFrame;
    if (endOfFrame) return false;
    switch (slot.wait) {
        case SequenceWait::Seconds:
            // The frame test holds back even a zero-second wait: requested in frame 10, it resumes
            // in frame 11 at the earliest.
            return frame > slot.requestedFrame && now >= slot.resumeAt;
        case SequenceWait::NextFrame:
            return frame > slot.requestedFrame;
        case SequenceWait::UntilDone: {
            if (frame <= slot.requestedFrame) return false;
            const auto& operation = slot.handle.promise().operation;
            return !operation || operation->isDone;
        }
        case SequenceWait::Until: {
            if (frame <= slot.requestedFrame) return false;
            const auto& predicate = slot.handle.promise().predicate;
            return !predicate || predicate();
        }
        default:
            // A step that suspended without recording a wait resumes on the next ordinary pass.
            return true;
    }
}

bool Scheduler::Well(const Slot& slot) {
    return !Stopped(slot) && !(slot.author && !slot.author->alive) && *slot.host.active;
}

void Scheduler::ResumeSequences(bool endOfFrame, ReportError report, void* context) {
    // The end of the frame resumes only the routines waiting for it; with none, a pass would find
    // nothing to end either while every host is as it was when last found well.
    if (endOfFrame && !endOfFrameDue_ && allWellAt_ == hostChanges_) return;
    // Cleared before the loop, because a routine that asks for the end of the frame again sets it
    // for the next such pass.
    if (endOfFrame) endOfFrameDue_ = false;
    const std::uint64_t changesBefore = hostChanges_;
    // Sequences started during the pass lie beyond count; Start has already run their first step.
    const size_t count = sequences_.size();
    const double now = clock_.timeAsDouble + kSlack;
    const int frame = clock_.frameCount;
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = sequences_[i];
        if (!slot.handle) continue;
        // The host is checked again only when hostChanges_ has moved since this slot was last
        // found well.
        if (slot.wellAt != hostChanges_) {
            if (!Well(slot)) {
                End(slot);
                continue;
            }
            slot.wellAt = hostChanges_;
        }
        if (Ready(slot, endOfFrame, frame, now)) Resume(i, report, context);
    }
    // Every routine was found well, or started well, at this count.
    if (hostChanges_ == changesBefore) allWellAt_ = hostChanges_;
}

void Scheduler::Compact() {
    if (std::exchange(sequencesDue_, false)) {
        // Counted for the half rule below: of 10 slots, 5 live ones lead to removal and 6 do not.
        size_t live = 0;
        for (auto& slot : sequences_) {
            if (!slot.handle) continue;
            if (Stopped(slot)) {
                // End is not used here, as it would raise sequencesDue_ again and cause another
                // scan next time.
                slot.handle.destroy();
                slot.handle = {};
                continue;
            }
            ++live;
        }
        // The passes step over ended slots; closing them up moves every later routine (a delay
        // restarted every frame ends one a frame), so it waits until they are half the list.
        if (live * 2 <= sequences_.size())
            std::erase_if(sequences_, [](const Slot& slot) { return !slot.handle; });
    }
    if (std::exchange(callsDue_, false)) {
        const size_t before = calls_.size();
        std::erase_if(calls_, [](const Call& call) { return !call.cell->alive; });
        if (calls_.size() != before) std::make_heap(calls_.begin(), calls_.end(), Later);
    }
}

}  // namespace platform
