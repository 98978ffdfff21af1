/*
 * Keeps the player's star rating in the save and shares the app through Android's own share sheet.
 * A tapped star is saved at once, and submit later reads that saved number back to choose between
 * the store page and a short thank-you that returns to the main menu. The sharing side builds an
 * Android intent through the class bridge. Its separate "copied" notice hides itself after a time,
 * with a counter telling overlapping notices apart.
 */
#include "game/settings/rate_us.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "game/drive/spline_follower.h"
#include "game/flow/game_play.h"
#include "game/saved/keys.h"
#include "game/saved/saved_values.h"
#include "platform/android/class_bridge.h"
#include "platform/android/desktop_activity.h"
#include "platform/core/log.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {

void RateUs::Start() {
    ShowStars(Saved(world()).GetInt(key::stars));
}

// A saved rating outside the markers (an edited save) shows as the nearest one that exists.
void RateUs::ShowStars(int count) {
    // With five markers, a saved 9 lights all five and a saved -2 lights none. This only switches
    // markers on, so a caller that may lower the count must switch them off first.
    count = std::clamp(count, 0, static_cast<int>(starsBtn.size()));
    for (int i = 0; i < count; ++i)
        if (starsBtn[i]) starsBtn[i]->gameObject().SetActive(true);
}

void RateUs::stars(int starscount) {
    Saved(world()).SetInt(key::stars, starscount);
    world().TraceEvent("stars", {{"value", starscount}});
    // All markers go dark first: going from five stars to three would otherwise leave the last two
    // lit.
    for (const auto& star : starsBtn)
        if (star) star->gameObject().SetActive(false);
    ShowStars(Saved(world()).GetInt(key::stars));
}

void RateUs::submit() {
    // The saved rating decides, not the markers on screen: 3 leads to the thanks, 4 to the store.
    if (Saved(world()).GetInt(key::stars) < 4) {
        StartCoroutine(thanksACtiveFalse());
        return;
    }
    auto* device = platform::ServiceOf<platform::Device>(world()).get();
    const auto* settings = platform::ServiceOf<platform::BuildSettings>(world()).get();
    if (!device || !settings) return;
    device->OpenUrl(settings->appStoreAddress + "/store/apps/details?id=" + device->PackageIdentifier());
}

platform::TimedSequence RateUs::thanksACtiveFalse() {
    if (Thanks) Thanks->gameObject().SetActive(true);
    // References are tested again after the wait, since the scene can change in those 0.7 seconds.
    co_await platform::WaitSeconds(0.7f);
    if (Thanks) Thanks->gameObject().SetActive(false);
    if (auto game = GamePlay::instance) {
        if (game->rateUs) game->rateUs->SetActive(false);
        if (game->mainMenu) game->mainMenu->SetActive(true);
        if (game->dummyPanel) game->dummyPanel->SetActive(true);
        game->SlidesForward();
    }
    if (auto follower = world().FindObjectOfType<SplineFollower>()) follower->follow = true;
}

void ShareAppLink::ShowCopied() {
    if (!copiedNotice) return;
    copiedNotice->SetActive(true);
    // The number goes up before the coroutine starts, because the coroutine reads it as its own.
    // Shown at 0 s and again at 1.5 s, the first wakes at 2 s, finds 2 instead of its 1 and leaves
    // the notice alone; the second hides it at 3.5 s.
    ++copiedShows_;
    StartCoroutine(HideCopiedLater());
}

platform::TimedSequence ShareAppLink::HideCopiedLater() {
    const int show = copiedShows_;
    const double until = world().time().unscaledTimeAsDouble + copiedNoticeSeconds;
    co_await platform::WaitUntil([this, until] { return world().time().unscaledTimeAsDouble >= until; });
    // A later share keeps the notice up for its own full time.
    if (show == copiedShows_ && copiedNotice) copiedNotice->SetActive(false);
}

void ShareAppLink::shareText() {
    auto* bridge = platform::ServiceOf<platform::android::ClassBridge>(world()).get();
    if (!bridge) return;
    // Nothing of the share sheet is reported back; a failure of the bridge goes to the log only.
    try {
        using platform::android::Value;
        // The calls mirror the Java ones: a send intent with plain text, wrapped in a chooser,
        // started from the current activity.
        const auto intentClass = bridge->FindClass(platform::android::kIntentClass);
        auto intent = intentClass.New();
        intent->Call("setAction", {intentClass.GetStatic("ACTION_SEND")});
        intent->Call("setType", {Value(std::string("text/plain"))});
        intent->Call("putExtra", {intentClass.GetStatic("EXTRA_SUBJECT"), Value(subject)});
        intent->Call("putExtra", {intentClass.GetStatic("EXTRA_TEXT"), Value(body)});
        auto activity = bridge->FindClass(platform::android::kPlayerClass).GetStatic("currentActivity");
        auto chooser =
            intentClass.CallStatic("createChooser", {Value(intent), Value(std::string("Share Via"))});
        platform::android::As<platform::android::ObjectRef>(activity, "currentActivity")
            ->Call("startActivity", {chooser});
    } catch (const platform::android::BridgeError& error) {
        platform::LogWarning("share: ", error.what());
    }
}

}  // namespace game
