/*
 * Fly records the two sums and resets the clock; Update then advances the clock, places the coins
 * from it and counts the landings. Positions follow from the clock and not from the previous
 * frame, so a long frame skips ahead without drift and may land several coins at once. landed_
 * drives the label and also keeps a landed coin from being shown again.
 */
#include "game/economy/coin_flight.h"

#include <algorithm>
#include <string>

#include "game/settings/audio_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace game {

namespace {

constexpr int kCoinSound = 1;
constexpr float kPulseSeconds = 0.25f;
constexpr float kPulseGrowth = 0.22f;  // the label's extra size at the moment a coin lands

}  // namespace

std::int64_t CoinFlight::Shown(std::int64_t before, std::int64_t after, int landed, int bursts) {
    if (bursts <= 0 || landed >= bursts) return after;
    if (landed <= 0) return before;
    // Multiplying before dividing keeps the steps even: 100 to 200 in 3 bursts shows 133, 166 and
    // then exactly 200 through the first test.
    return before + (after - before) * landed / bursts;
}

void CoinFlight::Fly(std::int64_t before, std::int64_t after, float delay, float spread) {
    before_ = flying_ ? shown_ : before;
    after_ = after;
    delay_ = std::max(0.0f, delay);
    spread_ = std::max(0.0f, spread);
    clock_ = 0.0f;
    landed_ = 0;
    flying_ = true;
    Show(before_);
    for (auto& coin : coins)
        if (coin) coin->gameObject().SetActive(false);
}

float CoinFlight::LaunchTime(int coin) const {
    const int count = static_cast<int>(coins.size());
    // The last coin leaves so that it lands as the count-up ends.
    const float span = std::max(0.0f, spread_ - flightSeconds);
    // With 5 coins, no delay, a spread of 1.45 and flights of 0.45, the coins leave at 0, 0.25,
    // 0.5, 0.75 and 1. A single coin leaves at the delay, which also avoids dividing by zero.
    return delay_ + (count > 1 ? span * static_cast<float>(coin) / static_cast<float>(count - 1) : 0.0f);
}

void CoinFlight::Show(std::int64_t value) {
    // shown_ starts at 0, so an empty label must still be filled when the first value is 0.
    if (value == shown_ && balance && !balance->text.empty()) return;
    shown_ = value;
    if (balance) balance->text = std::to_string(value);
}

void CoinFlight::Update() {
    const float dt = Time().deltaTime;
    if (pulse_ > 0.0f) {
        pulse_ = std::max(0.0f, pulse_ - dt / kPulseSeconds);
        if (pulse) pulse->SetLocalScale(platform::Vec3(1.0f + kPulseGrowth * pulse_ * pulse_));
    }
    // The pulse fades above this return, so the last landing's pulse still dies away after the
    // flight has ended.
    if (!flying_ || dt <= 0.0f) return;
    clock_ += dt;
    const int count = static_cast<int>(coins.size());
    for (int i = 0; i < count; ++i) {
        auto& coin = coins[static_cast<size_t>(i)];
        if (!coin) continue;
        const float t = (clock_ - LaunchTime(i)) / flightSeconds;
        const bool inFlight = t >= 0.0f && i >= landed_ && t < 1.0f;
        if (coin->gameObject().activeSelf() != inFlight) coin->gameObject().SetActive(inFlight);
        if (!inFlight) continue;
        // Eased along the way, lifted on an arc, shrinking a little as it nears the label.
        const float e = t * t * (3.0f - 2.0f * t);
        coin->anchoredPosition =
            from + (to - from) * e + platform::Vec2(0.0f, arcHeight * 4.0f * e * (1.0f - e));
        coin->transform().SetLocalScale(platform::Vec3(1.0f - 0.35f * e));
    }
    // Landings, in order; a coin whose time has come lands even when the pool is empty.
    const int bursts = std::max(1, count);
    while (landed_ < bursts &&
           clock_ >= (count > 0 ? LaunchTime(landed_) : delay_ + spread_ - flightSeconds) + flightSeconds) {
        if (landed_ < count && coins[static_cast<size_t>(landed_)])
            coins[static_cast<size_t>(landed_)]->gameObject().SetActive(false);
        ++landed_;
        Show(Shown(before_, after_, landed_, bursts));
        pulse_ = 1.0f;
        SoundManager::PlayClip(kCoinSound);
    }
    if (landed_ >= bursts) flying_ = false;
}

}  // namespace game
