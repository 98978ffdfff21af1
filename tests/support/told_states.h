#pragma once
// What the saved state held each time the store told of a write. A store tells of a batch's writes
// once the batch is committed, so values an action writes together must never be told half written:
// a crash at any commit would have kept exactly such a state.

#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/prefs_store.h"

namespace platform::testing {

class ToldStates {
public:
    // Watches `keys`, read as ints (-1 when absent), from now on.
    ToldStates(PrefsStore& store, std::vector<std::string> keys) : store_(store), keys_(std::move(keys)) {
        store_.SetWriteObserver([this](std::string_view, PrefsValue) { states.push_back(Now()); });
    }
    ~ToldStates() { store_.SetWriteObserver({}); }
    ToldStates(const ToldStates&) = delete;
    ToldStates& operator=(const ToldStates&) = delete;

    std::vector<int> Now() const {
        std::vector<int> values;
        for (const auto& key : keys_)
            values.push_back(store_.GetInt(key, -1));
        return values;
    }
    // Some write was told, and every one of them already showed the state the store holds now.
    bool OnlyTheWholeAction() const {
        if (states.empty()) return false;
        for (const auto& state : states)
            if (state != Now()) return false;
        return true;
    }

    std::vector<std::vector<int>> states;

private:
    PrefsStore& store_;
    std::vector<std::string> keys_;
};

}  // namespace platform::testing
