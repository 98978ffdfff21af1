/*
 * Sends pooled coins across a panel while a balance label counts from an old sum to a new one, and
 * checks what the label shows on the way and at the end. The Flight fixture wires a panel, its
 * label and a pool of inactive coins. A test calls Fly, steps the world and reads the label after
 * a frame or a run of frames. Flights are checked from start to finish, when restarted in the air,
 * on a hidden panel and with no coins.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/economy/coin_flight.h"
#include "platform/scene/world.h"

namespace game {
namespace {

constexpr float kDt = 0.02f;

// The label and the coins are children of the panel, so hiding the panel hides the whole flight.
// The world is declared first because the other members are made from it.
struct Flight {
    platform::World world;
    platform::GameObject& panel = world.CreateObject("panel");
    CoinFlight& flight = panel.AddComponent<CoinFlight>();
    platform::Text& balance =
        world.CreateObject("balance", &panel.transform()).AddComponent<platform::Text>();

    explicit Flight(int coins) {
        flight.balance = balance.Self();
        // The pulse works on the label's own transform, which is why the tests read the scale
        // there.
        flight.pulse = balance.gameObject().TransformRef();
        flight.from = {-150.0f, -288.0f};
        flight.to = {-110.0f, 70.0f};
        for (int i = 0; i < coins; ++i) {
            auto& coin = world.CreateObject("coin", &panel.transform());
            flight.coins.push_back(coin.AddComponent<platform::RectTransform>().Self());
            // Coins wait inactive in the pool, so an active coin is one in the air and InFlight
            // can simply count them.
            coin.SetActive(false);
        }
    }
    int InFlight() const {
        int n = 0;
        for (const auto& coin : flight.coins)
            n += coin->gameObject().activeSelf() ? 1 : 0;
        return n;
    }
};

TEST(CoinFlight, TheBalanceClimbsInBurstsAndEndsOnThePaidSum) {
    Flight f(8);
    f.flight.Fly(1200, 1700, 0.3f, 1.5f);
    EXPECT_EQ(f.balance.text, "1200") << "the old sum at once";
    // Collects the distinct texts, so a sum that stays for many frames counts once.
    std::set<std::string> shown{f.balance.text};
    long long last = 1200;
    int mostInFlight = 0;
    float biggest = 1.0f;
    // 150 frames make 3 seconds, by which time the flight must be over. Pulses and overlaps pass
    // quickly, so their peaks are sampled after each frame.
    for (int i = 0; i < 150; ++i) {
        f.world.Step(kDt);
        const long long now = std::stoll(f.balance.text);
        EXPECT_GE(now, last) << "never counts down";
        last = now;
        shown.insert(f.balance.text);
        mostInFlight = std::max(mostInFlight, f.InFlight());
        biggest = std::max(biggest, f.balance.transform().localScale().x);
    }
    EXPECT_EQ(f.balance.text, "1700");
    // The rise of 500 over 8 coins is 62.5 a coin, enough for each to change the whole number
    // shown. Nine texts also need the coins to land in different frames, as the label is read once
    // a frame.
    EXPECT_EQ(shown.size(), 9u) << "the old sum and one step per coin";
    EXPECT_GT(mostInFlight, 1) << "coins overlap in the air";
    EXPECT_EQ(f.InFlight(), 0) << "all landed";
    EXPECT_GT(biggest, 1.1f) << "the label pulses";
    EXPECT_FLOAT_EQ(f.balance.transform().localScale().x, 1.0f) << "and settles";
    EXPECT_FALSE(f.flight.flying());
}

TEST(CoinFlight, ADoublingMidFlightStartsFromWhatIsShownAndEndsOnTheNewSum) {
    Flight f(8);
    f.flight.Fly(0, 500, 0.3f, 1.5f);
    for (int i = 0; i < 50; ++i)
        f.world.Step(kDt);
    const std::string midway = f.balance.text;
    // The label must be strictly between the two sums here, or the check for a jump after the
    // second Fly would prove nothing.
    ASSERT_NE(midway, "0");
    ASSERT_NE(midway, "500");
    // The start passed in is 500, but the label has not got there yet. The new flight must climb
    // from the sum on show and ignore the 500.
    f.flight.Fly(500, 1000, 0.0f, 1.5f);
    EXPECT_EQ(f.balance.text, midway) << "no jump back to the single reward";
    for (int i = 0; i < 100; ++i)
        f.world.Step(kDt);
    EXPECT_EQ(f.balance.text, "1000");
}

// Fly writes the old sum at once even when hidden, but the 2 hidden seconds must not use up the
// flight. The same 2 seconds are then enough once the panel shows.
TEST(CoinFlight, AHiddenPanelWaitsAndAnEmptyPoolStillPays) {
    Flight hidden(8);
    hidden.panel.SetActive(false);
    hidden.flight.Fly(10, 60, 0.3f, 1.5f);
    for (int i = 0; i < 100; ++i)
        hidden.world.Step(kDt);
    EXPECT_EQ(hidden.balance.text, "10") << "nothing moves before the panel shows";
    hidden.panel.SetActive(true);
    for (int i = 0; i < 100; ++i)
        hidden.world.Step(kDt);
    EXPECT_EQ(hidden.balance.text, "60");

    // With no coin to land, the sum must still reach the label.
    Flight none(0);
    none.flight.Fly(10, 60, 0.3f, 1.5f);
    for (int i = 0; i < 100; ++i)
        none.world.Step(kDt);
    EXPECT_EQ(none.balance.text, "60");
}

TEST(CoinFlight, ShownSplitsTheSumIntoWholeSteps) {
    EXPECT_EQ(CoinFlight::Shown(0, 7, 0, 8), 0);
    // 7 × 4 / 8 is 3.5 and shows as 3. The fraction is not lost, because the last step lands on
    // the exact target.
    EXPECT_EQ(CoinFlight::Shown(0, 7, 4, 8), 3);
    EXPECT_EQ(CoinFlight::Shown(0, 7, 8, 8), 7);
    EXPECT_EQ(CoinFlight::Shown(100, 100, 3, 8), 100);
    EXPECT_EQ(CoinFlight::Shown(5, 9, 1, 0), 9) << "no bursts: the sum at once";
}

}  // namespace
}  // namespace game
