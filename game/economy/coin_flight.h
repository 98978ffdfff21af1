#pragma once
// CoinFlight: the win's reward travels. A few coins leave the reward plate one after another, arc to
// the balance and land there; each landing is a burst (the coin sound) that moves the balance label a
// share of the way and makes it pulse. The last landing shows exactly the sum that was paid.
//
// It lives on the win panel, so it only runs while the panel is shown; a flight asked for while the
// panel is still hidden starts when it appears. Time is the game's step, so a replay lands the same.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace game {

class CoinFlight final : public platform::Component {
public:
    std::vector<platform::Ref<platform::RectTransform>> coins;  // the pool, one per burst
    platform::Vec2 from{0.0f}, to{0.0f};                        // anchored positions of start and end
    platform::Ref<platform::Text> balance;                      // counts from the old to the new sum
    platform::Ref<platform::Transform> pulse;                   // scaled up at each landing
    float flightSeconds = 0.45f;
    float arcHeight = 160.0f;  // how far above the straight line the middle of a flight passes

    // Shows `before` at once, then lands the coins over `spread` seconds after `delay`, the last one
    // bringing the label to `after`. A flight that is still going is replaced: it starts from the value
    // shown now.
    void Fly(std::int64_t before, std::int64_t after, float delay, float spread);
    // What the balance label shows once `landed` of `bursts` coins have arrived.
    static std::int64_t Shown(std::int64_t before, std::int64_t after, int landed, int bursts);

    bool flying() const { return flying_; }
    std::int64_t shown() const { return shown_; }

protected:
    void Update() override;

private:
    void Show(std::int64_t value);
    float LaunchTime(int coin) const;

    bool flying_ = false;
    float clock_ = 0.0f, delay_ = 0.0f, spread_ = 0.0f;
    std::int64_t before_ = 0, after_ = 0, shown_ = 0;
    int landed_ = 0;
    float pulse_ = 0.0f;  // 1 at a landing, fading to 0
};

}  // namespace game
