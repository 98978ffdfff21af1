#pragma once
// How components reach the saved state of their World: `world.System<Prefs>().store()`.
// The program attaches the SQLite store; a World without one (a test) gets a fresh in-memory store.

#include "platform/prefs/memory_prefs_store.h"
#include "platform/scene/world.h"

namespace platform {

class Prefs final : public WorldSystem {
public:
    explicit Prefs(World&) {}

    PrefsStore& store() { return attached_ ? *attached_ : fallback_; }
    // The store must outlive the World.
    void Attach(PrefsStore& store) { attached_ = &store; }

private:
    PrefsStore* attached_ = nullptr;
    MemoryPrefsStore fallback_;
};

}  // namespace platform
