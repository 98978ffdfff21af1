#include "game/economy/store_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <string>

#include "game/ads/ad_manager.h"
#include "game/ads/reward_table.h"
#include "game/economy/coin_flight.h"
#include "game/economy/text_counter.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_values.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {

std::int32_t AddCoins(std::int32_t balance, std::int64_t amount) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Clamp the amount first so the 64-bit sum itself cannot overflow.
    const std::int64_t sum = balance + std::clamp(amount, 2 * kMin, 2 * kMax);
    return static_cast<std::int32_t>(std::clamp(sum, kMin, kMax));
}

namespace {

constexpr int kLevelRewardStart = 500;
constexpr int kLevelRewardStep = 500;
constexpr float kCountUpSeconds = 1.5f;

bool Online(platform::World& world) {
    return platform::IsReachable(platform::ServiceOf<platform::Device>(world)->InternetReachability());
}

// Adds to the saved balance and says so in the trace.
void PayCoins(platform::World& world, std::int64_t amount) {
    auto& prefs = Saved(world);
    const std::int32_t balance = AddCoins(SavedCoins(prefs), amount);
    prefs.SetInt(key::coinsIndex, balance);
    world.TraceEvent("coins_paid", {{"amount", amount}, {"balance", balance}});
    prefs.MakeDurable();  // coins earned survive a power cut from here on
}

// Without a connection no video can play: the notice says so and nothing is pending.
void ShowNoConnection() {
    auto& game = *GamePlay::instance;
    game._rewardedVideoPanel->SetActive(true);
    game._WarningTxt->text = game._WarningMsgs.at(0);
}

}  // namespace

// At construction, as GamePlay does: the handlers read the static fields only.
StoreManager::StoreManager() {
    RewardTable::Register(RewardSlot::DoubleReward, {"_DoubleRewardADDedAfterWatchVideo", &_doubleRewardADD,
                                                     [] { return static_cast<bool>(instance); },
                                                     [] { instance->_DoubleRewardADDedAfterWatchVideo(); }});
    RewardTable::Register(RewardSlot::FreeCoins, {"StoreRewardAfterWatchVideo", &_StoreDoubleRewardADD,
                                                   [] { return static_cast<bool>(instance); },
                                                   [] { instance->StoreRewardAfterWatchVideo(); }});
}

void StoreManager::Awake() {
    instance = Self();
}

void StoreManager::Start() {
    _doubleRewardADD = false;
    _StoreDoubleRewardADD = false;
    auto& prefs = Saved(world());
    auto together = prefs.WriteTogether();
    if (prefs.GetInt(key::LevelCompleteCoins) == 0) prefs.SetInt(key::LevelCompleteCoins, kLevelRewardStart);
    levelCompleteCOins = prefs.GetInt(key::LevelCompleteCoins);
    // Written back so the key exists from the first start on (a negative one is repaired to 0).
    totalCoins = SavedCoins(prefs);
    prefs.SetInt(key::coinsIndex, totalCoins);
    CoinsUpdate();
}

void StoreManager::CoinsUpdate() {
    totalCoins = SavedCoins(Saved(world()));
    const std::string shown = std::to_string(totalCoins);
    for (auto& label : coinsText)
        label->text = shown;
}

void StoreManager::EarnLevelReward() {
    auto& prefs = Saved(world());
    auto together = prefs.WriteTogether();
    // Runs after the finish line has counted this level, so a count of 6, 11, 16... is the completion
    // that raises the reward.
    const std::int64_t passed = prefs.GetInt(key::LevelCompleteFailNo);
    if (SavedLevelIndex(prefs) >= 5 && (passed - 1) % 5 == 0)
        levelCompleteCOins = AddCoins(levelCompleteCOins, kLevelRewardStep);
    prefs.SetInt(key::LevelCompleteCoins, levelCompleteCOins);
    doubleCoins = levelCompleteCOins;
    PayCoins(world(), levelCompleteCOins);
}

void StoreManager::LevelCompleteCoins() {
    // The label is on the win panel, still hidden: the count waits for it.
    StartCoroutine(TextCounter::DisplayTextSolo(levelCompleteCoinsText, "", 0, levelCompleteCOins, "", 0.3f,
                                                kCountUpSeconds, {}));
    const std::int64_t paid = SavedCoins(Saved(world()));
    if (coinFlight) coinFlight->Fly(paid - levelCompleteCOins, paid, 0.3f, kCountUpSeconds);
}

void StoreManager::DoubleReward() {
    if (!Online(world())) {
        ShowNoConnection();
        return;
    }
    _doubleRewardADD = true;
    AdManager::Instance->ShowRewardedAds("Double_Rewarded");
}

void StoreManager::_DoubleRewardADDedAfterWatchVideo() {
    PayCoins(world(), levelCompleteCOins);
    doubleCoins = AddCoins(doubleCoins, levelCompleteCOins);
    levelCompleteCoinsText->text = std::to_string(doubleCoins);
    // The level reward may still be counting up (the video stood the game still): stop that count, or
    // it would end on the single reward after the doubled one and show the player the wrong sum.
    for (const auto& counting :
         levelCompleteCoinsText->gameObject().GetComponentsInChildren<TextPlayer>(true))
        if (&counting->gameObject() == &levelCompleteCoinsText->gameObject()) {
            counting->StopAllCoroutines();
            Destroy(*counting);
        }
    StartCoroutine(TextCounter::DisplayTextSolo(levelCompleteCoinsText, "", levelCompleteCOins, doubleCoins,
                                                "", 0.0f, kCountUpSeconds, {}));
    const std::int64_t paid = SavedCoins(Saved(world()));
    if (coinFlight) coinFlight->Fly(paid - levelCompleteCOins, paid, 0.0f, kCountUpSeconds);
    GamePlay::instance->DoubleRewardButton->interactable = false;  // once per win panel
}

void StoreManager::RewardedAdCoins() {
    if (!Online(world())) {
        ShowNoConnection();
        return;
    }
    _StoreDoubleRewardADD = true;
    AdManager::Instance->ShowRewardedAds("Coins_Rewarded");
}

void StoreManager::StoreRewardAfterWatchVideo() {
    const int level = SavedLevelIndex(Saved(world()));
    PayCoins(world(), level < 50 ? 5 * level + 200 : 500);
    CoinsUpdate();
}

}  // namespace game
