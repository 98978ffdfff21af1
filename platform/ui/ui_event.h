#pragma once
// UiEvent: the listener list behind a control's onClick / onValueChanged. Listeners are removed by
// the id AddListener gave (a std::function cannot be compared). A listener may add or remove
// listeners while the event runs: the ones added wait for the next Invoke, the ones removed are
// skipped at once.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

using ListenerId = std::uint32_t;

template <typename... Args>
class UiEvent final {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId AddListener(Listener listener) {
        listeners_.push_back(std::make_shared<Entry>(Entry{++lastId_, std::move(listener), true}));
        return lastId_;
    }

    // Unknown ids are ignored, so a listener can be removed twice.
    void RemoveListener(ListenerId id) {
        for (auto& entry : listeners_)
            if (entry->id == id) entry->live = false;
        Compact();
    }

    int listenerCount() const {
        int count = 0;
        for (const auto& entry : listeners_)
            count += entry->live ? 1 : 0;
        return count;
    }

    // An exception from a listener leaves the rest of this call unrun and reaches the caller.
    void Invoke(Args... args) {
        struct Depth {
            UiEvent& event;
            explicit Depth(UiEvent& e) : event(e) { ++event.invoking_; }
            ~Depth() {
                --event.invoking_;
                event.Compact();
            }
        } depth(*this);
        const size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            // Held by a copy of the pointer: a listener that adds listeners may move the vector.
            std::shared_ptr<Entry> entry = listeners_[i];
            if (entry->live) entry->call(args...);
        }
    }

private:
    struct Entry {
        ListenerId id;
        Listener call;
        bool live;
    };

    void Compact() {
        if (invoking_ > 0) return;
        std::erase_if(listeners_, [](const std::shared_ptr<Entry>& entry) { return !entry->live; });
    }

    std::vector<std::shared_ptr<Entry>> listeners_;
    ListenerId lastId_ = 0;
    int invoking_ = 0;
};

}  // namespace platform
