#include "game/flow/win_confetti.h"

#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

namespace {

// A small fixed generator: the burst is the same on every machine and every run.
struct Lcg {
    std::uint32_t state;
    float Next(float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    }
};

}  // namespace

void WinConfetti::Fire() {
    state_.resize(pieces.size());
    Lcg random{20240611u};
    const size_t half = pieces.size() / 2;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const float side = i < half ? 1.0f : -1.0f;  // towards the middle
        Piece& p = state_[i];
        p.start = {side * random.Next(40.0f, 120.0f), random.Next(-20.0f, 20.0f)};
        p.velocity = {side * random.Next(150.0f, 750.0f), random.Next(1300.0f, 2000.0f)};
        p.spin = random.Next(6.0f, 14.0f);
        p.phase = random.Next(0.0f, 6.28f);
        p.delay = random.Next(0.0f, 0.25f);
        if (pieces[i]) pieces[i]->gameObject().SetActive(false);
    }
    clock_ = 0.0f;
}

void WinConfetti::Update() {
    const float dt = Time().deltaTime;
    if (!firing() || dt <= 0.0f) return;
    clock_ += dt;
    for (size_t i = 0; i < pieces.size() && i < state_.size(); ++i) {
        auto& rect = pieces[i];
        if (!rect) continue;
        const Piece& p = state_[i];
        const float t = clock_ - p.delay;
        const bool shown = t >= 0.0f && clock_ < lifetime;
        if (rect->gameObject().activeSelf() != shown) rect->gameObject().SetActive(shown);
        if (!shown) continue;
        // Air slows the piece (an exponential drag, solved exactly so the step size does not matter),
        // and once it falls it falls slowly, as paper does.
        constexpr float kDrag = 1.6f;
        const float slow = (1.0f - std::exp(-kDrag * t)) / kDrag;
        const float terminal = gravity / kDrag;
        const platform::Vec2 at{p.start.x + p.velocity.x * slow,
                                p.start.y + (p.velocity.y + terminal) * slow - terminal * t};
        rect->anchoredPosition = at;
        const float turn = std::cos(p.phase + p.spin * t);
        rect->transform().SetLocalScale(platform::Vec3(turn, 1.0f, 1.0f));
    }
}

}  // namespace game
