/*
 * Turns typed reads and writes into the store's virtual Read and Write, and tells the observer of
 * each write at once or, inside a batch, after the outermost batch has committed.
 */
#include "platform/prefs/prefs_store.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace platform {

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    auto value = Read(key);
    // Nothing is converted: with 2.0f stored, GetInt(key, 7) gives 7.
    if (auto* i = value ? std::get_if<int>(&*value) : nullptr) return *i;
    return defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto value = Read(key);
    if (auto* f = value ? std::get_if<float>(&*value) : nullptr) return *f;
    return defaultValue;
}

bool PrefsStore::HasKey(std::string_view key) const {
    return Read(key).has_value();
}

void PrefsStore::SetInt(std::string_view key, int value) {
    WriteAndNotify(key, value);
}

void PrefsStore::SetFloat(std::string_view key, float value) {
    // Thrown before Write, so the old value stays; OverlayPrefsStore relies on NaN never being
    // stored to tell ints from floats.
    if (std::isnan(value))
        throw std::invalid_argument("prefs: cannot save NaN under \"" + std::string(key) + "\"");
    WriteAndNotify(key, value);
}

void PrefsStore::WriteAndNotify(std::string_view key, PrefsValue value) {
    Write(key, value);
    if (Batching())
        unheard_.emplace_back(key, value);
    else if (observer_)
        observer_(key, value);
}

// Being noexcept, an exception from CommitBatch or the observer terminates the program.
void PrefsStore::EndBatch() noexcept {
    if (--batchDepth_ > 0) return;
    CommitBatch();
    // The list is moved out first, so an observer that opens a batch of its own refills unheard_
    // without disturbing this loop.
    auto heard = std::move(unheard_);
    unheard_.clear();
    if (observer_)
        for (const auto& [key, value] : heard)
            observer_(key, value);
}

}  // namespace platform
