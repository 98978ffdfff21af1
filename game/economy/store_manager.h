#pragma once
// StoreManager: the coin wallet. The balance lives in the saved state ("coinsIndex"); the wallet keeps
// a copy, writes it into every balance label, pays each level's reward and offers two rewarded videos:
// a coin bonus and the doubling of the reward just earned.

#include <cstdint>
#include <vector>

#include "platform/scene/component.h"
#include "platform/ui/text.h"

namespace game {

class CoinFlight;

class StoreManager final : public platform::Component {
public:
    static inline platform::Ref<StoreManager> instance;
    static inline bool _doubleRewardADD = false;       // a doubling video is pending
    static inline bool _StoreDoubleRewardADD = false;  // a coin-bonus video is pending

    std::int32_t totalCoins = 0;
    std::vector<platform::Ref<platform::Text>> coinsText;
    platform::Ref<platform::Text> levelCompleteCoinsText;
    platform::Ref<CoinFlight> coinFlight;  // optional: the win's coins flying to the balance
    std::int32_t levelCompleteCOins = 0;
    std::int32_t doubleCoins = 0;

    // Registers the doubling and the coin bonus with the reward table.
    StoreManager();

    void CoinsUpdate();
    // At the finish line, in the same save as the level's advance: raises the reward when due and pays it.
    void EarnLevelReward();
    // When the win panel comes: counts the reward earned at the finish up on its label.
    void LevelCompleteCoins();
    void DoubleReward();
    void _DoubleRewardADDedAfterWatchVideo();
    void RewardedAdCoins();
    void StoreRewardAfterWatchVideo();

protected:
    void Awake() override;
    void Start() override;
};

// Coin sums saturate at the int32 limits instead of wrapping round.
std::int32_t AddCoins(std::int32_t balance, std::int64_t amount);

}  // namespace game
