// What the player meets when saving fails, and the moments the game makes its saves durable.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "content/game_scene/notices.h"
#include "game/flow/save_points.h"
#include "tests/support/game_harness.h"

namespace content::testing {
namespace {

using play::testing::GameHarness;
namespace notices = game_scene::notices;

// A store whose saving fails at the test's word, counting the durable points asked of it.
class FlakyStore final : public platform::PrefsStore {
public:
    bool failing = false;
    int durablePoints = 0;

    bool MakeDurable() override {
        ++durablePoints;
        return !failing;
    }
    bool SaveFailing() const override { return failing; }

protected:
    std::optional<platform::PrefsValue> Read(std::string_view key) const override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void Write(std::string_view key, platform::PrefsValue value) override {
        values_.insert_or_assign(std::string(key), value);
    }

private:
    std::map<std::string, platform::PrefsValue, std::less<>> values_;
};

TEST(SavingNotice, TellsThePlayerOnceAndGoesAfterAFewSecondsOrWhenSavingWorksAgain) {
    FlakyStore store;
    play::testing::GameOptions options;
    options.store = &store;
    GameHarness game(options);
    ASSERT_TRUE(game.RunToMainMenu());
    EXPECT_FALSE(game.Shown(notices::kSaveFailed));

    store.failing = true;
    game.Run(0.1f);
    EXPECT_TRUE(game.Shown(notices::kSaveFailed));
    EXPECT_EQ(game.Label("SaveFailedHeading"), notices::kSaveFailedHeading);
    game.Run(game::SaveFailedNotice::kShownSeconds + 0.5f);
    EXPECT_FALSE(game.Shown(notices::kSaveFailed)) << "it goes by itself";
    // Still failing, also in the next scene: told once is enough.
    game.world().scenes().LoadScene(game.world().scenes().activeSceneIndex());
    game.Run(1.0f);
    EXPECT_FALSE(game.Shown(notices::kSaveFailed));
    EXPECT_EQ(game.Events("save_failed_notice").size(), 1u);

    // Saving works again, then fails anew: that is news again, and goes as soon as saving works.
    store.failing = false;
    game.Run(0.1f);
    store.failing = true;
    game.Run(0.1f);
    EXPECT_TRUE(game.Shown(notices::kSaveFailed));
    store.failing = false;
    game.Run(0.1f);
    EXPECT_FALSE(game.Shown(notices::kSaveFailed));
    EXPECT_EQ(game.Events("save_failed_notice").size(), 2u);
}

TEST(DurableSaves, TheGameMakesItsSavesDurableWhenItLeavesTheScreen) {
    FlakyStore store;
    play::testing::GameOptions options;
    options.store = &store;
    GameHarness game(options);
    ASSERT_TRUE(game.RunToMainMenu());
    const int before = store.durablePoints;
    game.world().SetApplicationPaused(true);
    EXPECT_EQ(store.durablePoints, before + 1);
    game.world().SetApplicationPaused(false);
    EXPECT_EQ(store.durablePoints, before + 1) << "coming back saves nothing new";
}

}  // namespace
}  // namespace content::testing
