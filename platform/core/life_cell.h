#pragma once
// Whether a scene object or component still exists, for whoever holds on to it without owning it: a
// Ref, a delayed call, a running sequence.

#include <string>

namespace platform {

// Shared between an object and every Ref to it; outlives the object (and its World), so a Ref kept
// in a static field stays safe to test after the world that held its target is gone.
struct LifeCell {
    bool alive = true;
    std::string name;  // for error messages after the object is gone
};

}  // namespace platform
