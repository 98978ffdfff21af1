#pragma once
// The rewards a rewarded video can pay, and the notice the player sees around them. The ad controller
// knows only this table: each owner of a pending reward registers its handler here, so ads/ reaches
// into no other part of the game. A finished video pays the first raised reward in the slots' order,
// whichever owner registered first.

#include <array>
#include <functional>
#include <string>

namespace game {

// The order in which a finished video looks for a raised reward.
enum class RewardSlot { DoubleReward, LevelSkip, SaveMe, FreeCoins };
inline constexpr int kRewardSlots = 4;

struct RewardHandler {
    const char* name = nullptr;        // traced as the grant
    bool* pending = nullptr;           // the owner's flag, raised when its video is asked for
    std::function<bool()> ownerThere;  // false when the owner is gone: the reward then pays nothing
    std::function<void()> grant;
};

// What the player is told: no video to show, and the notice taken down once a reward came.
struct RewardNotice {
    std::function<void()> noVideo;
    std::function<void()> rewarded;
};

class RewardTable {
public:
    // Handlers read only the owners' static fields, never a component's `this`, so the table can
    // outlive every World; registering a slot again replaces its handler.
    static void Register(RewardSlot slot, RewardHandler handler);
    static void SetNotice(RewardNotice notice);

    // Lowers the first raised flag and pays its owner when it is there; returns the grant's name,
    // "none" when nothing was paid. A grant that throws is logged and counts as paid.
    static std::string GrantFirstPending();
    static void ShowNoVideo();
    static void HideNotice();

private:
    static std::array<RewardHandler, kRewardSlots>& Handlers();
    static RewardNotice& Notice();
};

}  // namespace game
