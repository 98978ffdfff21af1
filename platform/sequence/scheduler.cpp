#include "platform/sequence/scheduler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/core/log.h"

namespace platform {
namespace {
// The heap's order: true when a runs after b.
bool Later(const Scheduler::Call& a, const Scheduler::Call& b) {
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
    Resume(sequences_.size() - 1, report, context);
}

bool Scheduler::Stopped(const Slot& slot) {
    return !slot.host.cell->alive || *slot.host.stops != slot.hostStops;
}

void Scheduler::End(Slot& slot) {
    slot.handle.destroy();
    slot.handle = {};
    sequencesDue_ = true;
}

void Scheduler::Resume(size_t index, ReportError report, void* context) {
    TimedSequence::Handle handle = sequences_[index].handle;
    void* owner = sequences_[index].host.owner;
    handle.promise().wait = SequenceWait::None;
    handle.resume();
    // The step may have started other sequences; the vector may have moved.
    Slot& slot = sequences_[index];
    if (!handle.done() && !Stopped(slot)) return;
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

void Scheduler::ResumeSequences(bool endOfFrame, ReportError report, void* context) {
    const size_t count = sequences_.size();
    const double now = clock_.timeAsDouble + kSlack;
    const int frame = clock_.frameCount;
    for (size_t i = 0; i < count; ++i) {
        Slot& slot = sequences_[i];
        if (!slot.handle) continue;
        auto& state = slot.handle.promise();
        const bool authorGone = state.author && !state.author->alive;
        if (Stopped(slot) || authorGone || !*slot.host.active) {
            End(slot);
            continue;
        }
        bool ready = false;
        switch (state.wait) {
            case SequenceWait::EndOfFrame:
                ready = endOfFrame;
                break;
            case SequenceWait::Seconds:
                ready = !endOfFrame && frame > state.requestedFrame && now >= state.resumeAt;
                break;
            case SequenceWait::NextFrame:
                ready = !endOfFrame && frame > state.requestedFrame;
                break;
            case SequenceWait::UntilDone:
                ready = !endOfFrame && frame > state.requestedFrame &&
                        (!state.operation || state.operation->isDone);
                break;
            case SequenceWait::Until:
                ready =
                    !endOfFrame && frame > state.requestedFrame && (!state.predicate || state.predicate());
                break;
            case SequenceWait::None:
                ready = !endOfFrame;
                break;
        }
        if (ready) Resume(i, report, context);
    }
}

void Scheduler::Compact() {
    if (std::exchange(sequencesDue_, false)) {
        // One pass: what stopped ends, and what lives closes up in its order.
        size_t kept = 0;
        for (size_t i = 0; i < sequences_.size(); ++i) {
            Slot& slot = sequences_[i];
            if (!slot.handle) continue;
            if (Stopped(slot)) {
                slot.handle.destroy();
                continue;
            }
            if (kept != i) sequences_[kept] = std::move(slot);
            ++kept;
        }
        sequences_.erase(sequences_.begin() + static_cast<long>(kept), sequences_.end());
    }
    if (std::exchange(callsDue_, false)) {
        const size_t before = calls_.size();
        std::erase_if(calls_, [](const Call& call) { return !call.cell->alive; });
        if (calls_.size() != before) std::make_heap(calls_.begin(), calls_.end(), Later);
    }
}

}  // namespace platform
