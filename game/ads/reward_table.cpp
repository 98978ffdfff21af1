/*
 * Holds one handler per slot and one notice for the whole process, both built on first use, and
 * walks the slots in enum order to pay a single reward.
 */
#include "game/ads/reward_table.h"

#include <exception>

#include "platform/core/log.h"

namespace game {

std::array<RewardHandler, kRewardSlots>& RewardTable::Handlers() {
    static std::array<RewardHandler, kRewardSlots> handlers;
    return handlers;
}

RewardNotice& RewardTable::Notice() {
    static RewardNotice notice;
    return notice;
}

void RewardTable::Register(RewardSlot slot, RewardHandler handler) {
    Handlers()[static_cast<int>(slot)] = std::move(handler);
}

void RewardTable::SetNotice(RewardNotice notice) {
    Notice() = std::move(notice);
}

std::string RewardTable::GrantFirstPending() {
    for (const RewardHandler& handler : Handlers()) {
        // A slot nobody registered has a null flag and is passed over.
        if (!handler.pending || !*handler.pending) continue;
        *handler.pending = false;
        // The flag is already down, so a reward whose owner is gone is used up and later slots
        // stay pending.
        if (!handler.ownerThere || !handler.ownerThere()) return "none";
        try {
            handler.grant();
        } catch (const std::exception& error) {
            platform::LogError("reward ", handler.name, ": ", error.what());
        }
        return handler.name;
    }
    return "none";
}

void RewardTable::ShowNoVideo() {
    if (Notice().noVideo) Notice().noVideo();
}

void RewardTable::HideNotice() {
    if (Notice().rewarded) Notice().rewarded();
}

}  // namespace game
