/*
 * Checks the rating panel and the share button through what they ask of the device. RatingPanel
 * records each address to be opened and builds a RateUs with five hidden star markers and a hidden
 * thanks label. Choosing stars shows the markers and saves the number; submit() reads the saved
 * number and either opens the store page or shows the thanks for a short time. A panel built later
 * in the same world starts from the saved number.
 */
#include "game/settings/rate_us.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/saved/keys.h"
#include "platform/android/class_bridge.h"
#include "platform/android/desktop_activity.h"
#include "platform/device/build_settings.h"
#include "platform/device/device.h"
#include "platform/prefs/prefs_access.h"
#include "platform/scene/service.h"
#include "platform/scene/world.h"

namespace game {
namespace {

struct RatingPanel {
    RatingPanel() {
        settings.appStoreAddress = "https://store.example";
        device.SetPackageIdentifier("com.example.tram");
        // Only records the address and reports success, so a test can compare exactly what was to
        // be opened.
        device.SetUrlLauncher([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        platform::ServiceOf<platform::Device>(world).Attach(device);
        platform::ServiceOf<platform::BuildSettings>(world).Attach(settings);
    }
    platform::Ref<RateUs> Build() {
        platform::Ref<RateUs> rate;
        world.Build([&] {
            rate = world.CreateObject("RateUs").AddComponent<RateUs>().Self();
            for (int i = 0; i < 5; ++i) {
                auto& star = world.CreateObject("Star" + std::to_string(i + 1));
                // Hidden at first, so a marker counted by Shown() can only have been switched on
                // by RateUs.
                star.SetActive(false);
                rate->starsBtn.push_back(star.AddComponent<platform::Button>().Self());
            }
            auto& thanks = world.CreateObject("Thanks");
            thanks.SetActive(false);
            rate->Thanks = thanks.AddComponent<platform::Text>().Self();
        });
        // After this step the saved rating is on show, so a test that wants to see a stored rating
        // has to write it before calling Build.
        world.Step(0.02f);
        return rate;
    }
    int Shown(const RateUs& rate) const {
        int shown = 0;
        for (const auto& star : rate.starsBtn)
            shown += star->gameObject().activeSelf() ? 1 : 0;
        return shown;
    }
    // Declared before the world and therefore destroyed after it, since the world's services are
    // attached to these two objects.
    platform::Device device;
    platform::BuildSettings settings;
    platform::World world;
    std::vector<std::string> opened;
};

TEST(RateUs, ShowsTheChosenStarsSavesThemAndShowsThemAgainInTheNextScene) {
    RatingPanel panel;
    auto rate = panel.Build();
    rate->stars(5);
    // Going from 5 down to 2 has to hide markers 3 to 5 again, not just show the first two.
    rate->stars(2);
    EXPECT_EQ(panel.Shown(*rate), 2);
    EXPECT_EQ(panel.world.System<platform::Prefs>().store().GetInt(key::stars), 2);
    // The second RateUs gets five new hidden markers, so the two that show can only come from the
    // saved number.
    auto again = panel.Build();
    EXPECT_EQ(panel.Shown(*again), 2);
}

TEST(RateUs, ASavedRatingBeyondTheMarkersShowsThemAll) {
    RatingPanel panel;
    panel.world.System<platform::Prefs>().store().SetInt(key::stars, 9);
    EXPECT_EQ(panel.Shown(*panel.Build()), 5);
}

TEST(RateUs, FourOrFiveStarsOpenTheAppStorePageFewerAreThanked) {
    for (const int stars : {0, 3, 4, 5}) {
        RatingPanel panel;
        auto rate = panel.Build();
        // Written after Build, when no star is shown, so submit() has to go by the store and not
        // by the markers.
        panel.world.System<platform::Prefs>().store().SetInt(key::stars, stars);
        rate->submit();
        if (stars >= 4) {
            // The address joins the configured store address, the path of the details page and the
            // package identifier.
            EXPECT_EQ(panel.opened, std::vector<std::string>{
                                        "https://store.example/store/apps/details?id=com.example.tram"});
            EXPECT_FALSE(rate->Thanks->gameObject().activeSelf());
            continue;
        }
        EXPECT_TRUE(panel.opened.empty()) << stars;
        EXPECT_TRUE(rate->Thanks->gameObject().activeSelf());
        // Forty steps of 0.02 s make 0.8 s, by which time the thanks has to have hidden itself.
        for (int frame = 0; frame < 40; ++frame)
            panel.world.Step(0.02f);
        EXPECT_FALSE(rate->Thanks->gameObject().activeSelf()) << stars;
    }
}

TEST(ShareAppLink, OpensTheShareSheetWithTheSubjectTextAndChooserTitle) {
    platform::World world;
    platform::android::ClassBridge bridge;
    platform::android::DesktopActivity activity(nullptr);
    activity.Install(bridge);
    platform::ServiceOf<platform::android::ClassBridge>(world).Attach(bridge);
    auto& share = world.CreateObject("Share").AddComponent<ShareAppLink>();
    share.shareText();
    EXPECT_EQ(activity.Shares(),
              (std::vector<platform::android::ShareRecord>{{"eg. subject", "eg. body text", "Share Via"}}));
}

}  // namespace
}  // namespace game
